/*
 * Holds the state of a survey session and moves it to and from an archive in blocks chosen by a
 * bit mask. Store writes the version, the mask and the chosen blocks, and Load has to read them in
 * the same order and widths, since the stream does not name its fields. Loading fills a temporary
 * session that is then taken over through Copy, so a new member usually concerns Reset, Copy,
 * Store and Load together. The session owns its line objects and deletes them, but merely borrows
 * the transformation that recomputes their KP values.
 */
#include "corelink/Session.h"

#include "corelink/mfc_archive_wrapper.h"
#include "foundation/archive.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/Process.h"

#include <cstring>

IMPLEMENT_SERIAL(CSession, CObject, 7)

namespace {

CString ArchiveFileName(CArchive& ar)
{
    // An archive need not have a file behind it; the messages then carry an empty name.
    return ar.GetFile() ? ar.GetFile()->GetFilePath() : CString();
}

// A count read from the stream must be non-negative, and its entries (each
// at least minBytes long) must fit into the stream, so that a damaged count
// never sizes an array beyond what the data could hold.
INT_PTR CheckedCount(CArchive& ar, LONG count, ULONGLONG minBytes)
{
    ULONGLONG limit = 0;
    if (CFile* file = ar.GetFile()) {
        try {
            limit = file->GetLength();
        } catch (CException* e) {
            e->Delete();
            limit = 0;
        }
    }
    // A limit of 0 means that the length is unknown, and then only the sign is checked. With 9
    // bytes per entry and a file of 100 bytes, a count of 11 passes (99) and 12 throws (108). The
    // product is formed in 64 bits, so a large count cannot wrap round.
    if (count < 0 || (limit && static_cast<ULONGLONG>(count) * minBytes > limit))
        AfxThrowArchiveException(CArchiveException::endOfFile, ArchiveFileName(ar));
    return static_cast<INT_PTR>(count);
}

void ReadExact(CArchive& ar, void* data, UINT size)
{
    // CArchive::Read reports a short read through its result and does not throw as the >>
    // operators do, so the size must be compared here.
    if (ar.Read(data, size) != size)
        AfxThrowArchiveException(CArchiveException::endOfFile, ArchiveFileName(ar));
}

// Stored as 64 bits, which ReadTime and the minimum entry size for project files in Load rely on.
void WriteTime(CArchive& ar, const CTime& t) { ar << static_cast<LONGLONG>(t.GetTime()); }

CTime ReadTime(CArchive& ar)
{
    LONGLONG t = 0;
    ar >> t;
    return CTime(static_cast<int64_t>(t));
}

template <size_t N>
void Terminate(char (&text)[N])
{
    // Text read as raw bytes may fill its array without a NUL. The size N comes from the array
    // type, so a plain pointer does not compile here.
    text[N - 1] = '\0';
}

} // namespace

// --- CTerrainDef -----------------------------------------------------------------

void CTerrainDef::Clear()
{
    FileName.Empty();
    Description.Empty();
    LayerId = 0;
    LayerProperty = 0;
    Type = 0;
    Manual = 0.0;
}

int32_t CTerrainDef::GetLayer() const
{
    // Property 2 and id 5 give 2 * 65536 + 5 = 131077, which SetLayer splits into 2 and 5 again.
    // This works both ways only for an id from 0 to 65535, as a larger one would spill into the
    // property. The unsigned arithmetic avoids signed overflow for properties from 32768 up.
    return static_cast<int32_t>(static_cast<uint32_t>(LayerProperty) * 65536u + static_cast<uint32_t>(LayerId));
}

void CTerrainDef::SetLayer(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    LayerId = static_cast<int32_t>(u & 0xFFFFu);
    LayerProperty = static_cast<int32_t>(u >> 16);
}

void CTerrainDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(1) << static_cast<LONG>(Type);
        ar << FileName << Description;
        ar << static_cast<LONG>(LayerId) << static_cast<LONG>(LayerProperty) << Manual;
        return;
    }
    // Cleared before the version is known, so an unsupported version leaves an empty definition
    // behind, not the old one.
    Clear();
    LONG version = 0;
    ar >> version;
    if (version != 1) {
        CString text;
        text.Format("File %s: (CTerrainDef class)", ArchiveFileName(ar).GetString());
        AfxThrowArchiveException(CArchiveException::badSchema, text);
    }
    // Read through LONG variables so that the widths match those written in the storing branch.
    LONG type = 0, id = 0, prop = 0;
    ar >> type >> FileName >> Description >> id >> prop >> Manual;
    Type = type;
    LayerId = id;
    LayerProperty = prop;
}

// --- CSession ----------------------------------------------------------------------

CSession::sAddMainLine::sAddMainLine()
    : lineType(0), recordNumber(0), offsetInUse(0), wingLineOffset(0.0f), carried1(0), carried2(0), carried3(0),
      carried4(0.0)
{
    // Bytes behind a terminator are not meaningful, but a record is written
    // byte for byte, so give every byte a defined value.
    std::memset(fileName, 0, sizeof fileName);
    std::memset(label, 0, sizeof label);
    std::memset(filler, 0, sizeof filler);
}

CSession::CSession()
{
    Reset();
    m_pLineTransformation = nullptr;
}

CSession::~CSession() { Reset(); }

void CSession::DeleteLines()
{
    // Null slots are harmless to delete, which Load relies on when it stops halfway. The selection
    // is left alone here, and its entries hold positions in this array, so Reset empties it as
    // well.
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i)
        delete m_lines[i];
    m_lines.RemoveAll();
}

// Leaves the line transformation and the serialize mask untouched; Copy and LoadFrom deal with
// them separately.
void CSession::Reset()
{
    m_version = kArchiveVersion;
    m_stateFlags = 0;
    SequenceNr = 1;
    UniqueCounter = 1;
    m_autoSurvey.SetDefaults();
    m_fixDef.SetDefaults();
    m_closureDef.SetDefaults();
    m_replayDef.SetDefaults();
    DeleteLines();
    m_selection.RemoveAll();
    m_projectFiles.clear();
    m_mruList.RemoveAll();
    MaxWingLineOffset = 100;
    // Emptied before sizing, because SetSize alone would keep the old records when the count is
    // unchanged.
    m_mainLines.RemoveAll();
    m_mainLines.SetSize(kMainLineCount);
    m_mainLineGeometry.RemoveAll();
    m_mainLineGeometry.SetSize(kMainLineCount);
    m_terrain.RemoveAll();
    m_terrain.SetSize(kTerrainCount);
    UserFormat = "#V";
    PredefinedStorageName = 3;
}

void CSession::Copy(const CSession& other)
{
    // Needed because Reset would delete the very lines that are about to be copied.
    if (&other == this)
        return;
    Reset();
    m_version = other.m_version;
    m_stateFlags = other.m_stateFlags;
    SequenceNr = other.SequenceNr;
    UniqueCounter = other.UniqueCounter;
    UserFormat = other.UserFormat;
    m_autoSurvey = other.m_autoSurvey;
    m_fixDef = other.m_fixDef;
    m_closureDef = other.m_closureDef;
    m_replayDef = other.m_replayDef;
    for (INT_PTR i = 0; i < other.m_lines.GetSize(); ++i) {
        // A new object per line, since both sessions delete their own lines and a shared pointer
        // would be deleted twice.
        CSurveyLine* line = new CSurveyLine(*other.m_lines[i]);
        m_lines.Add(line);
        // Uses the transformation this session already has; the one of the other session is taken
        // over at the end.
        RecomputeLineKp(line);
    }
    // The MFC arrays cannot be assigned, so they are sized and filled element by element.
    m_selection.SetSize(other.m_selection.GetSize());
    for (INT_PTR i = 0; i < other.m_selection.GetSize(); ++i)
        m_selection[i] = other.m_selection[i];
    m_projectFiles = other.m_projectFiles;
    m_mruList.SetSize(other.m_mruList.GetSize());
    for (INT_PTR i = 0; i < other.m_mruList.GetSize(); ++i)
        m_mruList.SetAt(i, other.m_mruList[i]);
    m_mainLines.SetSize(other.m_mainLines.GetSize());
    for (INT_PTR i = 0; i < other.m_mainLines.GetSize(); ++i)
        m_mainLines[i] = other.m_mainLines[i];
    m_mainLineGeometry.SetSize(other.m_mainLineGeometry.GetSize());
    for (INT_PTR i = 0; i < other.m_mainLineGeometry.GetSize(); ++i)
        m_mainLineGeometry[i] = other.m_mainLineGeometry[i];
    m_terrain.SetSize(other.m_terrain.GetSize());
    for (INT_PTR i = 0; i < other.m_terrain.GetSize(); ++i)
        m_terrain[i] = other.m_terrain[i];
    MaxWingLineOffset = other.MaxWingLineOffset;
    PredefinedStorageName = other.PredefinedStorageName;
    m_pLineTransformation = other.m_pLineTransformation;
}

void CSession::SetLineTransformation(ISessionLineTransformation* t)
{
    // A null pointer or one without a valid helper is ignored and the previous transformation
    // stays. The object is not owned, so it must outlive its use here, and lines already present
    // are not recomputed by this call.
    if (t && t->HasValidHelper())
        m_pLineTransformation = t;
}

// The result says whether a transformation is set, not whether a line was changed: a null line
// also returns true.
bool CSession::RecomputeLineKp(CSurveyLine* line)
{
    if (!m_pLineTransformation)
        return false;
    if (line)
        m_pLineTransformation->RecomputeLineKp(line, false);
    return true;
}

bool CSession::RecomputeAllLineKps()
{
    if (!m_pLineTransformation)
        return false;
    // Unchanged settings count as success, and the lines are not touched.
    if (!m_pLineTransformation->SettingChanged(false))
        return true;
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i)
        m_pLineTransformation->RecomputeLineKp(m_lines[i], false);
    return true;
}

CSurveyLine* CSession::GetLineAt(INT_PTR i) const
{
    if (i < 0 || i >= m_lines.GetSize())
        return nullptr;
    return m_lines.GetData()[i];
}

const CSession::sAddMainLine& CSession::GetMainLine(INT_PTR i) const
{
    // A reference must refer to something, so any index outside the array, negative ones included,
    // yields the last slot.
    if (i < 0 || i >= m_mainLines.GetSize())
        i = kMainLineCount - 1;
    return m_mainLines.ElementAt(i);
}

void CSession::SetMainLine(INT_PTR i, const sAddMainLine& record)
{
    if (i >= 0 && i < m_mainLines.GetSize())
        m_mainLines[i] = record;
}

const CSurveyLine* CSession::GetMainLineGeometry(INT_PTR i) const
{
    if (i < 0 || i > kMainLineCount - 1 || i >= m_mainLineGeometry.GetSize())
        return nullptr;
    const CSurveyLine& line = m_mainLineGeometry.ElementAt(i);
    // A slot without sections counts as unused. The pointer leads into the array and becomes
    // invalid when Reset or Copy resizes it.
    return line.GetSectionCount() > 0 ? &line : nullptr;
}

void CSession::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        try {
            Store(ar);
        } catch (CException* e) {
            e->Delete();
        }
        return;
    }
    LoadFrom(ar);
}

bool CSession::LoadFrom(CArchive& ar)
{
    // Loaded aside and taken over only when the whole stream was read, so a
    // damaged stream never leaves a half-loaded session behind.
    CSession loaded;
    // Set before loading, so that Load can already recompute the KP values of the lines it reads.
    loaded.m_pLineTransformation = m_pLineTransformation;
    try {
        loaded.Load(ar);
    } catch (CException* e) {
        // MFC exceptions are thrown as pointers and have to be deleted by whoever catches them.
        e->Delete();
        return false;
    } catch (const Hvl::IArchiveException&) {
        return false;
    }
    // Load returns without an exception for a version it does not know, so the version is the only
    // sign of that case.
    if (loaded.m_version < 5 || loaded.m_version > 7)
        return false;
    Copy(loaded);
    // Copy does not carry the mask over. With it, a later Store writes the same blocks that this
    // stream contained.
    m_serializeMask = loaded.m_serializeMask;
    return true;
}

void CSession::Store(CArchive& ar)
{
    const uint32_t mask = m_serializeMask;
    m_version = kArchiveVersion;
    // The mask goes into the stream because it tells Load which of the following blocks are
    // present.
    ar << static_cast<LONG>(m_version) << static_cast<DWORD>(mask);
    if (mask & eMaskSettings) {
        ar << static_cast<DWORD>(m_stateFlags) << static_cast<LONG>(SequenceNr) << UserFormat;
        m_autoSurvey.Serialize(ar);
    }
    if (mask & eMaskFixClosure) {
        m_fixDef.Serialize(ar);
        m_closureDef.Serialize(ar);
    }
    if (mask & eMaskLines) {
        Hvl::MFCArchiveWrapper wrapper(ar);
        ar << static_cast<LONG>(m_lines.GetSize());
        for (INT_PTR i = 0; i < m_lines.GetSize(); ++i)
            m_lines[i]->serialize_to(wrapper);
        ar << static_cast<LONG>(m_selection.GetSize());
        for (INT_PTR i = 0; i < m_selection.GetSize(); ++i)
            ar.Write(&m_selection[i], sizeof(PRIORITY));
        ar << static_cast<LONG>(m_projectFiles.size());
        for (const auto& [path, time] : m_projectFiles) {
            ar << path;
            WriteTime(ar, time);
        }
        m_mruList.Serialize(ar);
        ar << static_cast<LONG>(m_mainLines.GetSize());
        for (INT_PTR i = 0; i < m_mainLines.GetSize(); ++i)
            ar.Write(&m_mainLines[i], sizeof(sAddMainLine));
        ar << static_cast<LONG>(MaxWingLineOffset);
        ar << static_cast<LONG>(m_mainLineGeometry.GetSize());
        for (INT_PTR i = 0; i < m_mainLineGeometry.GetSize(); ++i)
            m_mainLineGeometry[i].serialize_to(wrapper);
        ar << static_cast<LONG>(m_terrain.GetSize());
        for (INT_PTR i = 0; i < m_terrain.GetSize(); ++i)
            m_terrain[i].Serialize(ar);
    }
    if (mask & eMaskReplay)
        m_replayDef.Serialize(ar);
    // These values follow regardless of the mask. The three zeros after them are read and dropped
    // by Load, so their number must stay the same on both sides.
    ar << static_cast<LONG>(PredefinedStorageName) << static_cast<LONG>(UniqueCounter);
    ar << static_cast<LONG>(0) << static_cast<LONG>(0) << static_cast<LONG>(0);
}

void CSession::Load(CArchive& ar)
{
    // Blocks missing from the mask and fields missing from older versions keep the defaults set
    // here.
    Reset();
    LONG version = 0;
    ar >> version;
    m_version = version;
    if (version < 5 || version > 7) {
        // An unknown version is not loaded; the caller sees the version. The
        // text is formed for the log of a later release and shown nowhere.
        CString text;
        CFile* file = ar.GetFile();
        text.Format("File %s: (CSession class)", file ? static_cast<LPCSTR>(file->GetFilePath()) : "");
        Beep(220, 100);
        return;
    }
    DWORD mask = 0;
    ar >> mask;
    m_serializeMask = mask;
    if (mask & eMaskSettings) {
        DWORD flags = 0;
        LONG seq = 0;
        ar >> flags >> seq >> UserFormat;
        m_stateFlags = flags;
        SequenceNr = seq;
        m_autoSurvey.Serialize(ar);
    }
    if (mask & eMaskFixClosure) {
        m_fixDef.Serialize(ar);
        m_closureDef.Serialize(ar);
    }
    if (mask & eMaskLines) {
        Hvl::MFCArchiveWrapper wrapper(ar);
        LONG n = 0;
        ar >> n;
        const INT_PTR lineCount = CheckedCount(ar, n, 1);
        m_lines.SetSize(lineCount);
        // All slots are null before the first line is read: if reading throws, DeleteLines runs
        // over the whole array, including slots not reached yet.
        for (INT_PTR i = 0; i < lineCount; ++i)
            m_lines[i] = nullptr;
        for (INT_PTR i = 0; i < lineCount; ++i) {
            CSurveyLine* line = new CSurveyLine;
            // Stored before it is read, so that the array already owns the line if reading throws.
            m_lines[i] = line;
            line->serialize_from(wrapper);
            RecomputeLineKp(line);
        }

        ar >> n;
        const INT_PTR selCount = CheckedCount(ar, n, sizeof(PRIORITY));
        m_selection.SetSize(selCount);
        for (INT_PTR i = 0; i < selCount; ++i) {
            PRIORITY& entry = m_selection[i];
            entry = PRIORITY{};
            ReadExact(ar, &entry, sizeof entry);
            Terminate(entry.fileName);
        }

        ar >> n;
        // Nine bytes are the least an entry can take: one length byte for an empty path and eight
        // for the time.
        const INT_PTR fileCount = CheckedCount(ar, n, 9);
        for (INT_PTR i = 0; i < fileCount; ++i) {
            CString path;
            ar >> path;
            // A path that occurs twice keeps the time read last.
            m_projectFiles[path] = ReadTime(ar);
        }

        m_mruList.Serialize(ar);

        ar >> n;
        const INT_PTR mainCount = CheckedCount(ar, n, sizeof(sAddMainLine));
        for (INT_PTR i = 0; i < mainCount; ++i) {
            sAddMainLine record;
            ReadExact(ar, &record, sizeof record);
            Terminate(record.fileName);
            Terminate(record.label);
            // Surplus records are still read in full, because skipping the read would shift
            // everything behind them in the stream. With fewer records, the remaining slots keep
            // their defaults.
            if (i < kMainLineCount)
                m_mainLines[i] = record;
        }

        LONG maxOffset = 0;
        ar >> maxOffset;
        MaxWingLineOffset = maxOffset;

        ar >> n;
        const INT_PTR geometryCount = CheckedCount(ar, n, 1);
        for (INT_PTR i = 0; i < geometryCount; ++i) {
            CSurveyLine line;
            line.serialize_from(wrapper);
            // Surplus lines are read and dropped here too, to keep the stream position right.
            if (i < kMainLineCount)
                m_mainLineGeometry[i] = line;
        }
        // The slots name lines of the stream just read: resolve them again
        // and rebuild their geometry with the wing-line offsets.
        UpdateMainLines();

        ar >> n;
        const INT_PTR terrainCount = CheckedCount(ar, n, 1);
        for (INT_PTR i = 0; i < terrainCount; ++i)
            m_terrain.ElementAt(i).Serialize(ar); // beyond ten: CInvalidArgException
    }
    if (mask & eMaskReplay)
        m_replayDef.Serialize(ar);
    // Version 5 ends before these fields and keeps 3 for PredefinedStorageName and 1 for
    // UniqueCounter from Reset; version 6 brings the first but not the second.
    if (version >= 6) {
        LONG v = 0;
        ar >> v;
        PredefinedStorageName = v;
    }
    if (version == 7) {
        LONG v = 0, dropped = 0;
        ar >> v;
        UniqueCounter = v;
        ar >> dropped >> dropped >> dropped;
    }
}
