// Old and current definition record layouts, checked byte for byte against
// fixtures written by tests/data/make_legacy_records.py. Every destination
// is filled with 0xCC first, so a byte a conversion leaves unwritten shows.
#include "infrastructure/LegacyDefRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::vector<BYTE> RecordFixture(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/legacy_records/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <class Record> Record FromBytes(const std::vector<BYTE>& bytes)
{
    Record record;
    EXPECT_EQ(bytes.size(), sizeof record);
    std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof record);
    return record;
}

template <class Record> void FillCC(Record& record)
{
    std::memset(static_cast<void*>(&record), 0xCC, sizeof record);
}

// The first differing offset, for a readable failure.
template <class Record> void ExpectBytes(const Record& record, const std::vector<BYTE>& expected)
{
    ASSERT_EQ(expected.size(), sizeof record);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(static_cast<int>(bytes[i]), static_cast<int>(expected[i])) << "at offset " << i;
}

uint32_t Word(const BYTE* bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

} // namespace

TEST(LegacyRecords, Upgrade148ToCurrent)
{
    const auto old = FromBytes<sSysDefRecord148>(RecordFixture("sysdef148.bin"));
    sSysDef current;
    FillCC(current);
    EXPECT_EQ(&UpgradeSystemDefRecord148(old, current), &current);
    ExpectBytes(current, RecordFixture("sysdef148_to_776.bin"));
    // The fixture's name has no terminator: it ends at 155 with a 0.
    EXPECT_EQ(current.szName[75], 0);
    EXPECT_EQ(current.GetName().size(), 75u);
}

TEST(LegacyRecords, Upgrade512ToCurrent)
{
    const auto old = FromBytes<sSysDefRecord512>(RecordFixture("sysdef512.bin"));
    sSysDef current;
    FillCC(current);
    UpgradeSystemDefRecord512(old, current);
    ExpectBytes(current, RecordFixture("sysdef512_to_776.bin"));
    EXPECT_EQ(current.GetName(), "Echosounder 1");
    EXPECT_EQ(current.szPath1[260], 0);
    EXPECT_EQ(current.szPath2[0], 0);
}

TEST(LegacyRecords, DowngradeCurrentTo148And512)
{
    const auto current = FromBytes<sSysDef>(RecordFixture("sysdef776.bin"));
    sSysDefRecord148 a;
    FillCC(a);
    EXPECT_EQ(&DowngradeSystemDefRecord148(current, a), &a);
    ExpectBytes(a, RecordFixture("sysdef776_to_148.bin"));

    sSysDefRecord512 b;
    FillCC(b);
    EXPECT_EQ(&DowngradeSystemDefRecord512(current, b), &b);
    ExpectBytes(b, RecordFixture("sysdef776_to_512.bin"));
    EXPECT_EQ(b.nOne, 1);
}

// Old -> current -> old gives the old record back, terminators aside.
TEST(LegacyRecords, RoundTripKeepsTheOldFields)
{
    const auto old = FromBytes<sSysDefRecord512>(RecordFixture("sysdef512.bin"));
    sSysDef current;
    UpgradeSystemDefRecord512(old, current);
    sSysDefRecord512 back;
    FillCC(back);
    DowngradeSystemDefRecord512(current, back);
    EXPECT_EQ(std::memcmp(back.nParams, old.nParams, sizeof old.nParams), 0);
    EXPECT_EQ(std::memcmp(back.szName, old.szName, 75), 0);
    EXPECT_EQ(std::memcmp(back.szPath, old.szPath, 260), 0);
    EXPECT_EQ(std::memcmp(back.nExtra, old.nExtra, sizeof old.nExtra), 0);
    EXPECT_EQ(back.byFlags, old.byFlags);
}

TEST(LegacyRecords, EsDtmToFileRecord)
{
    const std::vector<BYTE> current = RecordFixture("esdtm768.bin");
    ASSERT_EQ(current.size(), ES_DTM_DEF_SIZE);
    std::vector<BYTE> file(ES_DTM_FILE_RECORD_SIZE, 0xCC);
    EXPECT_TRUE(ToEsDtmDefRecord568(current.data(), file.data()));
    const std::vector<BYTE> expected = RecordFixture("esdtm768_to_568.bin");
    ASSERT_EQ(file.size(), expected.size());
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(static_cast<int>(file[i]), static_cast<int>(expected[i])) << "at offset " << i;
}

TEST(LegacyRecords, EsDtmFlagWordUnpacked)
{
    std::vector<BYTE> current(ES_DTM_DEF_SIZE, 0);
    const uint16_t version = 1;
    std::memcpy(current.data() + 4, &version, 2);
    const uint32_t flags = 0x00031007u;
    std::memcpy(current.data() + 760, &flags, 4);
    std::vector<BYTE> file(ES_DTM_FILE_RECORD_SIZE, 0xCC);
    ASSERT_TRUE(ToEsDtmDefRecord568(current.data(), file.data()));
    EXPECT_EQ(Word(file.data(), 0), 568u);
    EXPECT_EQ(Word(file.data(), 12), 0x00030003u);
    EXPECT_EQ(Word(file.data(), 8), 1u);   // bit 12
    EXPECT_EQ(Word(file.data(), 16), 0u);  // bit 13
    EXPECT_EQ(Word(file.data(), 308), 1u); // bit 2
    EXPECT_EQ(Word(file.data(), 328), 0u); // bit 3
    EXPECT_EQ(file[332], 0);               // bit 18
}

TEST(LegacyRecords, EsDtmOtherVersionLeavesFileRecordUntouched)
{
    for (uint16_t version : {0, 2, 0x0101}) {
        std::vector<BYTE> current = RecordFixture("esdtm768.bin");
        std::memcpy(current.data() + 4, &version, 2);
        std::vector<BYTE> file(ES_DTM_FILE_RECORD_SIZE, 0xCC);
        EXPECT_FALSE(ToEsDtmDefRecord568(current.data(), file.data())) << version;
        EXPECT_EQ(file, std::vector<BYTE>(ES_DTM_FILE_RECORD_SIZE, 0xCC)) << version;
    }
}

TEST(LegacyRecords, EsDtmFromFileRecordAndBack)
{
    // The file record the landed fixture gives, back to a current definition
    // and to the file form again: the same bytes wherever the file form
    // carries a field (the bytes it does not write stay zero both times).
    const std::vector<BYTE> file = RecordFixture("esdtm768_to_568.bin");
    ASSERT_EQ(file.size(), ES_DTM_FILE_RECORD_SIZE);
    std::vector<BYTE> current(ES_DTM_DEF_SIZE, 0xCC);
    FromEsDtmDefRecord568(file.data(), current.data());
    EXPECT_EQ(Word(current.data(), 0), 568u); // kept until the list writes it
    uint16_t version;
    std::memcpy(&version, current.data() + 4, 2);
    EXPECT_EQ(version, 1);
    std::vector<BYTE> again(ES_DTM_FILE_RECORD_SIZE, 0xCC);
    ASSERT_TRUE(ToEsDtmDefRecord568(current.data(), again.data()));
    for (size_t i = 0; i < again.size(); ++i) {
        if ((i >= 296 && i < 304) || i == 60 || i == 426)
            continue; // not written back / the text ends the reader forces
        ASSERT_EQ(static_cast<int>(again[i]), static_cast<int>(file[i])) << "at offset " << i;
    }
    FromEsDtmDefRecord568(nullptr, current.data()); // nothing for null
}
