/*
 * Tests the archive's byte format and its failures, using hand-written bytes where the layout
 * matters. Store returns what a storing archive writes to a memory file, and Loader sets a loading
 * archive over given bytes, so a test can check one direction alone or a round trip. Errors arrive
 * as thrown exception pointers, which the catching code must delete; CauseOf does so after taking
 * the cause. Later tests compare reading in place with reading by copying, and follow the count of
 * bytes left through refills, a growing file, Close and Abort.
 */
#include "platform/mfc/Afx.h"
#include "platform/mfc/tests/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The bytes a storing archive puts into a memory file.
template <typename Fn>
Bytes Store(Fn fn, int bufSize = 4096)
{
    CMemFile file(256);
    {
        CArchive ar(&file, CArchive::store, bufSize);
        fn(ar);
        // Writes out what is still buffered, so that the file's length below covers all the bytes.
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// A loading archive over a copy of the bytes.
struct Loader {
    // The file works on this object's own copy of the bytes, so the argument may be a temporary.
    // An empty vector is passed as a null pointer with size 0.
    explicit Loader(const Bytes& b, int bufSize = 4096)
        : data(b), file(data.empty() ? nullptr : data.data(), static_cast<UINT>(data.size())),
          ar(&file, CArchive::load, bufSize)
    {
    }
    // The order of these members matters: the file is built on data and the archive on the file,
    // and destruction runs the other way round.
    Bytes data;
    CMemFile file;
    CArchive ar;
};

// Takes over the exception: the cause is read first, then the object is deleted. An exception of
// another class gives -100, so the caller's comparison fails instead of reading a cause that is
// not there.
int CauseOf(CException* e)
{
    auto* a = dynamic_cast<CArchiveException*>(e);
    int cause = a ? a->m_cause : -100;
    e->Delete();
    return cause;
}

// Takes ints so that byte values and character literals mix in one list without casts.
Bytes Prefix(std::initializer_list<int> bytes)
{
    Bytes b;
    for (int v : bytes)
        b.push_back(static_cast<BYTE>(v));
    return b;
}

// A length up to 254 takes one byte. From 255 on, 0xFF comes first and a WORD follows; from 0xFFFE
// on, 0xFF and 0xFFFF come first and a DWORD follows. 0xFFFE cannot be a WORD length because it
// marks UTF-16 text. For example, 70000 is 0x00011170 and is stored as 70 11 01 00 after the three
// 0xFF bytes.
TEST(CArchiveTest, StringPrefixByLength)
{
    struct Case {
        int length;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, Prefix({0x00})},
        {1, Prefix({0x01})},
        {254, Prefix({0xFE})},
        {255, Prefix({0xFF, 0xFF, 0x00})},
        {65533, Prefix({0xFF, 0xFD, 0xFF})},
        {65534, Prefix({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})}, // 0xFFFE takes the long form
        {65535, Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {70000, Prefix({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        CString text;
        // A running alphabet rather than one repeated letter, so text that is shifted by a byte
        // does not compare equal.
        for (int i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        Bytes stored = Store([&](CArchive& ar) { ar << text; });
        // Must stop the test on a mismatch, because the comparisons below index into stored by
        // these sizes.
        ASSERT_EQ(stored.size(), c.prefix.size() + static_cast<size_t>(c.length)) << c.length;
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + static_cast<long>(c.prefix.size())), c.prefix) << c.length;
        EXPECT_EQ(0, std::memcmp(stored.data() + c.prefix.size(), text.GetString(), static_cast<size_t>(c.length)));

        // The hand-written fixture loads back to the same text.
        Bytes fixture = c.prefix;
        fixture.insert(fixture.end(), text.GetString(), text.GetString() + c.length);
        Loader in(fixture);
        CString back;
        in.ar >> back;
        EXPECT_EQ(back, text) << c.length;
    }
}

TEST(CArchiveTest, ShortFormsWithSmallLengthsAreAccepted)
{
    // A WORD or DWORD length below the threshold is still a valid prefix.
    Loader a(Prefix({0xFF, 0x02, 0x00, 'h', 'i'}));
    CString s;
    a.ar >> s;
    EXPECT_EQ(s, "hi");
    Loader b(Prefix({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 'x'}));
    b.ar >> s;
    EXPECT_EQ(s, "x");
}

TEST(CArchiveTest, Utf16MarkedStringBecomesCp1252)
{
    // 0xFF 0xFFFE, then 3 UTF-16 units: 'e' acute, 's' caron, U+4E2D (no cp1252 form).
    Loader in(Prefix({0xFF, 0xFE, 0xFF, 0x03, 0xE9, 0x00, 0x61, 0x01, 0x2D, 0x4E, 0x00}));
    CString s;
    in.ar >> s;
    // U+00E9 keeps its value, U+0161 becomes 0x9A, and the character without a cp1252 form becomes
    // a question mark.
    EXPECT_EQ(s, "\xE9\x9A?");
    BYTE next;
    // The byte after the text is still there: the length 3 counted units, so exactly six bytes
    // were taken.
    in.ar >> next;
    EXPECT_EQ(next, 0x00);

    // With TRUE the UTF-16 mark goes before the length, which then takes its usual short form.
    Bytes stored = Store([](CArchive& ar) { AfxWriteStringLength(ar, 2, TRUE); });
    EXPECT_EQ(stored, Prefix({0xFF, 0xFE, 0xFF, 0x02}));
}

// Values are stored at their own width with no padding or type tags, 51 bytes in all, so a reader
// must ask for the same types in the same order.
TEST(CArchiveTest, TypedValuesAreLittleEndian)
{
    Bytes stored = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0x81) << static_cast<WORD>(0x1234) << static_cast<DWORD>(0xA1B2C3D4u)
           << static_cast<LONG>(-2) << 7 << static_cast<UINT>(9) << static_cast<short>(-3) << 'Z' << true
           << 1.5f << -2.0 << static_cast<LONGLONG>(-1) << static_cast<ULONGLONG>(0x0102030405060708ull);
    });
    const Bytes expected = Prefix({
        0x81,                                           // BYTE
        0x34, 0x12,                                     // WORD
        0xD4, 0xC3, 0xB2, 0xA1,                         // DWORD
        0xFE, 0xFF, 0xFF, 0xFF,                         // LONG -2
        0x07, 0x00, 0x00, 0x00,                         // int 7
        0x09, 0x00, 0x00, 0x00,                         // UINT 9
        0xFD, 0xFF,                                     // short -3
        0x5A,                                           // char
        0x01,                                           // bool
        0x00, 0x00, 0xC0, 0x3F,                         // float 1.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, // double -2
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // LONGLONG -1
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // ULONGLONG
    });
    EXPECT_EQ(stored, expected);

    // Loads the hand-written bytes rather than the stored ones, so the loading side is checked on
    // its own.
    Loader in(expected);
    BYTE b;
    WORD w;
    DWORD d;
    LONG l;
    int i;
    UINT u;
    short sh;
    char c;
    bool flag;
    float f;
    double db;
    LONGLONG ll;
    ULONGLONG ull;
    in.ar >> b >> w >> d >> l >> i >> u >> sh >> c >> flag >> f >> db >> ll >> ull;
    EXPECT_EQ(b, 0x81);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0xA1B2C3D4u);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(u, 9u);
    EXPECT_EQ(sh, -3);
    EXPECT_EQ(c, 'Z');
    EXPECT_TRUE(flag);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(db, -2.0);
    EXPECT_EQ(ll, -1);
    EXPECT_EQ(ull, 0x0102030405060708ull);
}

TEST(CArchiveTest, ValuesAcrossBufferBoundaries)
{
    // A 128-byte buffer: many values straddle refills and flushes.
    Bytes stored = Store(
        [](CArchive& ar) {
            // A record is 1 + 4 + 8 = 13 bytes, and 128 is no multiple of 13: nine records fill
            // 117 bytes, and byte 128 falls six bytes into the tenth record's double. Quarters are
            // exact in binary, so the doubles can be compared for equality.
            for (DWORD i = 0; i < 1000; ++i)
                ar << static_cast<BYTE>(i) << i << static_cast<double>(i) / 4;
        },
        128);
    ASSERT_EQ(stored.size(), 1000u * 13);
    Loader in(stored, 128);
    for (DWORD i = 0; i < 1000; ++i) {
        BYTE b;
        DWORD d;
        double x;
        in.ar >> b >> d >> x;
        ASSERT_EQ(b, static_cast<BYTE>(i));
        ASSERT_EQ(d, i);
        ASSERT_EQ(x, static_cast<double>(i) / 4);
    }
}

TEST(CArchiveTest, ReadingPastTheEndRaisesEndOfFile)
{
    Loader in(Prefix({0x01, 0x02, 0x03}));
    WORD w;
    in.ar >> w;
    EXPECT_EQ(w, 0x0201);
    // One byte is left, too few for a DWORD, and a typed read raises the exception rather than
    // giving a partial value.
    try {
        DWORD d;
        in.ar >> d;
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(CauseOf(e), CArchiveException::endOfFile);
    }

    // An empty file fails in the same way on its very first byte.
    Loader empty(Bytes{});
    try {
        BYTE b;
        empty.ar >> b;
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(CauseOf(e), CArchiveException::endOfFile);
    }
}

TEST(CArchiveTest, HugeStoredLengthOnShortFileThrowsWithoutReadingBeyond)
{
    // 0xFF 0xFFFF 0xFFFFFFFF then a 64-bit length of 2^63 + 5 and 3 bytes.
    Loader huge(Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0, 0, 0, 0, 0x80, 'a', 'b', 'c'}));
    // Given a value beforehand to show that a failed load leaves the target string alone.
    CString s("kept");
    try {
        huge.ar >> s;
        FAIL() << "no exception";
    } catch (CException* e) {
        // Either class will do: the load may fail on the impossible size or on the missing bytes.
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)) || e->IsKindOf(RUNTIME_CLASS(CArchiveException)));
        e->Delete();
    }
    EXPECT_EQ(s, "kept");

    // A 32-bit length far beyond the file: endOfFile, the text unchanged.
    Loader big(Prefix({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a', 'b'}));
    try {
        big.ar >> s;
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(CauseOf(e), CArchiveException::endOfFile);
    }
    EXPECT_EQ(s, "kept");

    // The prefix itself cut short.
    Loader cut(Prefix({0xFF, 0xFF}));
    // The first 0xFF announces a WORD length, of which only one byte is present.
    try {
        cut.ar >> s;
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(CauseOf(e), CArchiveException::endOfFile);
    }
}

// Using an archive against its direction raises an exception named after what the archive is:
// readOnly for writing to a loading one, writeOnly for reading from a storing one.
TEST(CArchiveTest, WrongDirectionRaisesReadOnlyAndWriteOnly)
{
    Loader in(Prefix({0x01}));
    try {
        in.ar << static_cast<BYTE>(1);
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(CauseOf(e), CArchiveException::readOnly);
    }
    CMemFile file;
    CArchive out(&file, CArchive::store);
    try {
        BYTE b;
        out >> b;
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(CauseOf(e), CArchiveException::writeOnly);
    }
    // Abort lets go of the file without writing to it, so its length stays 0.
    out.Abort();
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CArchiveTest, RawReadReturnsShortCountAtEnd)
{
    Bytes data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    Loader in(data, 256);
    BYTE first;
    in.ar >> first;
    Bytes rest(12000);
    // Asks for 12000 bytes with 9999 left. A raw Read reports a short count, and 0 at the very
    // end, where the typed operators would throw.
    UINT n = in.ar.Read(rest.data(), static_cast<UINT>(rest.size()));
    ASSERT_EQ(n, 9999u);
    EXPECT_TRUE(std::equal(data.begin() + 1, data.end(), rest.begin()));
    EXPECT_EQ(in.ar.Read(rest.data(), 1), 0u);

    Bytes stored = Store(
        [&](CArchive& ar) {
            // One buffered byte goes ahead of a block much larger than the 256-byte buffer; the
            // block must not overtake it in the file.
            ar << static_cast<BYTE>(1);
            ar.Write(data.data(), static_cast<UINT>(data.size()));
            ar.Write(data.data(), 5);
        },
        256);
    ASSERT_EQ(stored.size(), 1u + data.size() + 5);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), stored.begin() + 1));
}

// Counts have their own format: a WORD up to 0xFFFE, otherwise 0xFFFF and a DWORD. Unlike in a
// string length, 0xFFFE is an ordinary value here. WriteString adds no length, only the
// characters.
TEST(CArchiveTest, CountsAndLines)
{
    Bytes stored = Store([](CArchive& ar) {
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteString("one\r\ntwo\nthree");
    });
    Bytes expected = Prefix({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    for (char c : std::string("one\r\ntwo\nthree"))
        expected.push_back(static_cast<BYTE>(c));
    EXPECT_EQ(stored, expected);

    Loader in(stored);
    EXPECT_EQ(in.ar.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ar.ReadCount(), 0xFFFFu);
    // ReadString drops the line end, whether "\r\n" or "\n". The last line has none and still
    // counts as a line; only the call after it returns FALSE.
    CString line;
    EXPECT_TRUE(in.ar.ReadString(line));
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(in.ar.ReadString(line));
    EXPECT_EQ(line, "two");
    EXPECT_TRUE(in.ar.ReadString(line));
    EXPECT_EQ(line, "three");
    EXPECT_FALSE(in.ar.ReadString(line));
}

TEST(CArchiveTest, StringArrayRoundTrip)
{
    CStringArray a;
    a.Add("x");
    // The explicit length keeps the null byte inside the text, and the stored form must carry it
    // too.
    a.Add(CString("n\0ul", 4));
    a.Add("");
    Bytes stored = Store([&](CArchive& ar) { a.Serialize(ar); });
    EXPECT_EQ(stored, Prefix({0x03, 0x00, 0x01, 'x', 0x04, 'n', 0x00, 'u', 'l', 0x00}));
    Loader in(stored);
    CStringArray b;
    b.Serialize(in.ar);
    ASSERT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b[1], CString("n\0ul", 4));

    // A count that promises more strings than the archive holds.
    Loader bad(Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}));
    CStringArray c;
    // The count in bad reads as 0x7FFFFFFF, with a single byte after it. The load has to fail on
    // the missing strings and leave this one entry in place.
    c.Add("kept");
    try {
        c.Serialize(bad.ar);
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(CauseOf(e), CArchiveException::endOfFile);
    }
    EXPECT_EQ(c.GetSize(), 1);
}

TEST(CArchiveTest, LoadingFlushRepositionsTheFile)
{
    Loader in(Prefix({1, 2, 3, 4, 5, 6}));
    BYTE b;
    in.ar >> b;
    // On a loading archive Flush gives the unread bytes back: one of six was taken, so the file's
    // position becomes 1, not the end of what was buffered.
    in.ar.Flush();
    EXPECT_EQ(in.file.GetPosition(), 1u);
}

TEST(CArchiveTest, ExceptionCarriesFilePath)
{
    CMemFile file;
    // The file is empty, so the first read fails, and the exception must name this path both in
    // its field and in its message text.
    file.SetFilePath("settings.kdt");
    CArchive ar(&file, CArchive::load);
    try {
        BYTE b;
        ar >> b;
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_strFileName, "settings.kdt");
        char text[260];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_NE(std::strstr(text, "settings.kdt"), nullptr);
        e->Delete();
    }
}

} // namespace

namespace {

TEST(CArchiveTest, BytesLeftCountsFileAndBuffer)
{
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i);
    Loader l(data, 128);
    // Unread bytes in the buffer and bytes still in the file are counted together, so the figure
    // falls by what the caller takes and not by what a refill fetches.
    EXPECT_EQ(l.ar.GetBytesLeft(), 300u);
    BYTE b;
    l.ar >> b; // fills a 128-byte buffer, takes one
    EXPECT_EQ(l.ar.GetBytesLeft(), 299u);
    BYTE run[200];
    l.ar.Read(run, sizeof run);
    EXPECT_EQ(l.ar.GetBytesLeft(), 99u);
    l.ar.Read(run, 99);
    EXPECT_EQ(l.ar.GetBytesLeft(), 0u);
    CMemFile out;
    CArchive st(&out, CArchive::store);
    st << static_cast<DWORD>(1);
    // A storing archive has nothing to read, so it answers 0 even with data written.
    EXPECT_EQ(st.GetBytesLeft(), 0u);
    st.Close();
}

} // namespace

namespace {

class CArchiveTestRecord : public CObject {
    DECLARE_SERIAL(CArchiveTestRecord)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_nValue;
        else
            ar >> m_nValue;
    }
    DWORD m_nValue = 0;
};

// The last argument is the schema number, stored with the class and compared on loading.
IMPLEMENT_SERIAL(CArchiveTestRecord, CObject, 3)

int ReadObjectCause(const Bytes& b, const CRuntimeClass* pWanted)
{
    Loader l(b);
    try {
        // ReadObject hands the object to its caller, hence the delete; a null result is fine here.
        delete l.ar.ReadObject(pWanted);
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    // Stands for a load that raised nothing.
    return 0;
}

TEST(CArchiveTest, ObjectsRoundTripWithClassBackReferences)
{
    CArchiveTestRecord a, b;
    a.m_nValue = 7;
    b.m_nValue = 9;
    // The first object takes 27 bytes: tag 2, schema 2, name length 1, name 18 and value 4. The
    // null object takes 2 and the second object 6, since its class is already known, which makes
    // 35.
    Bytes bytes = Store([&](CArchive& ar) {
        ar.WriteObject(&a);
        ar.WriteObject(nullptr);
        ar.WriteObject(&b);
    });
    // The second object of the class takes a two-byte back-reference.
    EXPECT_EQ(bytes.size(), (2u + 2u + 1u + 18u + 4u) + 2u + (2u + 4u));
    Loader l(bytes);
    std::unique_ptr<CObject> first(l.ar.ReadObject(RUNTIME_CLASS(CArchiveTestRecord)));
    EXPECT_EQ(l.ar.ReadObject(RUNTIME_CLASS(CArchiveTestRecord)), nullptr);
    // Asking for a base class is enough; the object still comes back as the derived class that was
    // stored.
    std::unique_ptr<CObject> second(l.ar.ReadObject(RUNTIME_CLASS(CObject)));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(static_cast<CArchiveTestRecord*>(first.get())->m_nValue, 7u);
    EXPECT_EQ(static_cast<CArchiveTestRecord*>(second.get())->m_nValue, 9u);

    Bytes schema = bytes;
    // The low byte of the schema, just after the two-byte tag, so the stored 3 becomes 2.
    schema[2] = 2;
    EXPECT_EQ(ReadObjectCause(schema, nullptr), CArchiveException::badSchema);
    // The stored class is valid but does not derive from the one asked for.
    EXPECT_EQ(ReadObjectCause(bytes, RUNTIME_CLASS(CException)), CArchiveException::badClass);
    Bytes unknown = bytes;
    // Falls inside the class name, which starts at byte 5, so no known class matches.
    unknown[6] = 'Z';
    EXPECT_EQ(ReadObjectCause(unknown, nullptr), CArchiveException::badClass);
    // The bytes form 0x8002, a reference back to a class in an archive that has loaded none.
    EXPECT_EQ(ReadObjectCause(Bytes{0x02, 0x80}, nullptr), CArchiveException::badIndex);
    // The class description ends at byte 23, so 24 bytes leave one byte of the four-byte value.
    EXPECT_EQ(ReadObjectCause(Bytes(bytes.begin(), bytes.begin() + 24), nullptr), CArchiveException::endOfFile);
}

} // namespace

namespace {

// A memory file that offers no direct access, so that a loading archive
// copies its bytes through Read as it does from a file on disk.
class CopiedMemFile : public CMemFile {
public:
    using CMemFile::CMemFile;
    // An answer of 0 lacks the bufferDirect bit with which a plain CMemFile offers its block.
    UINT GetBufferPtr(UINT, UINT, void**, void**) override { return 0; }
};

TEST(CArchiveTest, MemoryFileIsReadInPlaceAndFlushPutsThePositionBack)
{
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i);
    CMemFile file(data.data(), static_cast<UINT>(data.size()));
    EXPECT_EQ(file.GetBufferPtr(CFile::bufferCheck) & CFile::bufferDirect, static_cast<UINT>(CFile::bufferDirect));
    CArchive ar(&file, CArchive::load, 128);
    BYTE b;
    ar >> b;
    EXPECT_EQ(b, 0);
    // The rest of the file is the buffer, where it stands, beyond the archive's 128 bytes.
    EXPECT_EQ(ar.GetBuffered(299), data.data() + 1);
    // One byte more than remains gives null, not a shorter run.
    EXPECT_EQ(ar.GetBuffered(300), nullptr);
    EXPECT_EQ(ar.GetBytesLeft(), 299u);
    // Moves the file to the archive's own position; nothing is consumed, so the bytes left stay at
    // 299.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), 1u);
    EXPECT_EQ(ar.GetBytesLeft(), 299u);
    WORD w;
    ar >> w;
    EXPECT_EQ(w, 0x0201);
    // Unlike GetBuffered, this also moves past the bytes. Five are gone afterwards, so the Read
    // below gets 295 and starts with the value 5.
    EXPECT_EQ(ar.TakeBuffered(2), data.data() + 3);
    BYTE rest[400];
    EXPECT_EQ(ar.Read(rest, sizeof rest), 295u);
    EXPECT_EQ(rest[0], 5);
    EXPECT_EQ(rest[294], static_cast<BYTE>(299));
    EXPECT_EQ(ar.GetBuffered(1), nullptr);
}

TEST(CArchiveTest, InPlaceReadingFollowsABlockThatMovedBetweenFlushes)
{
    CMemFile file(16);
    for (BYTE i = 0; i < 10; ++i)
        file.Write(&i, 1);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    BYTE b;
    // Both reads go into the same variable, which keeps the second byte, 1.
    ar >> b >> b;
    EXPECT_EQ(b, 1);
    // The archive must let go of its place in the file's block here, because the write below moves
    // that block.
    ar.Flush();
    // Written while the archive holds nothing: the block grows and moves.
    file.SeekToEnd();
    std::vector<BYTE> more(4096, 0xAB);
    file.Write(more.data(), static_cast<UINT>(more.size()));
    // Returns to where Flush had left the file, since the archive carries on from the file's
    // position.
    file.Seek(2, CFile::begin);
    DWORD d;
    ar >> d;
    EXPECT_EQ(d, 0x05040302u);
    // Of the ten original bytes two and then four were read, which leaves 6, 7, 8 and 9 before the
    // appended block.
    EXPECT_EQ(ar.GetBytesLeft(), 4u + 4096u);
    BYTE tail[4100];
    EXPECT_EQ(ar.Read(tail, sizeof tail), 4100u);
    EXPECT_EQ(tail[3], 9);
    EXPECT_EQ(tail[4], 0xAB);
}

TEST(CArchiveTest, CopiedAndInPlaceReadingAgree)
{
    Bytes stored = Store(
        [](CArchive& ar) {
            for (DWORD i = 0; i < 1000; ++i)
                ar << static_cast<BYTE>(i) << i << static_cast<double>(i) / 4 << CString("x");
        },
        128);
    // The same reads run once on the file's own block and once through copies; values, counts and
    // the final exception have to match.
    for (bool direct : {true, false}) {
        Bytes data = stored;
        std::unique_ptr<CMemFile> file = direct
                                             ? std::make_unique<CMemFile>(data.data(), static_cast<UINT>(data.size()))
                                             : std::make_unique<CopiedMemFile>(data.data(), static_cast<UINT>(data.size()));
        CArchive ar(file.get(), CArchive::load, 128);
        for (DWORD i = 0; i < 1000; ++i) {
            BYTE b;
            DWORD d;
            double x;
            CString s;
            ar >> b >> d >> x >> s;
            ASSERT_EQ(b, static_cast<BYTE>(i)) << direct;
            ASSERT_EQ(d, i) << direct;
            ASSERT_EQ(x, static_cast<double>(i) / 4) << direct;
            ASSERT_EQ(s, "x") << direct;
            // A record is 1 + 4 + 8 + 2 = 15 bytes, the string being a length byte and one
            // character. After the first record 999 * 15 = 14985 bytes are left, after the last
            // none.
            ASSERT_EQ(ar.GetBytesLeft(), (999u - i) * 15u) << direct;
        }
        try {
            BYTE b;
            ar >> b;
            FAIL() << "no exception";
        } catch (CException* e) {
            EXPECT_EQ(CauseOf(e), CArchiveException::endOfFile) << direct;
        }
        if (!direct) {
            // A file read by copying never lends its bytes beyond the archive's buffer.
            EXPECT_EQ(ar.GetBuffered(1), nullptr);
        }
    }
}

} // namespace

namespace {

// A file of n bytes 0, 1, 2, ... in a fresh scratch folder.
std::string NumberedFile(const char* name, size_t n)
{
    const std::string path = (mfctest::ScratchDir() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return path; // the open of the archive's file then fails the test
    // The value wraps after 255, so a byte's expected value is its offset modulo 256.
    for (size_t i = 0; i < n; ++i)
        std::fputc(static_cast<int>(i & 0xFF), f);
    std::fclose(f);
    return path;
}

} // namespace

TEST(CArchiveTest, BytesLeftOfAFileStayRightAcrossRefills)
{
    // The count is kept across the buffer's refills and the large reads that
    // go straight to the file, without looking up the file's length again.
    const std::string path = NumberedFile("left.bin", 1000);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load, 64);
    EXPECT_EQ(ar.GetBytesLeft(), 1000u);
    struct Step {
        UINT n; // bytes taken by this step
        // Chooses Read instead of the typed operator of that width. The mix puts small reads
        // between runs of 200 and 130 bytes, which are larger than the buffer asked for.
        bool raw;
    } steps[] = {{1, false}, {4, false}, {60, true}, {8, false}, {200, true}, {2, false}, {130, true}, {1, true}, {63, true}};
    size_t taken = 0;
    for (const Step& s : steps) {
        if (s.raw) {
            std::vector<BYTE> run(s.n);
            ASSERT_EQ(ar.Read(run.data(), s.n), s.n);
            // The run's last byte shows that it came from the right place: after 5 bytes, a run of
            // 60 ends at offset 64.
            EXPECT_EQ(run.back(), static_cast<BYTE>((taken + s.n - 1) & 0xFF));
        } else if (s.n == 1) {
            BYTE b;
            ar >> b;
        } else if (s.n == 2) {
            WORD w;
            ar >> w;
        } else if (s.n == 4) {
            DWORD d;
            ar >> d;
        } else {
            ULONGLONG q;
            ar >> q;
        }
        taken += s.n;
        EXPECT_EQ(ar.GetBytesLeft(), 1000u - taken) << "after " << taken;
    }
    std::vector<BYTE> rest(1000);
    // The steps took 469 bytes, so a request for 1000 returns the remaining 531.
    EXPECT_EQ(ar.Read(rest.data(), 1000), 1000u - taken);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    ar.Close();
    file.Close();
}

TEST(CArchiveTest, BytesLeftFollowAFileThatGrewWhileRead)
{
    const std::string path = NumberedFile("grows.bin", 100);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load, 16);
    // Has the archive look at the length before the file grows; without this call the later count
    // would prove nothing about an outdated length.
    EXPECT_EQ(ar.GetBytesLeft(), 100u);
    std::FILE* more = std::fopen(path.c_str(), "ab");
    for (int i = 0; i < 50; ++i)
        std::fputc(0x5A, more);
    std::fclose(more);
    // Reading past the length first seen takes the new bytes, and the count
    // is right again once they are read.
    std::vector<BYTE> run(120);
    ASSERT_EQ(ar.Read(run.data(), 120), 120u);
    EXPECT_EQ(run[99], 99);
    EXPECT_EQ(run[100], 0x5A);
    // 100 + 50 - 120 = 30, although the length first seen would have run out at 100.
    EXPECT_EQ(ar.GetBytesLeft(), 30u);
    ar.Close();
    file.Close();
}

TEST(CArchiveTest, NoBytesLeftOnceDetachedFromTheFile)
{
    // A count once looked up is not kept past Close or Abort.
    const std::string path = NumberedFile("detached.bin", 100);
    for (bool abort : {false, true}) {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load, 16);
        BYTE b;
        ar >> b;
        // Makes the archive work out a count first, so that the 0 after detaching shows it was
        // dropped.
        EXPECT_EQ(ar.GetBytesLeft(), 99u);
        if (abort)
            ar.Abort();
        else
            ar.Close();
        EXPECT_EQ(ar.GetBytesLeft(), 0u) << abort;
        file.Close();
    }
}
