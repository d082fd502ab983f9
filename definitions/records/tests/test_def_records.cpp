#include "definitions/records/DefRecords.h"
#include "tools/test-support/independent_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

template <class T> const unsigned char* Bytes(const T& record)
{
    return reinterpret_cast<const unsigned char*>(&record);
}

template <class T> void Put(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

std::string ScratchFile(const std::string& name)
{
    const char* tmp = std::getenv("HVL_TEST_TMP");
    std::filesystem::path dir = tmp ? tmp : std::filesystem::temp_directory_path();
    dir /= "def_records_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

} // namespace

// A system on TCP keeps its address a.b.c.d as the bytes 8 to 11 of the
// baud-rate word: read as an int32 the word's lowest byte is a.
TEST(DefRecords, SystemIpv4AddressLiesInTheBaudRateWord)
{
    sSysDef sys;
    sys.SetIpv4Address(10, 1, 2, 3);
    const unsigned char* b = Bytes(sys);
    EXPECT_EQ(b[8], 10);
    EXPECT_EQ(b[9], 1);
    EXPECT_EQ(b[10], 2);
    EXPECT_EQ(b[11], 3);
    EXPECT_GT(sys.nBaudRate, 0);
    EXPECT_EQ(sys.nBaudRate & 0xFF, 10);
    EXPECT_EQ(sys.GetIpv4Text(), "10.1.2.3");

    // Written by the core as bytes, read through the record.
    unsigned char raw[sSysDef::kSize] = {};
    raw[8] = 192;
    raw[9] = 168;
    raw[10] = 0;
    raw[11] = 255;
    Put<int32_t>(raw + 24, -1);
    Put<float>(raw + 40, 0.25f);
    std::memcpy(&sys, raw, sizeof raw);
    EXPECT_EQ(sys.GetIpv4Text(), "192.168.0.255");
    EXPECT_EQ(sys.nPort, -1); // the port word is signed: no port
    EXPECT_EQ(sys.fOutputInterval, 0.25f);
}

TEST(DefRecords, ObjectDefaultsAreTheFormatsDefaultsByteForByte)
{
    // The expected record written offset by offset from the format table.
    unsigned char expected[sObjDef::kSize] = {};
    Put<uint32_t>(expected + 0, 384);
    expected[4] = 5;
    Put<int32_t>(expected + 212, -1);
    Put<int32_t>(expected + 216, -1);
    Put<int32_t>(expected + 220, -1);
    Put<int32_t>(expected + 224, -1);
    Put<int32_t>(expected + 248, -1);
    Put<int32_t>(expected + 252, -1);
    Put<int32_t>(expected + 260, 5);
    Put<float>(expected + 320, 1.01325f);
    Put<float>(expected + 328, 1000.0f);
    const sObjDef obj;
    EXPECT_EQ(std::memcmp(Bytes(obj), expected, sizeof expected), 0);
    for (size_t k = 0; k < sizeof expected; ++k)
        ASSERT_EQ(Bytes(obj)[k], expected[k]) << "offset " << k;
}

TEST(DefRecords, OtherRecordsStartAllZero)
{
    const sSysDef sys;
    const sNodeDef node;
    const sObsDef obs;
    const unsigned char zero[sSysDef::kSize] = {};
    EXPECT_EQ(std::memcmp(Bytes(sys), zero, sizeof sys), 0);
    EXPECT_EQ(std::memcmp(Bytes(node), zero, sizeof node), 0);
    EXPECT_EQ(std::memcmp(Bytes(obs), zero, sizeof obs), 0);
}

TEST(DefRecords, ObjectTypeFollowsTheIdOnlyWhileItIsZero)
{
    struct Case {
        LONG type;
        LONG id;
        LONG expected;
    };
    const Case cases[] = {
        {0, -2, 101}, {0, -1, 102}, {0, 0, 0},     {0, 1, 0},    {0, 199, 0},   {0, 200, 1},
        {0, 250, 1},  {0, 299, 1},  {0, 300, 2},   {0, 399, 2},  {0, 400, 3},   {0, 499, 3},
        {0, 500, 0},  {0, -3, 0},   {10, 250, 10}, {13, -1, 13}, {20, 300, 20}, {1, 450, 1},
    };
    for (const Case& c : cases) {
        sObjDef obj;
        obj.nType = c.type;
        obj.nId = c.id;
        obj.ApplyTypeFromId();
        EXPECT_EQ(obj.nType, c.expected) << "type " << c.type << " id " << c.id;
    }
}

TEST(DefRecords, TextsStayInsideTheirFields)
{
    sNodeDef node;
    std::memset(node.szName, 'N', sizeof node.szName); // no terminator, as a careless writer leaves it
    node.byUnitsSet = 'X';
    EXPECT_EQ(node.GetName(), std::string(61, 'N'));
    node.TerminateTexts();
    EXPECT_EQ(node.GetName(), std::string(60, 'N'));
    EXPECT_EQ(node.byUnitsSet, 'X');

    sSysDef sys;
    const std::string long_name(100, 'S');
    sys.SetName(long_name.c_str());
    EXPECT_EQ(sys.GetName(), std::string(75, 'S'));
    EXPECT_EQ(Bytes(sys)[155], 0);
    EXPECT_EQ(Bytes(sys)[156], 0); // the first path is untouched
    sys.SetName("AP");
    EXPECT_EQ(sys.GetName(), "AP");
    for (size_t k = 82; k < 156; ++k)
        ASSERT_EQ(Bytes(sys)[k], 0) << "stale byte at " << k;
    sys.SetName(nullptr);
    EXPECT_EQ(sys.GetName(), "");

    sObsDef obs;
    std::memset(obs.szLabel3, 'L', sizeof obs.szLabel3);
    obs.fValueB = 2.0f;
    obs.TerminateTexts();
    EXPECT_EQ(DefFieldText(obs.szLabel3), std::string(13, 'L'));
    EXPECT_EQ(obs.fValueB, 2.0f);
}

// The records written through their members, read back by a reader that
// knows only the byte offsets of the format.
TEST(DefRecords, FieldsLieWhereAnIndependentReaderFindsThem)
{
    HVL_REQUIRE_PYTHON3();

    sSysDef sys;
    sys.nSize = 776;
    sys.byVersion = 2;
    sys.bySubVersion = 1;
    sys.SetIpv4Address(10, 1, 2, 3);
    sys.nByteSize = 8;
    sys.nStopBits = 2;
    sys.nParity = -1;
    sys.nPort = 4001;
    sys.nSystemType = 15;
    sys.nDeviceCode = 150002;
    sys.nParam36 = 36;
    sys.fOutputInterval = 0.5f;
    sys.fParam44 = -2.25f;
    sys.nParam48 = 48;
    sys.nParam52 = 52;
    sys.nEventChar = 13;
    sys.nParam60 = 60;
    sys.nId = 7;
    sys.nKey1 = 68;
    sys.nKey2 = 72;
    sys.nKey3 = 76;
    sys.SetName("Autopilot");
    SetDefFieldText(sys.szPath1, "/data/one");
    SetDefFieldText(sys.szPath2, "/data/two");
    sys.nExtra[0] = 680;
    sys.nExtra[1] = 684;
    sys.nExtra[2] = 688;
    sys.nExtra[3] = -692;
    sys.byFlags = 0x96;

    sObjDef obj;
    obj.bySetting6 = 6;
    obj.bySetting7 = 7;
    obj.nId = 250;
    obj.SetName("Streamer A");
    obj.nRefNodeId = 48;
    for (int k = 0; k < 10; ++k) {
        obj.nParams1[k] = 100 + k;
        obj.nParams2[k] = 200 + k;
        obj.nParams3[k] = 300 + k;
        obj.nTideParams[k] = 400 + k;
    }
    obj.nSettings216[1] = 220;
    obj.nReserved228 = 228;
    obj.dRefPointValue = 1.5;
    obj.dValue = -2.125;
    obj.nNumber = 3;
    obj.nRefPointState = 256;
    obj.nSetting264 = 264;
    obj.byParams268[0] = 'P';
    obj.nType = 14;
    obj.nCount = 312;
    obj.nEnvSetting = 316;
    obj.fEnvPressure = 1.5f;
    obj.nEnvSwitch = 324;
    obj.fEnvValue328 = 1.0f;
    for (int k = 0; k < 5; ++k)
        obj.nSettings332[k] = 332 + 4 * k;

    sNodeDef node;
    node.nId = 11;
    node.nNumber = 4;
    node.nSatNumber = 8;
    node.SetName("GPS antenna");
    node.byUnitsSet = 1;
    node.byUnitType = 25;
    node.byCoordKind = 2;
    node.nType = 4;
    node.nObjId = 80;
    node.nSetting84 = -1;
    node.dX = 0.5;
    node.dY = -1.25;
    node.dZ = 12.75;
    node.fValues[0] = 1.0f;
    node.fValues[1] = 2.0f;
    node.fValues[2] = -3.5f;

    sObsDef obs;
    obs.nId = 21;
    obs.nLink = -4;
    obs.nSysId = 8;
    obs.SetName("Heading");
    obs.bySetting74 = 74;
    obs.bySetting75 = 75;
    obs.nFromNode = 76;
    obs.nToNode = 80;
    obs.nType = 11;
    obs.nUnitType = 88;
    obs.nSetting92 = 92;
    obs.nAssocNode = 96;
    obs.dValue = 104.5;
    obs.dRatioA = 112.25;
    obs.dRatioB = 1500.0;
    obs.dC1 = 0.125;
    obs.dC2 = -0.0625;
    obs.dScale = 2.0;
    obs.dQuad = 0.001;
    obs.fValueA = 160.5f;
    obs.fValue164 = -164.0f;
    SetDefFieldText(obs.szLabel1, "first");
    SetDefFieldText(obs.szLabel2, "second");
    SetDefFieldText(obs.szLabel3, "third label");
    obs.fValueB = 204.25f;

    const std::string path = ScratchFile("records.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&sys), sizeof sys);
        out.write(reinterpret_cast<const char*>(&obj), sizeof obj);
        out.write(reinterpret_cast<const char*>(&node), sizeof node);
        out.write(reinterpret_cast<const char*>(&obs), sizeof obs);
    }
    const hvl_test::reader_output read =
        hvl_test::RunPythonReader(HVL_TEST_DATA_DIR "/read_def_records.py", path);
    ASSERT_EQ(read.status, 0) << read.text;
    std::map<std::string, std::string> got;
    std::istringstream lines(read.text);
    for (std::string s; std::getline(lines, s);) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        const size_t eq = s.find('=');
        if (eq != std::string::npos)
            got[s.substr(0, eq)] = s.substr(eq + 1);
    }

    const std::map<std::string, std::string> expected = {
        {"sys.size", "776"},
        {"sys.version", "2"},
        {"sys.subversion", "1"},
        {"sys.ipv4", "10,1,2,3"},
        {"sys.baud", std::to_string(10 + (1 << 8) + (2 << 16) + (3 << 24))},
        {"sys.bytesize", "8"},
        {"sys.stopbits", "2"},
        {"sys.parity", "-1"},
        {"sys.port", "4001"},
        {"sys.type", "15"},
        {"sys.device", "150002"},
        {"sys.p36", "36"},
        {"sys.interval", "0.5"},
        {"sys.p44", "-2.25"},
        {"sys.p48", "48"},
        {"sys.p52", "52"},
        {"sys.eventchar", "13"},
        {"sys.p60", "60"},
        {"sys.id", "7"},
        {"sys.key1", "68"},
        {"sys.key2", "72"},
        {"sys.key3", "76"},
        {"sys.name", "Autopilot"},
        {"sys.path1", "/data/one"},
        {"sys.path2", "/data/two"},
        {"sys.extra", "680,684,688,-692"},
        {"sys.flags", "150"},

        {"obj.size", "384"},
        {"obj.version", "5"},
        {"obj.set6", "6"},
        {"obj.set7", "7"},
        {"obj.id", "250"},
        {"obj.name", "Streamer A"},
        {"obj.refnode", "48"},
        {"obj.params1", "100,101,102,103,104,105,106,107,108,109"},
        {"obj.params2", "200,201,202,203,204,205,206,207,208,209"},
        {"obj.params3", "300,301,302,303,304,305,306,307,308,309"},
        {"obj.tide", "400,401,402,403,404,405,406,407,408,409"},
        {"obj.squat", "-1"},
        {"obj.s216", "-1,220,-1"},
        {"obj.r228", "228"},
        {"obj.refvalue", "1.5"},
        {"obj.value", "-2.125"},
        {"obj.number", "3"},
        {"obj.s252", "-1"},
        {"obj.refstate", "256"},
        {"obj.s260", "5"},
        {"obj.s264", "264"},
        {"obj.bytes268", "P"},
        {"obj.type", "14"},
        {"obj.count", "312"},
        {"obj.env", "316"},
        {"obj.pressure", "1.5"},
        {"obj.envswitch", "324"},
        {"obj.env328", "1.0"},
        {"obj.s332", "332,336,340,344,348"},

        {"node.id", "11"},
        {"node.number", "4"},
        {"node.sat", "8"},
        {"node.name", "GPS antenna"},
        {"node.unitsset", "1"},
        {"node.unittype", "25"},
        {"node.kind", "2"},
        {"node.type", "4"},
        {"node.obj", "80"},
        {"node.s84", "-1"},
        {"node.x", "0.5"},
        {"node.y", "-1.25"},
        {"node.z", "12.75"},
        {"node.values", "1.0,2.0,-3.5"},

        {"obs.id", "21"},
        {"obs.link", "-4"},
        {"obs.sys", "8"},
        {"obs.name", "Heading"},
        {"obs.mark", "0"},
        {"obs.s74", "74"},
        {"obs.s75", "75"},
        {"obs.from", "76"},
        {"obs.to", "80"},
        {"obs.type", "11"},
        {"obs.unit", "88"},
        {"obs.s92", "92"},
        {"obs.assoc", "96"},
        {"obs.value", "104.5"},
        {"obs.ratioa", "112.25"},
        {"obs.ratiob", "1500.0"},
        {"obs.c1", "0.125"},
        {"obs.c2", "-0.0625"},
        {"obs.scale", "2.0"},
        {"obs.quad", "0.001"},
        {"obs.valuea", "160.5"},
        {"obs.v164", "-164.0"},
        {"obs.label1", "first"},
        {"obs.label2", "second"},
        {"obs.label3", "third label"},
        {"obs.valueb", "204.25"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(got[field], value) << field;
    EXPECT_EQ(got.size(), expected.size());
}
