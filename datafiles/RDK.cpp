/*
 * Reads and writes a whole survey document as a run of blocks, each opened by a tag, up to an end
 * tag. Open creates the archive, Serialize hands it to Store or Load, and Close finishes it; a
 * save goes to a temporary file that Close renames over the target. m_nBlockMask steers both ways:
 * the blocks to write when storing, and how far to read when loading. Pings are linked to node
 * records during or after a load. Serialize and Close catch archive and file errors, and
 * ReportError drops the archive, clears a half-loaded document and tells the user.
 */
#include "datafiles/RDK.h"

#include "corelink/mfc_archive_wrapper.h"
#include "datafiles/RDKArchive.h"
#include "platform/mfc/App.h"
#include "platform/mfc/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_SERIAL(CRDK, CObject, 7)

namespace {

// The smallest stored form of each element a block counts.
constexpr UINT SmallestFix = CFixData::StoredSizeV1;
constexpr UINT SmallestNode = CRDKNode::EmptyStoredSize;
constexpr UINT SmallestTransducer = CTransducer::SmallestStoredSize;
constexpr UINT SmallestSystem = 9;

// The file-creation mask, read without changing it (umask() would, for a
// moment, for every thread).
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The value is octal text after the six characters of "Umask:", and strtoul skips the blank
    // before it: "Umask:" followed by 0022 gives 022.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    // With no such line the common default serves: new files then get 0666 & ~022 = 0644.
    return 022;
}

// Takes the name the application object gives itself, or else the last part of the executable's
// path, so "/opt/bin/viewer" gives "viewer". The result is empty when neither can be had.
CString ApplicationName()
{
    if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName && *app->m_pszAppName)
        return app->m_pszAppName;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    // readlink writes no terminator; the size passed above leaves one byte free for this one.
    exe[n] = 0;
    std::string s(exe);
    size_t cut = s.find_last_of('/');
    return CString(s.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
}

// Point and transducer records: the first names the system that takes the
// whole block; a block of a system the document lacks is read and dropped.
template <typename Record>
void ReadRecordBlock(CArchive& ar, CRDK& doc, CArray<Record, Record&> CSystem::*member)
{
    LONG n = RDKArchive::ReadCount32(ar, Record::StoredSize);
    if (n == 0)
        return;
    // The system is known only once a record has been read, so the first is read apart from the
    // list and copied in afterwards.
    Record first;
    first.Serialize(ar);
    CSystem* s = doc.FindSystem(first.m_nSystem);
    if (!s) {
        // Blocks carry no byte length, so the unwanted records have to be read through to reach
        // the next tag.
        for (LONG i = 1; i < n; ++i)
            first.Serialize(ar);
        return;
    }
    CArray<Record, Record&>& list = s->*member;
    INT_PTR at = list.GetSize();
    // Grown once, behind the records already there: with 5 held and 3 to come the size becomes 8,
    // the first record goes to index 5 and the loop fills 6 and 7.
    list.SetSize(at + n);
    list[at] = first;
    for (LONG i = 1; i < n; ++i)
        list[at + i].Serialize(ar);
}

// An empty list writes nothing, not even its tag, so a system without such records leaves no trace
// in the file.
template <typename Record>
void WriteRecordBlock(CArchive& ar, DWORD tag, CArray<Record, Record&>& list)
{
    if (list.IsEmpty())
        return;
    ar << tag << static_cast<LONG>(list.GetSize());
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        list[i].Serialize(ar);
}

} // namespace

CRDK::CRDK() : m_nFileVersion(HeaderVersion)
{
    Reset();
}

CRDK::~CRDK()
{
    // An unfinished save leaves nothing behind.
    if (m_pArchive) {
        // The archive is built on m_File, so it has to go before the file does.
        m_pArchive->Abort();
        m_pArchive.reset();
    }
    m_File.Abort();
    if (!m_strTempPath.IsEmpty())
        std::remove(m_strTempPath);
}

// Leaves the systems and m_nFileVersion alone, which lets ReleaseWritten use it while keeping the
// list of systems.
void CRDK::ResetHeader()
{
    m_Configuration.Reset();
    m_Geodetic.Reset();
    m_SurveyLine.Clear();
    m_History.Reset();
    m_dKpMin = m_dKpMax = m_dLineKpMin = m_dLineKpMax = 0.0;
    m_ExtentPoints.Clear();
    m_bHeaderPresent = FALSE;
}

// Clears the document but not the archive, m_File or the temporary path. On a failure
// DiscardArchive has to deal with those.
void CRDK::Reset()
{
    ResetHeader();
    m_Systems.RemoveAll();
    m_Nodes.RemoveAll();
    m_Fixes.RemoveAll();
    m_Coverage.RemoveAll();
    m_nMinFix = m_nMaxFix = -1;
    m_nBlockMask = 0;
    m_bClosing = FALSE;
    m_strPath.Empty();
    m_bModified = FALSE;
    m_bReleaseAfterWrite = TRUE;
}

// Accepts both separators, since a path may have been written on Windows. A path ending in a
// separator gives an empty name.
CString CRDK::GetFileName() const
{
    std::string s(static_cast<LPCSTR>(m_strPath));
    size_t cut = s.find_last_of("/\\");
    if (cut == std::string::npos)
        return m_strPath;
    return CString(s.substr(cut + 1).c_str());
}

namespace {

// A node's time index as an array in time order, looked up from where the
// previous look-up ended: a transducer's pings come in time order, so each
// look-up is a step or two instead of a search of the whole index. Any
// order of look-ups gives what the index's own Lookup gives.
class NodeTimeCursor {
public:
    explicit NodeTimeCursor(const CMap<double, double, int, int>& index)
    {
        m_Entries.reserve(static_cast<size_t>(index.GetCount()));
        for (POSITION pos = index.GetStartPosition(); pos;) {
            double time;
            int at;
            index.GetNextAssoc(pos, time, at);
            m_Entries.emplace_back(time, at);
        }
        auto byTime = [](const Entry& a, const Entry& b) { return a.first < b.first; };
        // Entries come in the map's own order, which need not be time order; the check spares a
        // sort when it already is.
        if (!std::is_sorted(m_Entries.begin(), m_Entries.end(), byTime))
            std::sort(m_Entries.begin(), m_Entries.end(), byTime);
    }

    // The next look-up starts from the first time.
    void Rewind() { m_nNext = 0; }

    bool Find(double time, int& at)
    {
        const size_t n = m_Entries.size();
        auto before = [](const Entry& e, double t) { return e.first < t; };
        size_t i = m_nNext;
        // Move i to the first entry not before time.
        if (i < n && m_Entries[i].first < time) {
            // With times 10, 20, 30 and i at 10, a look-up of 20 stops one step on. For 30 the
            // entry at i + 1 is also too early, so the search can start at i + 2.
            if (i + 1 < n && m_Entries[i + 1].first < time)
                i = static_cast<size_t>(
                    std::lower_bound(m_Entries.begin() + static_cast<std::ptrdiff_t>(i + 2), m_Entries.end(), time, before) -
                    m_Entries.begin());
            else
                i = i + 1;
        } else if (i > 0 && !(m_Entries[i - 1].first < time)) {
            // The time lies before the current place, so only the entries in front of it are
            // searched. After 30, a look-up of 10 searches 10 and 20 and ends at index 0.
            i = static_cast<size_t>(
                std::lower_bound(m_Entries.begin(), m_Entries.begin() + static_cast<std::ptrdiff_t>(i), time, before) -
                m_Entries.begin());
        }
        // Kept even when the time is not found: a miss still marks the place from which the next,
        // probably later, time is sought. It may equal n, which the tests above allow for.
        m_nNext = i;
        // Times must match exactly; there is no tolerance and no nearest record.
        if (i == n || !(m_Entries[i].first == time))
            return false;
        at = m_Entries[i].second;
        return true;
    }

private:
    using Entry = std::pair<double, int>;
    std::vector<Entry> m_Entries;
    size_t m_nNext = 0;
};

// Links pings to the records of their times in the nodes of their
// transducer's node number: each node's times in order, made once for
// every transducer of its number.
class NodeLinker {
public:
    explicit NodeLinker(CRDKNodeArray& nodes) : m_Nodes(nodes), m_Cursors(static_cast<size_t>(nodes.GetSize())) {}

    // The nodes of the transducer's node number in their order.
    void Begin(const CTransducer& tr)
    {
        // Only the list of matching nodes is rebuilt for a transducer. The cursors stay, so a
        // node's times are copied and sorted once, however many transducers share its number.
        m_Of.clear();
        for (INT_PTR k = 0; k < m_Nodes.GetSize(); ++k)
            if (static_cast<DWORD>(m_Nodes[k].m_nNode) == tr.m_nNode) {
                m_Of.push_back(k);
                std::optional<NodeTimeCursor>& cursor = m_Cursors[static_cast<size_t>(k)];
                if (cursor)
                    cursor->Rewind();
                else
                    cursor.emplace(m_Nodes[k].m_TimeIndex);
            }
    }
    // The ping links to the last of those nodes that has its time and
    // inherits the flags of each; true when it is linked and its footprints
    // are still to take the flags of the record it links to. A ping of two
    // nodes takes the first one's flags now. bFeetCarryPingFlags: its
    // footprints carry its flags, so a record that adds none leaves them.
    bool Link(CPing& ping, bool bFeetCarryPingFlags)
    {
        // Clears a link from an earlier pass, so a ping whose time is in no node ends up with
        // null.
        ping.m_pNodeData = nullptr;
        for (const INT_PTR k : m_Of) {
            CRDKNode& node = m_Nodes[k];
            int at;
            // The index and the records are separate containers, so a position is checked against
            // the array before it is used.
            if (m_Cursors[static_cast<size_t>(k)]->Find(ping.m_dTime, at) && at >= 0 && at < node.m_Data.GetSize()) {
                // The link is about to move on, so the flags of the record found earlier are
                // passed down first. With matches in nodes A, B and C, those of A and B are
                // applied here and C's are left to the caller.
                if (ping.m_pNodeData)
                    ping.InheritNodeFlags();
                // Points into the node's own array, so anything that moves or removes node records
                // makes it stale and the pings have to be linked again.
                ping.m_pNodeData = &node.m_Data[at];
            }
        }
        return ping.m_pNodeData && (!bFeetCarryPingFlags || ping.NodeAddsFlags());
    }

private:
    CRDKNodeArray& m_Nodes;
    // One slot per node, sized at construction and filled when a node is first needed. Nodes must
    // not be added or changed while the linker lives.
    std::vector<std::optional<NodeTimeCursor>> m_Cursors;
    std::vector<INT_PTR> m_Of;
};

// Links each ping as it is read, while it and its footprints are in the cache.
class LinkWhileReading : public CPingReadHook {
public:
    explicit LinkWhileReading(CRDKNodeArray& nodes) : m_Linker(nodes) {}
    void BeginTransducer(const CTransducer& t) override { m_Linker.Begin(t); }
    void PingRead(CPing& ping) override
    {
        // True is passed because these pings come straight from the archive with their footprints,
        // and work can be saved when a record adds no flags.
        if (m_Linker.Link(ping, true))
            ping.InheritNodeFlags();
    }

private:
    NodeLinker m_Linker;
};

} // namespace

void CRDK::LinkPingsToNodes(bool bFeetCarryPingFlags)
{
    NodeLinker linker(m_Nodes);
    // Holds addresses of pings in one transducer at a time. They stay good because no ping array
    // changes size in these loops.
    std::vector<CPing*> linked;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t) {
            CTransducer& tr = m_Systems[s].m_Transducers[t];
            // One pass over the pings, which a line holds by the million.
            linker.Begin(tr);
            linked.clear();
            for (INT_PTR p = 0; p < tr.m_Pings.GetSize(); ++p)
                if (linker.Link(tr.m_Pings[p], bFeetCarryPingFlags))
                    linked.push_back(&tr.m_Pings[p]);
            // The flags reach the linked pings' footprints in a pass of their
            // own, the footprints of the pings ahead fetched meanwhile: they
            // lie far apart, and one at a time each would wait for memory.
            constexpr size_t kPingsAhead = 16, kFeetAhead = 8;
            for (size_t i = 0; i < linked.size(); ++i) {
                // The ping is fetched further ahead than its footprints because their address is
                // read from it: step 0 fetches ping 16, and step 8 can then read that ping's
                // pointer without waiting.
                if (i + kPingsAhead < linked.size())
                    __builtin_prefetch(linked[i + kPingsAhead]);
                if (i + kFeetAhead < linked.size())
                    __builtin_prefetch(linked[i + kFeetAhead]->m_FootPrints.GetData());
                linked[i]->InheritNodeFlags();
            }
        }
}

// --- Open, read, save, close -------------------------------------------------------

BOOL CRDK::Open(const char* path, int mode)
{
    // One archive at a time: a second Open is refused until Close or DiscardArchive has dropped
    // the first. Mode 1 reads and mode 0 writes.
    if (!path || (mode != 0 && mode != 1) || m_pArchive)
        return FALSE;
    if (mode == 1) {
        if (!m_File.Open(path, CFile::modeRead | CFile::shareExclusive))
            return FALSE;
    } else {
        // The temporary file lies beside the target, so the rename in Close stays within one file
        // system and can replace the target in one step.
        std::string temp = std::string(path) + ".XXXXXX";
        // mkstemp replaces the X's in temp with a unique name and creates the file. The descriptor
        // is not needed, as m_File opens the file by name.
        int fd = mkstemp(temp.data());
        if (fd < 0)
            return FALSE;
        close(fd);
        if (!m_File.Open(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
            std::remove(temp.c_str());
            return FALSE;
        }
        m_strTempPath = temp.c_str();
        // Reports name the target, not the temporary file.
        m_File.SetFilePath(path);
    }
    // Reading takes the file in 64 KB reads: a file of a million pings is
    // then some 4,000 system calls instead of 63,000.
    constexpr UINT kLoadBuffer = 1 << 16, kStoreBuffer = 4096;
    m_pArchive = std::make_unique<CArchive>(&m_File, mode == 1 ? CArchive::load : CArchive::store,
                                            mode == 1 ? kLoadBuffer : kStoreBuffer);
    m_strPath = path;
    return TRUE;
}

BOOL CRDK::OpenCurrent(int mode)
{
    if (m_strPath.IsEmpty())
        return FALSE;
    // A copy, because Open assigns m_strPath from its argument, which would otherwise point into
    // the string being assigned.
    CString path = m_strPath;
    return Open(path, mode);
}

BOOL CRDK::Read(const char* path, BOOL withFixes, BOOL withNodes)
{
    if (!path || !Open(path, 1))
        return FALSE;
    // withNodes wins over withFixes when both are set. With neither, reading ends after the
    // header.
    m_nBlockMask = withNodes ? MaskNodes : withFixes ? MaskFixes : MaskHeader;
    Serialize(*m_pArchive);
    // If Serialize failed it has already dropped the archive, so Close finds none and returns
    // FALSE. Save and ReadAll learn of failures the same way.
    return Close();
}

BOOL CRDK::ReadAll(const char* path)
{
    if (!path || !Open(path, 1))
        return FALSE;
    m_nBlockMask = MaskAll;
    Serialize(*m_pArchive);
    return Close();
}

BOOL CRDK::Save(BOOL releaseAfterWrite)
{
    m_bReleaseAfterWrite = releaseAfterWrite;
    if (m_strPath.IsEmpty() || !OpenCurrent(0))
        return FALSE;
    m_nBlockMask = MaskAll;
    Serialize(*m_pArchive);
    return Close();
}

// For use after a direct Open. When loading, m_nBlockMask as it stands decides what is read; when
// storing, Store works it out afresh.
void CRDK::SerializeArchive()
{
    if (m_pArchive)
        Serialize(*m_pArchive);
}

// Gives up what is open and removes the temporary file. The target is left as it was, since only
// the rename in Close replaces it.
void CRDK::DiscardArchive()
{
    if (m_pArchive) {
        m_pArchive->Abort();
        m_pArchive.reset();
    }
    m_File.Abort();
    if (!m_strTempPath.IsEmpty()) {
        std::remove(m_strTempPath);
        m_strTempPath.Empty();
    }
}

BOOL CRDK::Close()
{
    if (!m_pArchive)
        return FALSE;
    bool storing = m_pArchive->IsStoring();
    m_bClosing = TRUE;
    if (storing) {
        // With a mask of 0 and m_bClosing set, Store skips its own computation and writes just the
        // end tag.
        m_nBlockMask = 0;
        Serialize(*m_pArchive);
        if (!m_pArchive) { // the report gave the archive up
            m_bClosing = FALSE;
            return FALSE;
        }
    }
    try {
        m_pArchive->Close();
        m_pArchive.reset();
        // The archive has been closed and so has handed over its buffer; the file is then flushed
        // and closed before the rename puts it in the target's place.
        if (storing)
            m_File.Flush();
        m_File.Close();
        if (storing) {
            // mkstemp makes the file readable by its owner alone, so it takes the mode of the file
            // it replaces, or for a new file the mode an ordinary creation would give.
            struct stat old;
            if (stat(m_strPath, &old) == 0)
                chmod(m_strTempPath, old.st_mode & 07777);
            else
                chmod(m_strTempPath, 0666 & ~ProcessUmask());
            if (std::rename(m_strTempPath, m_strPath) != 0)
                AfxThrowFileException(CFileException::accessDenied, errno, m_strPath);
            // The temporary name no longer exists; emptying it keeps DiscardArchive and the
            // destructor from trying to remove it.
            m_strTempPath.Empty();
            ReleaseWritten();
        }
    } catch (CException* e) {
        int cause = -1;
        CString name;
        if (auto* ae = dynamic_cast<CArchiveException*>(e)) {
            cause = ae->m_cause;
            // Taken before the report, because on a failed load ReportError resets the document
            // and empties m_strPath.
            name = ae->m_strFileName.IsEmpty() ? m_strPath : ae->m_strFileName;
        }
        DiscardArchive();
        ReportError(false, !storing, *e, cause, name);
        e->Delete();
        m_bClosing = FALSE;
        return FALSE;
    }
    m_bClosing = FALSE;
    return TRUE;
}

void CRDK::ReleaseWritten()
{
    if (!m_bReleaseAfterWrite)
        return;
    ResetHeader();
    m_Fixes.RemoveAll();
    m_Coverage.RemoveAll();
    m_Nodes.RemoveAll();
    // The systems stay in the list and lose only their contents. m_strPath stays too, so the
    // document still knows its file.
    for (INT_PTR i = 0; i < m_Systems.GetSize(); ++i) {
        m_Systems[i].m_Transducers.RemoveAll();
        m_Systems[i].ClearPointData();
        m_Systems[i].ClearTransducerData();
    }
}

// --- The block engine ---------------------------------------------------------------

void CRDK::ReportError(bool own, bool loading, const CException& e, int cause, const CString& name)
{
    // The archive goes first, and a failed load then leaves an empty document rather than a
    // partial one. A failed save keeps its data. The name argument must not be m_strPath itself,
    // since Reset empties that before name is used.
    if (own)
        DiscardArchive();
    if (loading)
        Reset();
    char text[261] = {};
    // A negative cause marks an error that is not an archive exception, and its own text is shown
    // instead.
    if (cause >= 0) {
        CArchiveException copy(cause, name);
        copy.GetErrorMessage(text, sizeof text);
    } else {
        e.GetErrorMessage(text, sizeof text);
    }
    CString message = text;
    if (cause == CArchiveException::badSchema) {
        CString more;
        more.Format("\nIncompatible file version detected.\nUpgrade the %s application.",
                    static_cast<LPCSTR>(ApplicationName()));
        message += more;
    } else if (cause == CArchiveException::endOfFile) {
        message += "\n\nReached end of file while reading an object, due to a missing end of file marker.";
    }
    AfxMessageBox(message, MB_OK);
}

// Returns nothing on failure: the exceptions caught here end in a message. For the document's own
// archive the sign of failure is that m_pArchive is gone; ar is then destroyed and must not be
// touched.
void CRDK::Serialize(CArchive& ar)
{
    const bool own = m_pArchive && &ar == m_pArchive.get();
    const bool loading = ar.IsLoading();
    CString fileName;
    fileName.Format("File %s:", static_cast<LPCSTR>(RDKArchive::FileName(ar)));
    try {
        if (ar.IsStoring()) {
            Store(ar);
            // No Close follows on another's archive: end the file here.
            if (!own && !m_bClosing && m_nBlockMask != 0)
                ar << static_cast<DWORD>(TagEnd);
        } else
            Load(ar);
        return;
    } catch (CArchiveException* e) {
        // Name and cause are copied out first, because e is deleted here and ReportError may
        // destroy the archive that supplies the name.
        CString name = e->m_strFileName.IsEmpty() ? CString(ar.GetArchiveName()) : e->m_strFileName;
        int cause = e->m_cause;
        CArchiveException copy(cause, name);
        e->Delete();
        ReportError(own, loading, copy, cause, name);
    } catch (CInvalidArgException* e) {
        // A negative stored count: a damaged file.
        e->Delete();
        CArchiveException copy(CArchiveException::badIndex, fileName);
        ReportError(own, loading, copy, CArchiveException::badIndex, fileName);
    } catch (CException* e) {
        // File errors (a full disk) and the like.
        ReportError(own, loading, *e, -1, CString());
        e->Delete();
    } catch (const Hvl::IArchiveException& e) {
        // Code 7 means an unsupported version, and its message already holds the text to show.
        // Other codes are reported as a bad index under the file's name.
        int cause = e.code() == 7 ? CArchiveException::badSchema : CArchiveException::badIndex;
        CString name = e.code() == 7 ? CString(e.message().c_str()) : fileName;
        CArchiveException copy(cause, name);
        ReportError(own, loading, copy, cause, name);
    }
}

void CRDK::ComputeBlockMask()
{
    m_nBlockMask = 0;
    // The header block also carries the list of systems, so it is written whenever there are any,
    // even if no header was read.
    if (m_bHeaderPresent || !m_Systems.IsEmpty())
        m_nBlockMask |= TagHeader;
    for (INT_PTR i = 0; i < m_Systems.GetSize(); ++i) {
        const CSystem& s = m_Systems[i];
        if (!s.m_PointData.IsEmpty())
            m_nBlockMask |= TagPointData;
        if (!s.m_TransducerData.IsEmpty())
            m_nBlockMask |= TagTransducerData;
        if (!s.m_Transducers.IsEmpty())
            m_nBlockMask |= TagTransducers;
    }
    if (!m_Fixes.IsEmpty())
        m_nBlockMask |= TagFixes;
    if (!m_Coverage.IsEmpty())
        m_nBlockMask |= TagCoverage;
    if (!m_Nodes.IsEmpty())
        m_nBlockMask |= TagNodes;
}

// The order matters to Load. The header brings the systems that later records are matched to, and
// nodes before transducers let pings be linked as they are read.
void CRDK::Store(CArchive& ar)
{
    if (!m_bClosing)
        ComputeBlockMask();
    // Reached for an empty document and again from Close, which sets the mask to 0 to get the end
    // tag.
    if (m_nBlockMask == 0)
        ar << static_cast<DWORD>(TagEnd);
    if (m_nBlockMask & TagHeader)
        SerializeHeader(ar);
    if (m_nBlockMask & TagFixes)
        SerializeFixes(ar);
    if (m_nBlockMask & TagCoverage)
        SerializeCoverage(ar);
    if (m_nBlockMask & TagNodes)
        SerializeNodes(ar);
    if (m_nBlockMask & TagTransducers)
        SerializeTransducers(ar);
    if (m_nBlockMask & TagPointData)
        SerializePointData(ar);
    if (m_nBlockMask & TagTransducerData)
        SerializeTransducerData(ar);
}

void CRDK::Load(CArchive& ar)
{
    // Whether every ping linked at the end comes from this read.
    bool bPingsRead = true;
    // Pings already in the document may have footprints without the pings' flags, so their
    // presence turns off linking while reading and the shortcut in NodeLinker::Link.
    for (INT_PTR i = 0; i < m_Systems.GetSize(); ++i)
        bPingsRead = bPingsRead && m_Systems[i].m_Transducers.IsEmpty();
    // Pings read after the nodes (as Save writes them) are linked as they
    // are read; the end links them all only where some were not, or where
    // nodes came after them.
    const bool bLinkWhileReading = (m_nBlockMask & TagNodes) && bPingsRead;
    bool bAllLinked = true, bAnyLinked = false;
    for (bool more = true; more;) {
        DWORD tag;
        ar >> tag;
        switch (tag) {
        case TagEnd: more = false; break;
        case TagHeader:
            SerializeHeader(ar);
            more = m_nBlockMask != MaskHeader;
            break;
        case TagPointData: SerializePointData(ar); break;
        case TagFixes:
            SerializeFixes(ar);
            more = m_nBlockMask != 5;
            break;
        case TagTransducerData: SerializeTransducerData(ar); break;
        case TagTransducers:
            // A block has no length to skip by, so an unwanted transducer block ends the read, and
            // whatever follows it is left unread.
            if (!(m_nBlockMask & TagTransducers)) {
                more = false;
            } else if (bLinkWhileReading && !m_Nodes.IsEmpty()) {
                // Lives for this one block, during which the nodes do not change. A later block
                // gets a new linker that sees nodes added in between.
                LinkWhileReading linker(m_Nodes);
                SerializeTransducers(ar, &linker);
                bAnyLinked = true;
            } else {
                SerializeTransducers(ar);
                bAllLinked = false;
            }
            break;
        case TagNodes:
            SerializeNodes(ar);
            // Merging more nodes can move the records that linked pings point to and can add
            // matches, so the pings already linked must be done again at the end.
            bAllLinked = bAllLinked && !bAnyLinked;
            more = m_nBlockMask != MaskNodes;
            break;
        case TagCoverage:
            SerializeCoverage(ar);
            more = m_nBlockMask != MaskFixes;
            break;
        default: {
            CString name;
            name.Format("File %s:", static_cast<LPCSTR>(RDKArchive::FileName(ar)));
            AfxThrowArchiveException(CArchiveException::badIndex, name);
        }
        }
    }
    // Pings made from legacy data are linked by none and carry no flags to
    // their footprints.
    for (INT_PTR i = 0; i < m_Systems.GetSize(); ++i)
        if (m_Systems[i].ConvertLegacyData() != 0)
            bPingsRead = bAllLinked = false;
    // Nodes followed by transducers need no further pass. Transducers followed by nodes, converted
    // legacy data or pings held before the read do.
    if ((m_nBlockMask & TagNodes) && !(bAnyLinked && bAllLinked))
        LinkPingsToNodes(bPingsRead);
}

void CRDK::SerializeHeader(CArchive& ar)
{
    Hvl::MFCArchiveWrapper wrapper(ar);
    if (ar.IsStoring()) {
        // A document is stored in the current version whatever version it was loaded from.
        m_nFileVersion = HeaderVersion;
        ar << static_cast<DWORD>(TagHeader) << HeaderVersion;
        m_Configuration.Serialize(ar);
        m_Geodetic.Serialize(ar);
        m_SurveyLine.serialize_to(wrapper);
        m_History.Serialize(ar);
        ar << static_cast<LONG>(m_Systems.GetSize());
        for (INT_PTR i = 0; i < m_Systems.GetSize(); ++i)
            m_Systems[i].Serialize(ar);
        ar << m_dKpMin << m_dKpMax;
        return;
    }
    LONG v;
    ar >> v;
    m_nFileVersion = static_cast<DWORD>(v);
    if (v < 1 || v > HeaderVersion)
        RDKArchive::ThrowBadVersion(ar, "(Header)");
    // Before version 7 there are three plain texts instead of a configuration: the first and third
    // become its two texts, and the second goes to a default vehicle.
    if (v < 7) {
        CString a, b, c;
        RDKArchive::ReadText(ar, a);
        RDKArchive::ReadText(ar, b);
        RDKArchive::ReadText(ar, c);
        m_Configuration.Reset();
        m_Configuration.m_strText1 = a;
        m_Configuration.m_strText2 = c;
        m_Configuration.AddDefaultVehicle(b);
    } else {
        m_Configuration.Serialize(ar);
    }
    m_Geodetic.Serialize(ar);
    m_SurveyLine.serialize_from(wrapper);
    m_History.Serialize(ar);
    LONG n = RDKArchive::ReadCount32(ar, SmallestSystem);
    // Replaces the list of systems. A system already present is overwritten by the move below,
    // along with the data it held.
    m_Systems.SetSize(n);
    for (LONG i = 0; i < n; ++i) {
        CSystem s;
        s.Serialize(ar);
        m_Systems[i] = std::move(s);
    }
    // The tail depends on the version: 1 ends after the systems, 2 to 6 add this value and the two
    // Kp limits, and 7 has the limits alone.
    if (v >= 2 && v <= 6)
        ar >> m_Configuration.m_nValue;
    if (v >= 2)
        ar >> m_dKpMin >> m_dKpMax;
    m_bHeaderPresent = TRUE;
}

void CRDK::SerializeFixes(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(TagFixes) << static_cast<LONG>(m_Fixes.GetSize());
        for (INT_PTR i = 0; i < m_Fixes.GetSize(); ++i)
            m_Fixes[i].Serialize(ar);
        return;
    }
    LONG n = RDKArchive::ReadCount32(ar, SmallestFix);
    CFixData fix;
    for (LONG i = 0; i < n; ++i) {
        fix.Serialize(ar);
        // Fixes are added one by one, so a bad record leaves earlier ones in place until
        // ReportError resets the document.
        AddFix(fix);
    }
}

void CRDK::SerializeCoverage(CArchive& ar)
{
    // When loading, Load has already taken the tag, so only the storing side deals with it.
    if (ar.IsStoring())
        ar << static_cast<DWORD>(TagCoverage);
    m_Coverage.Serialize(ar);
}

void CRDK::SerializeNodes(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(TagNodes) << NodeBlockVersion << static_cast<LONG>(m_Nodes.GetSize());
        for (INT_PTR i = 0; i < m_Nodes.GetSize(); ++i)
            m_Nodes[i].Serialize(ar);
        return;
    }
    LONG v;
    ar >> v;
    if (v != 6 && v != 7)
        RDKArchive::ThrowBadVersion(ar, "(Node)");
    LONG n = RDKArchive::ReadCount32(ar, SmallestNode);
    for (LONG i = 0; i < n; ++i) {
        // A new node for each turn, because MergeNode is given the old one to move from.
        CRDKNode node;
        node.Serialize(ar);
        MergeNode(std::move(node));
    }
}

void CRDK::SerializeTransducers(CArchive& ar, CPingReadHook* pHook)
{
    if (ar.IsStoring()) {
        for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s) {
            CArray<CTransducer, CTransducer&>& list = m_Systems[s].m_Transducers;
            // Each system with transducers gets a block of its own, so a file may hold several
            // under this tag, and Load takes them as they come.
            WriteRecordBlock(ar, TagTransducers, list);
        }
        return;
    }
    LONG n = RDKArchive::ReadCount32(ar, SmallestTransducer);
    for (LONG i = 0; i < n; ++i) {
        CTransducer t;
        if (pHook)
            t.Read(ar, *pHook);
        else
            t.Serialize(ar);
        // The transducer has been read in full by now, so dropping one whose system is absent
        // leaves the archive at the next.
        if (CSystem* s = FindSystem(static_cast<LONG>(t.m_nSystem))) {
            s->AddLoadedTransducer(std::move(t));
            m_bModified = TRUE;
        }
    }
}

void CRDK::SerializePointData(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
            WriteRecordBlock(ar, TagPointData, m_Systems[s].m_PointData);
        return;
    }
    // Storing wrote one block per system, which is why the first record's system can stand for the
    // whole block.
    ReadRecordBlock(ar, *this, &CSystem::m_PointData);
}

void CRDK::SerializeTransducerData(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
            WriteRecordBlock(ar, TagTransducerData, m_Systems[s].m_TransducerData);
        return;
    }
    ReadRecordBlock(ar, *this, &CSystem::m_TransducerData);
}
