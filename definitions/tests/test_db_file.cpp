#include "definitions/DbFile.h"
#include "definitions/HdrList.h"
#include "definitions/HisList.h"
#include "definitions/tests/db_test_support.h"
#include "tools/test-support/independent_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

using dbtest::Bytes;
using dbtest::ByteWriter;

namespace {

// The block type table as the file format defines it (id | name | writer).
const char* const kBlockTypeRows = R"tbl(| id | name | written by |
|---|---|---|
| 0 | "Unused block type" | - |
| 1 | "Header Definitions (old)" | - |
| 2 | "System Definitions (old)" | - |
| 3 | "Adjustment Definitions (old)" | - |
| 4 | "Observation Definitions (old)" | - |
| 5 | "Object Definitions" | `CObjDefList` (384-byte records) |
| 6 | "Node Definitions (old)" | - |
| 7 | "Observation Events" | - (recorded event chains) |
| 8 | "History Information (old)" | - |
| 9 | "Fix Definition" | - |
| 10 | "Adjustment Definitions" | - |
| 11 | "Observation Definitions" | - |
| 12 | "Node Definitions" | - |
| 13 | "Fix Events" | - |
| 14 | "Adjustment Events" | - |
| 15 | "Observation Events" | - |
| 16 | "Node Events" | - |
| 17, 18 | "Filter Definitions (old)" | - |
| 19 | "Observation Filter Definitions" | `CObsFiltDefList` (72-byte records) |
| 20 | "Position Filter Definitions (old)" | - |
| 21 | "Echosounder Adjustment id (old)" | - |
| 22 | "Echosounder Definitions (old)" | - |
| 23 | "Echosounder Definitions" | `CEsDtmDefList` (768-byte records) |
| 24, 25, 28, 30 | "Height Definitions (old)" | - |
| 26 | "Version Information" | - |
| 27 | "System Definitions (old)" | - |
| 29 | "Anchor Definitions (old)" | - |
| 31 | "Height Definitions" | `CHeightDefList` (16-byte records) |
| 32 | "Position Filter Definitions" | `CFiltDefList` (264-byte records) |
| 33 | "Header Definitions" | `CHdrList` |
| 34 | "Adjustment Definitions" | - |
| 35 | "History Information" | `CHisList` |
| 36 | "Snippet Definitions" | - |
| 37 | "Observation Definitions (old)" | - |
| 38 | "Node Definitions" | `CNodeDefList` (128-byte records) |
| 39 | "Anchor Definitions" | `CAnchorDefList` (284-byte records) |
| 40 | "Observation Definitions" | `CObsDefList` (240-byte records) |
| 41 | "ADCP Definitions" | - |
| 42 | "Monitor Definitions" | - |
| 43 | "System Definitions" | `CSysDefList` (776-byte records) |
| 44 | "Tide Definitions" | - |
)tbl";

std::map<int, std::string> BlockNamesFrom(const std::string& table)
{
    std::map<int, std::string> names;
    for (const auto& row : dbtest::TableRows(table, ""))
        for (int id : dbtest::IdList(row.at(0)))
            names[id] = dbtest::Unquote(row.at(1));
    return names;
}

void ExpectBlockNames(const std::map<int, std::string>& names)
{
    ASSERT_EQ(names.size(), 45u);
    for (const auto& [id, name] : names)
        EXPECT_STREQ(GetBlockTypeName(id), name.c_str()) << "block type " << id;
}

// A database file in a scratch folder, opened read-write.
struct DbFixture {
    std::string path;
    CDbFile file;

    explicit DbFixture(const Bytes& bytes)
    {
        path = dbtest::TempDir() + "/test.db";
        dbtest::WriteFile(path, bytes);
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeReadWrite));
    }
};

sDbBlockHeader HeaderAtPosition(CDbFile& f)
{
    sDbBlockHeader h{-99, -99};
    EXPECT_TRUE(f.ReadExact(h));
    return h;
}

Bytes Data(size_t n, uint8_t v) { return Bytes(n, v); }

} // namespace

TEST(DbFileBlockNames, EqualTheCompiledInTable) { ExpectBlockNames(BlockNamesFrom(kBlockTypeRows)); }

TEST(DbFileBlockNames, EqualTheReferenceDocument)
{
    const std::string doc = dbtest::ReferenceDocument();
    if (doc.empty())
        FAIL() << "tests/data/published lacks the block type table";
    const size_t at = doc.find("Block types (`GetBlockTypeName`");
    ASSERT_NE(at, std::string::npos);
    ExpectBlockNames(BlockNamesFrom(doc.substr(at)));
}

TEST(DbFileBlockNames, SameNamePairsAndUnknownIds)
{
    const int pairs[][2] = {{2, 27}, {4, 37}, {7, 15}, {10, 34}, {11, 40}, {12, 38}};
    for (const auto& p : pairs)
        EXPECT_EQ(GetBlockTypeName(p[0]), GetBlockTypeName(p[1])) << p[0] << " and " << p[1];
    // No other ids share a name, apart from the runs of old filter and height types.
    std::map<std::string, std::vector<int>> byName;
    for (int id = 0; id <= kDbBlockTypeMax; ++id)
        byName[static_cast<LPCSTR>(GetBlockTypeName(id))].push_back(id);
    EXPECT_EQ(byName["Filter Definitions (old)"], (std::vector<int>{17, 18}));
    EXPECT_EQ(byName["Height Definitions (old)"], (std::vector<int>{24, 25, 28, 30}));
    EXPECT_EQ(byName["System Definitions (old)"], (std::vector<int>{2, 27}));
    for (int id : {-1, 45, 1000})
        EXPECT_STREQ(GetBlockTypeName(id), "Unknown block type");
}

TEST(DbFile, FindBlockTakesTheFirstOfATypeAndPositionsOnItsHeader)
{
    ByteWriter w;
    w.i32(3).block(5, Data(3, 1)).block(33, Data(5, 2)).block(33, Data(7, 3));
    DbFixture db(w.bytes);
    ASSERT_TRUE(db.file.FindBlock(33));
    EXPECT_EQ(db.file.GetPosition(), 4u + 8 + 3);
    const sDbBlockHeader h = HeaderAtPosition(db.file);
    EXPECT_EQ(h.nType, 33);
    EXPECT_EQ(h.nSize, 5);

    ASSERT_TRUE(db.file.SeekPastBlock(33));
    EXPECT_EQ(db.file.GetPosition(), 4u + 8 + 3 + 8 + 5);

    EXPECT_FALSE(db.file.FindBlock(35));
    EXPECT_EQ(db.file.GetPosition(), 0u);
}

TEST(DbFile, FindBlockRefusesCountsAboveTenThousandAndNonPositiveCounts)
{
    struct Case {
        int32_t count;
        bool found;
        ULONGLONG positionAfterFailure;
    };
    const Case cases[] = {{10001, false, 4}, {10000, true, 0}, {0, false, 0}, {-1, false, 0}};
    for (const Case& c : cases) {
        ByteWriter w;
        w.i32(c.count).block(33, Data(4, 9));
        DbFixture db(w.bytes);
        EXPECT_EQ(db.file.FindBlock(33), c.found ? TRUE : FALSE) << c.count;
        if (!c.found) {
            EXPECT_EQ(db.file.GetPosition(), c.positionAfterFailure) << c.count;
        }
    }
}

TEST(DbFile, TruncatedFileEndsTheWalk)
{
    ByteWriter w;
    w.i32(3).block(5, Data(4, 1)).i32(33); // second header cut after 4 bytes
    DbFixture db(w.bytes);
    EXPECT_FALSE(db.file.FindBlock(33));
    EXPECT_EQ(db.file.GetPosition(), 0u);
    EXPECT_FALSE(db.file.SeekToEndOfBlocks());
    db.file.RecountBlocks();
    EXPECT_EQ(db.file.GetBlockCount(), 1);
}

TEST(DbFile, EmptyBlockIsValid)
{
    // A positive placeholder count: RecountBlocks keeps a count of 0.
    DbFixture db(ByteWriter().i32(1).bytes);
    db.file.SeekToEnd();
    const ULONGLONG start = db.file.BeginBlock();
    EXPECT_EQ(start, 12u);
    db.file.EndBlock(start, 0, 31);
    EXPECT_EQ(db.file.GetPosition(), 12u);
    db.file.RecountBlocks();
    EXPECT_EQ(dbtest::ReadFile(db.path), ByteWriter().i32(1).i32(31).i32(0).bytes);
}

TEST(DbFile, BlocksWrittenBackToBackAreWalkedByTheHeaderCursor)
{
    DbFixture db(ByteWriter().i32(1).bytes);
    db.file.SeekToEnd();
    for (int32_t type : {40, 38, 43}) {
        const ULONGLONG start = db.file.BeginBlock();
        const Bytes data = Data(static_cast<size_t>(type), static_cast<uint8_t>(type));
        db.file.Write(data.data(), static_cast<UINT>(data.size()));
        db.file.EndBlock(start, db.file.GetPosition() - start, type);
    }
    EXPECT_EQ(db.file.GetBlockCount(), 1); // writing blocks leaves the count alone
    db.file.RecountBlocks();
    EXPECT_EQ(db.file.GetBlockCount(), 3);

    sDbBlockHeader h;
    ASSERT_TRUE(db.file.ReadFirstBlockHeader(h));
    std::vector<int> seen{h.nType};
    while (db.file.ReadNextBlockHeader(h))
        seen.push_back(h.nType);
    EXPECT_EQ(seen, (std::vector<int>{40, 38, 43}));
    ASSERT_TRUE(db.file.SeekToEndOfBlocks());
    EXPECT_EQ(db.file.GetPosition(), db.file.GetLength());
}

TEST(DbFile, ClearBlocksOfTypeKeepsSizesAndCount)
{
    ByteWriter w;
    w.i32(3).block(33, Data(4, 1)).block(7, Data(2, 2)).block(33, Data(6, 3));
    DbFixture db(w.bytes);
    db.file.Seek(5, CFile::begin);
    db.file.ClearBlocksOfType(33);
    EXPECT_EQ(db.file.GetPosition(), 5u);
    EXPECT_FALSE(db.file.FindBlock(33));
    EXPECT_EQ(db.file.GetBlockCount(), 3);
    ByteWriter expect;
    expect.i32(3).block(0, Data(4, 1)).block(7, Data(2, 2)).block(0, Data(6, 3));
    EXPECT_EQ(dbtest::ReadFile(db.path), expect.bytes);
    EXPECT_STREQ(GetBlockTypeName(0), "Unused block type");
}

TEST(DbFile, ClearNonEventBlocksSparesBothEventTypes)
{
    ByteWriter w;
    w.i32(4).block(7, Data(1, 1)).block(35, Data(1, 2)).block(15, Data(1, 3)).block(43, Data(1, 4));
    DbFixture db(w.bytes);
    db.file.ClearNonEventBlocks();
    ByteWriter expect;
    expect.i32(4).block(7, Data(1, 1)).block(0, Data(1, 2)).block(15, Data(1, 3)).block(0, Data(1, 4));
    EXPECT_EQ(dbtest::ReadFile(db.path), expect.bytes);
}

TEST(DbFile, RecountBlocksKeepsAZeroCount)
{
    ByteWriter w;
    w.i32(0).block(33, Data(4, 1)).block(35, Data(4, 2));
    DbFixture db(w.bytes);
    db.file.RecountBlocks();
    EXPECT_EQ(db.file.GetBlockCount(), 0);
}

TEST(DbFile, CollectBlocksAfterEvents)
{
    {
        ByteWriter w;
        w.i32(2).block(33, Data(3, 1)).block(35, Data(3, 2));
        DbFixture db(w.bytes);
        CByteArray out;
        out.Add(7);
        EXPECT_FALSE(db.file.CollectBlocksAfterEvents(out));
        EXPECT_EQ(out.GetSize(), 0);
    }
    {
        ByteWriter w;
        w.i32(3).block(7, Data(5, 1)).block(33, Data(3, 2)).block(35, Data(2, 3));
        DbFixture db(w.bytes);
        CByteArray out;
        EXPECT_TRUE(db.file.CollectBlocksAfterEvents(out));
        const Bytes expect = ByteWriter().block(33, Data(3, 2)).block(35, Data(2, 3)).bytes;
        EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetSize()), expect);
    }
    {
        // A block claiming more data than the file holds is not taken (and
        // nothing of that size is allocated).
        ByteWriter w;
        w.i32(3).block(7, Data(1, 1)).block(33, Data(2, 2)).i32(35).i32(0x7FFFFFF0).fill(3);
        DbFixture db(w.bytes);
        CByteArray out;
        EXPECT_TRUE(db.file.CollectBlocksAfterEvents(out));
        EXPECT_EQ(out.GetSize(), 10);
    }
}

TEST(DbFile, WriteChainedRecordLinksThePreviousRecord)
{
    DbFixture db(ByteWriter().i32(0).bytes);
    db.file.SeekToEnd();
    const ULONGLONG start = db.file.BeginBlock();
    const int32_t base = static_cast<int32_t>(start);
    int32_t first = -1, last = -1;
    const Bytes record = ByteWriter().i32(-1).i32(0x11111111).bytes;
    ASSERT_TRUE(db.file.WriteChainedRecord(record.data(), 8, first, last, base));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    ASSERT_TRUE(db.file.WriteChainedRecord(record.data(), 8, first, last, base));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 8);
    ASSERT_TRUE(db.file.WriteChainedRecord(record.data(), 8, first, last, base));
    EXPECT_EQ(last, 16);
    EXPECT_EQ(db.file.GetPosition(), start + 24); // back at the end after patching
    db.file.EndBlock(start, db.file.GetPosition() - start, 7);
    ByteWriter expect;
    expect.i32(0).i32(7).i32(24).i32(8).i32(0x11111111).i32(16).i32(0x11111111).i32(-1).i32(0x11111111);
    EXPECT_EQ(dbtest::ReadFile(db.path), expect.bytes);
}

TEST(DbFile, CopyBlockToCopiesTheFirstWholeBlock)
{
    ByteWriter w;
    w.i32(3).block(33, Data(3, 1)).block(33, Data(2, 2)).i32(35).i32(1000).fill(4);
    DbFixture db(w.bytes);
    const std::string targetPath = dbtest::TempDir() + "/target.db";
    CFile target(targetPath.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    EXPECT_FALSE(db.file.CopyBlockTo(nullptr, 33));
    EXPECT_FALSE(db.file.CopyBlockTo(&target, 38));
    ASSERT_TRUE(db.file.CopyBlockTo(&target, 33));
    // Its data runs past the end of the file: nothing is copied.
    EXPECT_FALSE(db.file.CopyBlockTo(&target, 35));
    target.Close();
    EXPECT_EQ(dbtest::ReadFile(targetPath), ByteWriter().block(33, Data(3, 1)).bytes);
}

namespace {

SYSTEMTIME MakeTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms)
{
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

std::string Hex(const BYTE* data, int n)
{
    std::string s;
    char buf[3];
    for (int k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, "%02x", data[k]);
        s += buf;
    }
    return s;
}

std::string TimeText(const SYSTEMTIME& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return buf;
}

// What the library reads from the file, in the independent reader's form.
std::string LibraryView(const std::string& path)
{
    CDbFile file(path.c_str(), CFile::modeRead);
    std::string out = "blocks " + std::to_string(file.GetBlockCount()) + "\n";
    sDbBlockHeader h;
    for (BOOL ok = file.ReadFirstBlockHeader(h); ok; ok = file.ReadNextBlockHeader(h))
        out += "block " + std::to_string(h.nType) + " " + std::to_string(static_cast<uint32_t>(h.nSize)) + "\n";
    CHdrList list;
    EXPECT_EQ(list.ReadFromFile(file, 0, 0), 1);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const auto* e = static_cast<const sHdrEntry*>(list.GetNext(pos));
        out += "hdr " + std::to_string(e->nRecId) + " " + std::to_string(e->nSize) + " " + std::to_string(e->nFlags) +
               " " + std::to_string(e->nFirstEvent) + " " + Hex(e->pData, e->nSize) + "\n";
    }
    CHisList history;
    EXPECT_EQ(history.ReadFromFile(file), 35);
    for (int a = 1; a <= kHisMaxAction; ++a) {
        const sHisEntry& e = history.ElementAt(a);
        if (e.nAction == 0)
            continue;
        out += "his " + std::to_string(e.nAction) + " " + std::to_string(e.nVersion) + " " +
               std::to_string(e.nOriginId) + " " + TimeText(e.tStart) + " " + TimeText(e.tEnd) + " " +
               HisText(e.szUser) + "|" + HisText(e.szComment) + "\n";
    }
    return out;
}

std::string RunIndependentReader(const std::string& path)
{
    const hvl_test::reader_output read =
        hvl_test::RunPythonReader(std::string(HVL_TEST_DATA_DIR) + "/read_db.py", path);
    EXPECT_EQ(read.status, 0) << read.text;
    return read.text;
}

} // namespace

// A database written through the block file with event, header and history
// blocks reads back the same through the library and through a reader that
// knows only the byte layout.
TEST(DbFileRoundTrip, HeaderAndHistoryBlocksReadTheSameIndependently)
{
    const std::string path = dbtest::TempDir() + "/project.db";
    {
        CDbFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        const int32_t placeholder = 1; // replaced by RecountBlocks
        file.Write(&placeholder, sizeof placeholder);

        // An events block with two chains, so that the header links are kept.
        const ULONGLONG events = file.BeginBlock();
        int32_t first1 = -1, last1 = -1, first2 = -1, last2 = -1;
        const Bytes rec = ByteWriter().i32(-1).i32(42).bytes;
        file.WriteChainedRecord(rec.data(), 8, first1, last1, static_cast<int32_t>(events));
        file.WriteChainedRecord(rec.data(), 8, first2, last2, static_cast<int32_t>(events));
        file.WriteChainedRecord(rec.data(), 8, first1, last1, static_cast<int32_t>(events));
        file.EndBlock(events, file.GetPosition() - events, DB_BLOCK_OBS_EVENTS);

        CHdrList list;
        const float leap = 18.0f;
        list.AddEntry(HDR_UTC_TO_GPS, 4, &leap, first1);
        list.SetCurrentVersion(1);
        const Bytes unknown = Data(20, 0xAB);
        list.AddEntry(0, 20, unknown.data(), first2); // a type the catalogue does not size
        Bytes unit(48, 0);
        const double feet = 0.3048;
        std::memcpy(unit.data() + 40, &feet, 8);
        list.AddEntry(HDR_SURVEY_UNIT, 48, unit.data(), -1);
        EXPECT_EQ(list.WriteToFile(file, 0), 1);

        CHisList history;
        const SYSTEMTIME start = MakeTime(2024, 3, 9, 10, 11, 12, 345);
        const SYSTEMTIME end = MakeTime(2024, 3, 9, 11, 0, 1, 2);
        history.SetAction(2, 0x12345678, &start, FALSE);
        history.SetAction(2, 0x12345678, &end, TRUE);
        history.SetUserAndComment(2, "surveyor", "rewritten");
        history.SetAction(19, -5, &start, FALSE);
        EXPECT_EQ(history.WriteToFile(file), 35);
        file.RecountBlocks();
    }

    const std::string library = LibraryView(path);
    EXPECT_NE(library.find("block 35 11280\n"), std::string::npos) << library;
    EXPECT_NE(library.find("hdr 139 4 0 0 00009041\n"), std::string::npos) << library;
    EXPECT_NE(library.find("hdr 0 20 0 8 "), std::string::npos) << library;
    EXPECT_NE(library.find("his 2 1 305419896 2024-03-09 10:11:12.345 2024-03-09 11:00:01.002 surveyor|rewritten\n"),
              std::string::npos)
        << library;

    HVL_REQUIRE_PYTHON3();
    EXPECT_EQ(RunIndependentReader(path), library);
}

TEST(DbFile, DumpListsBlocksAndUsedHistorySlots)
{
    const std::string path = dbtest::TempDir() + "/dump.db";
    CDbFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    const int32_t placeholder = 1;
    file.Write(&placeholder, sizeof placeholder);
    CHdrList list;
    list.SetCurrentVersion(1);
    list.WriteToFile(file, 1); // one 9-byte entry head, 8 data bytes, a 4-byte link
    CHisList history;
    const SYSTEMTIME start = MakeTime(2023, 1, 2, 3, 4, 5, 600);
    const SYSTEMTIME end = MakeTime(2023, 1, 2, 4, 5, 6, 7);
    history.SetAction(2, 77, &start, FALSE);
    history.SetAction(2, 77, &end, TRUE);
    history.SetUserAndComment(2, "anna", "note");
    history.WriteToFile(file);
    file.RecountBlocks();

    CStringArray lines;
    file.DumpToStrings(lines);
    ASSERT_EQ(lines.GetSize(), 7);
    EXPECT_STREQ(lines[0], "---------- HVL File contains 2 blocks ----------");
    EXPECT_STREQ(lines[1], " Block Id 33 'Header Definitions' Offset 12 Size 21");
    EXPECT_STREQ(lines[2], " Block Id 35 'History Information' Offset 41 Size 11280");
    EXPECT_STREQ(lines[3], "---------- History list -------------------------");
    EXPECT_STREQ(lines[4], "[3]: version 1, action 2, origin id 77, start time 03:04:05.600");
    EXPECT_STREQ(lines[5], "       end time 04:05:06.007, user anna, comment note");
    EXPECT_STREQ(lines[6], "---------- HVL File end -------------------------");
}
