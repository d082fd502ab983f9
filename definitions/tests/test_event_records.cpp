// Event record types, sizes, time stamps and codes against the tables of the
// reference document, and the header entry of an observation.
#include "definitions/EventRecords.h"
#include "definitions/HdrList.h"
#include "definitions/NodeDefList.h"
#include "definitions/SysDefList.h"
#include "definitions/records/DefRecords.h"
#include "definitions/tests/db_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Block = std::vector<BYTE>;

template <class T> void PutEventField(Block& b, int at, T v) { std::memcpy(b.data() + at, &v, sizeof v); }

std::string Section()
{
    const auto section = dbtest::ReferenceSection("Event record types and observation lookup");
    return section ? *section : std::string();
}

// The types of a table cell ("34, 183, 190"); empty for "any other".
std::vector<int> Types(const std::string& cell)
{
    return cell.find_first_of("0123456789") == std::string::npos ? std::vector<int>{} : dbtest::IdList(cell);
}

// Reads "X when d0 < 1, else Y", "259 when d0 >= 1; 165 when d0 is 0; 98
// when d0 < 0" and plain numbers for one value of d0.
int Choose(const std::string& text, int d0)
{
    std::string parts = text;
    std::replace(parts.begin(), parts.end(), ';', ',');
    std::istringstream in(parts);
    std::string part;
    while (std::getline(in, part, ',')) {
        std::istringstream words(part);
        std::string word, when, subject, op;
        int value = 0, bound = 0;
        words >> word;
        if (word == "else")
            words >> word;
        value = std::stoi(word);
        if (!(words >> when >> subject >> op >> bound))
            return value;
        if ((op == "<" && d0 < bound) || (op == ">=" && d0 >= bound) || (op == "is" && d0 == bound))
            return value;
    }
    return -1;
}

std::vector<std::string> QuotedCells(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t a = text.find('"'); a != std::string::npos; a = text.find('"', a + 1)) {
        const size_t b = text.find('"', a + 1);
        if (b == std::string::npos)
            break;
        out.push_back(text.substr(a + 1, b - a - 1));
        a = b;
    }
    return out;
}

} // namespace

TEST(EventRecords, TablesEqualTheReferenceDocument)
{
    const std::string text = Section();
    if (text.empty())
        FAIL() << "tests/data/published lacks the event record tables";

    int rows = 0;
    for (const auto& row : dbtest::TableRows(text, "Event record type of a definition record")) {
        ++rows;
        for (int type : Types(row.at(0)))
            for (int d0 : {-5, -1, 0, 1, 2, 60, 61})
                EXPECT_EQ(GetEventRecordType(type, d0), Choose(row.at(1), d0)) << type << " d0 " << d0;
    }
    EXPECT_EQ(rows, 41);
    for (int type : {0, 1, 66, 300})
        EXPECT_EQ(GetEventRecordType(type, 1), 0) << type;

    rows = 0;
    for (const auto& row : dbtest::TableRows(text, "Event record sizes")) {
        ++rows;
        for (int type : Types(row.at(0))) {
            unsigned size = 1;
            BOOL variable = TRUE;
            GetEventRecordSize(type, size, variable);
            EXPECT_EQ(size, std::stoul(row.at(1))) << type;
            EXPECT_EQ(variable != FALSE, row.at(2) == "yes") << type;
            EXPECT_EQ(GetEventRecordFixedSize(type), size) << type;
        }
    }
    EXPECT_EQ(rows, 25);

    rows = 0;
    for (const auto& row : dbtest::TableRows(text, "Time stamp position")) {
        ++rows;
        const int at = std::stoi(row.at(1));
        const int copyAt = row.at(2) == "-" ? -1 : std::stoi(row.at(2));
        for (int type : Types(row.at(0))) {
            Block record(400, 0xAB);
            const CHVLTime time(2024, 3, 5, 6, 7, 8.25);
            SetEventRecordTime(type, record.data(), time);
            int32_t day = 0;
            double seconds = 0;
            std::memcpy(&day, record.data() + at, 4);
            std::memcpy(&seconds, record.data() + at + 8, 8);
            sHVLTime want;
            time.GetRecord(want);
            EXPECT_EQ(day, want.day) << type;
            EXPECT_EQ(seconds, want.seconds) << type;
            if (copyAt >= 0) {
                SYSTEMTIME st;
                std::memcpy(&st, record.data() + copyAt, sizeof st);
                EXPECT_EQ(st.wYear, 2024) << type;
                EXPECT_EQ(st.wDay, 5) << type;
                EXPECT_EQ(st.wSecond, 8) << type;
                EXPECT_EQ(st.wMilliseconds, 250) << type;
            }
            if (type == 242)
                PutEventField<int32_t>(record, 4, 1); // the time value, not the SYSTEMTIME form
            EXPECT_EQ(GetEventRecordTime(type, record.data()).GetTotalSeconds(), time.GetTotalSeconds()) << type;
        }
    }
    EXPECT_EQ(rows, 17);

    rows = 0;
    for (const auto& row : dbtest::TableRows(text, "Event code texts")) {
        ++rows;
        const std::vector<std::string> codes = QuotedCells(row.at(1));
        for (int type : Types(row.at(0)))
            for (int value : {-3, 0, 1, 5, 60}) {
                std::string want;
                if (codes.size() == 1)
                    want = codes[0];
                else if (row.at(1).find("is 60") != std::string::npos)
                    want = codes[value == 60 ? 0 : 1];
                else if (row.at(1).find("< 0") != std::string::npos)
                    want = codes[value < 0 ? 0 : 1];
                else if (codes.size() == 3)
                    want = codes[value >= 1 ? 0 : value == 0 ? 1 : 2];
                else
                    want = codes[value < 1 ? 0 : 1];
                EXPECT_EQ(std::string(GetEventCodeText(type, value, 0)), want) << type << " " << value;
            }
    }
    EXPECT_EQ(rows, 17);
}

TEST(EventRecords, EdgeCases)
{
    EXPECT_EQ(GetEventRecordType(65, 60), 152);
    EXPECT_EQ(GetEventRecordType(65, 61), 94);
    EXPECT_EQ(GetEventRecordType(258, -5), 98);
    EXPECT_EQ(GetEventRecordType(300, 0), 0);

    CHdrList list;
    Block singlebeam(352);
    list.AddEntry(219, 352, singlebeam.data());
    EXPECT_EQ(GetEventRecordTypeOfEntry(*list.GetEntry(219, 1)), 85);
    PutEventField<int32_t>(singlebeam, 0, 1);
    list.AddEntry(219, 352, singlebeam.data());
    EXPECT_EQ(GetEventRecordTypeOfEntry(*list.GetEntry(219, 2)), 222);
    // Types whose form d0 does not choose read no d0: 73 with any data.
    Block old(72, 0xFF);
    list.AddEntry(73, 72, old.data());
    EXPECT_EQ(GetEventRecordTypeOfEntry(*list.GetEntry(73, 1)), 98);

    Block event(400);
    PutEventField<uint16_t>(event, 20, 3);
    EXPECT_EQ(GetEventRecordActualSize(145, event.data()), 136u);
    EXPECT_EQ(GetEventRecordActualSize(145, nullptr), 40u);
    PutEventField<int32_t>(event, 76, 2);
    PutEventField<int32_t>(event, 80, 1);
    EXPECT_EQ(GetEventRecordActualSize(148, event.data()), 136u + 4 * (9 + 2));
    PutEventField<int32_t>(event, 28, 17);
    EXPECT_EQ(GetEventRecordActualSize(263, event.data()), 49u);
    EXPECT_EQ(GetEventRecordActualSize(83, event.data()), 64u); // fixed: no count read

    EXPECT_EQ(std::string(GetEventCodeText(219, 5, 1)), "5 (E1475)");
    EXPECT_EQ(std::string(GetEventCodeText(219, 0, -1)), "E14n0 (0)");
    EXPECT_EQ(std::string(GetEventCodeText(219, 0, 2)), "E14n0");
    EXPECT_EQ(std::string(GetEventCodeText(300, 7, 1)), "7");

    EXPECT_FALSE(GetEventRecordTime(300, event.data()).IsValid());

    Block cleared(400, 0xCD);
    EXPECT_TRUE(ClearEventRecordField(259, cleared.data()));
    EXPECT_EQ(cleared[47], 0xCD);
    EXPECT_EQ(cleared[48], 0);
    EXPECT_EQ(cleared[63], 0);
    EXPECT_EQ(cleared[64], 0xCD);
    EXPECT_FALSE(ClearEventRecordField(83, cleared.data()));

    // The SYSTEMTIME form of type 242.
    Block pps(152);
    SYSTEMTIME st{};
    st.wYear = 2020;
    st.wMonth = 2;
    st.wDay = 29;
    st.wHour = 23;
    st.wMinute = 59;
    st.wSecond = 58;
    st.wMilliseconds = 500;
    std::memcpy(pps.data() + 48, &st, sizeof st);
    EXPECT_EQ(GetEventRecordTime(242, pps.data()).GetTotalSeconds(), CHVLTime(2020, 2, 29, 23, 59, 58.5).GetTotalSeconds());
}

namespace {

sSysDef SystemDef(LONG id, LONG type, LONG k1, LONG k2, LONG k3)
{
    sSysDef s{};
    s.nId = id;
    s.nSystemType = type;
    s.nKey1 = k1;
    s.nKey2 = k2;
    s.nKey3 = k3;
    return s;
}

sNodeDef NodeDef(LONG id, LONG number, LONG satellite)
{
    sNodeDef n{};
    n.nId = id;
    n.nNumber = number;
    n.nSatNumber = satellite;
    n.nType = satellite > 0 ? 5 : 0;
    return n;
}

sObsDef Observation(LONG type, LONG link, LONG system, LONG from, LONG to)
{
    sObsDef o{};
    o.nType = type;
    o.nLink = link;
    o.nSysId = system;
    o.nFromNode = from;
    o.nToNode = to;
    return o;
}

Block Words(int size, std::initializer_list<int32_t> words)
{
    Block b(static_cast<size_t>(size));
    int k = 0;
    for (int32_t w : words)
        PutEventField(b, 4 * k++, w);
    return b;
}

} // namespace

TEST(EventRecords, ObservationHeaderEntryForEachRow)
{
    CSysDefList systems;
    for (const sSysDef& s : {SystemDef(40, 12, 1, 101, 3), SystemDef(41, 2, 4, 5, 0), SystemDef(42, 3, 6, 7, 0),
                             SystemDef(43, 1, 8, 9, 0), SystemDef(44, 1, 10, 11, 0)})
        systems.AddTail(new sSysDef(s));
    CNodeDefList nodes;
    for (const sNodeDef& n : {NodeDef(1, 101, 0), NodeDef(2, 102, 17)})
        nodes.AddTail(new sNodeDef(n));

    struct Row {
        sObsDef observation;
        int32_t recordType;
        Block data;
    };
    const std::vector<Row> rows = {
        {Observation(1, 9, 0, 1, 0), 65, Words(104, {0, 9})},
        {Observation(20, 9, 0, 1, 2), 129, Words(8, {9, 17})},
        {Observation(33, 0, 0, 1, 2), 134, Words(12, {101, 0, 17})},
        {Observation(30, 0, 40, 1, 0), 258, Words(712, {0, 0, 1, 101, 3})},
        {Observation(31, 0, 40, 1, 0), 205, Words(664, {1, 101, 3})},
        {Observation(43, 0, 41, 0, 2), 260, Words(72, {0, 4, 5, 102})},
        {Observation(44, 0, 41, 0, 2), 128, Words(36, {4, 5, 102})},
        {Observation(46, 0, 42, 0, 0), 226, Words(312, {0, 6, 7})},
        {Observation(50, 0, 43, 0, 0), 219, Words(352, {0, 8, 9})},
        {Observation(90, 0, 44, 0, 0), 234, Words(176, {0, 10, 11})},
        {Observation(53, 0, 45, 0, 0), 143, Words(4, {45})},
        {Observation(54, 0, 46, 0, 0), 220, Words(360, {0, 46})},
        {Observation(73, 0, 47, 0, 0), 221, Words(336, {0, 47})},
        {Observation(55, 0, 48, 0, 0), 147, Words(4, {48})},
        {Observation(62, 0, 49, 0, 0), 155, Words(4, {49})},
        {Observation(74, 0, 50, 0, 0), 173, Words(40, {50})},
        {Observation(76, 0, 51, 0, 0), 207, Words(552, {51})},
        {Observation(78, 0, 52, 0, 0), 185, Words(24, {52})},
        {Observation(63, 0, 53, 0, 0), 238, Words(88, {0, 53})},
        {Observation(75, 0, 54, 0, 0), 254, Words(88, {0, 54})},
        {Observation(96, 0, 55, 0, 0), 240, Words(88, {0, 55})},
        {Observation(98, 0, 56, 0, 0), 243, Words(208, {0, 56})},
        {Observation(110, 0, 57, 0, 0), 249, Words(80, {0, 57})},
        {Observation(111, 0, 58, 0, 0), 251, Words(80, {0, 58})},
        {Observation(112, 0, 59, 0, 0), 257, Words(96, {0, 59})},
        {Observation(113, 0, 60, 0, 0), 262, Words(112, {0, 60})},
    };
    for (const Row& r : rows) {
        CHdrList headers;
        // A record of the type that does not match comes first.
        headers.AddEntry(r.recordType, static_cast<int32_t>(r.data.size()), Block(r.data.size(), 0xEE).data());
        headers.AddEntry(r.recordType, static_cast<int32_t>(r.data.size()), r.data.data());
        const sHdrEntry* found = FindObservationHeaderEntry(r.observation, headers, systems, nullptr, nodes);
        EXPECT_EQ(found, headers.GetEntry(r.recordType, 2)) << "observation type " << r.observation.nType;
        // The observation of another system, link or node finds nothing.
        sObsDef other = r.observation;
        ++other.nSysId;
        ++other.nLink;
        other.nFromNode = other.nFromNode ? 3 : 0;
        other.nToNode = other.nToNode ? 3 : 0;
        EXPECT_EQ(FindObservationHeaderEntry(other, headers, systems, nullptr, nodes), nullptr)
            << "observation type " << r.observation.nType;
    }
    CHdrList headers;
    headers.AddEntry(65, 104, Words(104, {0, -1}).data());
    EXPECT_EQ(FindObservationHeaderEntry(Observation(1, -1, 0, 0, 0), headers, systems, nullptr, nodes), nullptr);
    EXPECT_EQ(FindObservationHeaderEntry(Observation(0, 0, 0, 0, 0), headers, systems, nullptr, nodes), nullptr);
    EXPECT_EQ(FindObservationHeaderEntry(Observation(200, 0, 0, 0, 0), headers, systems, nullptr, nodes), nullptr);
    systems.DeleteAll();
    nodes.DeleteAll();
}
