// The model catalogue: built-in definitions, GEOIDMODELS.xml read forward
// and in order, the status rules, and user models written into the file.
#include "geoid/GeoidInfo.h"

#include "geoid/GeoidCodes.h"
#include "geoid/tests/geoid_model_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using geoid_test::CatalogueFile;

std::string CatalogueText()
{
    std::ifstream in(geoid_test::GeoidFolder() / "GEOIDMODELS.xml");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GeoidCatalogue, BuiltInAndDefaultDefinitions)
{
    const CGeoidInfo none(-5);
    EXPECT_EQ(none.m_nId, 0);
    EXPECT_EQ(none.m_nCount1, -999);
    EXPECT_EQ(none.m_nNodes, -999);

    struct Case {
        int id;
        const char* shortName;
        int calcOption;
        double stdDev;
    };
    const Case cases[] = {{0, "Horizontal Datum", 0, 0.0},
                          {1, "Manual Offset", 0, 0.1},
                          {900, "ZMT Vertical Offset Model", 32, 0.05},
                          {1000, "No Level Correction", 0, 0.0},
                          {1900, "ZMT Vertical Offset Model", 32, 0.05}};
    for (const Case& c : cases) {
        const CGeoidInfo info(c.id);
        EXPECT_TRUE(info.HasId(c.id));
        EXPECT_STREQ(info.m_strShortName, c.shortName);
        EXPECT_EQ(info.m_nCalcOption, c.calcOption);
        EXPECT_EQ(info.m_dStDev, c.stdDev);
        EXPECT_EQ(info.m_nStatus, 0);
    }
    EXPECT_EQ(CGeoidInfo(900).m_nFileType, 0x8000);
    EXPECT_FALSE(CGeoidInfo(777).HasId(777));
}

TEST(GeoidCatalogue, NodeCountsFromTheExtent)
{
    CGeoidInfo info;
    info.m_Extent = {-10.0, 10.0, 0.5, 0.0, 20.0, 0.25};
    info.UpdateNodeCounts();
    EXPECT_EQ(info.m_nCount1, 41);
    EXPECT_EQ(info.m_nCount2, 81);
    EXPECT_EQ(info.m_nNodes, 3321);
    // Copies recompute the counts instead of taking them.
    CGeoidInfo copy;
    info.m_nNodes = 5;
    copy = info;
    EXPECT_EQ(copy.m_nNodes, 3321);
}

TEST_F(CatalogueFile, ReadsForwardInOrderWithTheStatusRules)
{
    geoid_test::InstallEgm96();
    struct Case {
        const char* legend;
        int id;
        bool found;
        int status;
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        {"a disabled geoid model is not found", 5, false, 0, "Datum Ellipsoid", "Horizontal Datum"},
        {"an invalid geoid model is not found", 50, false, 0, "Datum Ellipsoid", "Horizontal Datum"},
        {"enabled", 6, true, 1, "Manual offset geoid", "Manual"},
        {"a value out of order keeps its default", 7, true, 1, "Short name before its name", "Horizontal Datum"},
        {"entities are decoded", 20, true, 0, "EGM96 & 15' grid <PROJ>", "EGM96"},
        {"a disabled level model is found", 1005, true, 2, "Disabled level", "Horizontal Datum"},
        {"an id in no element", 60, false, 0, "Datum Ellipsoid", "Horizontal Datum"},
        {"a geoid id among the level models", 1030, false, 0, "Datum Ellipsoid", "Horizontal Datum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const CGeoidInfo info(c.id);
        EXPECT_EQ(info.HasId(c.id) != FALSE, c.found);
        EXPECT_EQ(info.m_nStatus, c.status);
        EXPECT_STREQ(info.m_strGeoidName, c.name);
        EXPECT_STREQ(info.m_strShortName, c.shortName);
    }
    EXPECT_EQ(CGeoidInfo(7).m_dStDev, 0.25);
    EXPECT_EQ(CGeoidInfo(1005).m_dOffset, -1.25);
}

TEST_F(CatalogueFile, ModelFileResolvedAndHeaderRead)
{
    GEOID_REQUIRE_EGM96();
    const auto egm = geoid_test::InstallEgm96();
    const CGeoidInfo info(20);
    // "C:\Geoid\egm96_15.gtx" is looked for by its name in the data folders.
    EXPECT_EQ(info.m_strGeoidFile.str(), egm.string());
    EXPECT_EQ(info.m_nCalcOption, 10);
    EXPECT_EQ(info.m_nFileOption, 28);
    EXPECT_EQ(info.m_nFileType, 0x8000);
    EXPECT_EQ(info.m_nFileDatum, -2);
    EXPECT_EQ(info.m_nDataField, 3);
    EXPECT_EQ(info.m_dStDev, 0.5);
    EXPECT_EQ(info.m_nByteOrder, -1);
    EXPECT_EQ(info.m_nStorageOrder, 1);
    EXPECT_EQ(info.m_Extent.min1, -90.0);
    EXPECT_EQ(info.m_Extent.max1, 90.0);
    EXPECT_EQ(info.m_Extent.min2, -180.0);
    EXPECT_EQ(info.m_Extent.max2, 179.75);
    EXPECT_EQ(info.m_nCount1, 721);
    EXPECT_EQ(info.m_nCount2, 1440);
    EXPECT_EQ(info.m_nNodes, 721 * 1440);
    EXPECT_EQ(info.m_dMask, -88.8888);
}

TEST_F(CatalogueFile, NoCatalogueOrAnotherSourceFindsOnlyBuiltIns)
{
    geoid_test::Remove(geoid_test::GeoidFolder() / "GEOIDMODELS.xml");
    EXPECT_FALSE(CGeoidInfo(6).HasId(6));
    geoid_test::InstallCatalogue();
    SetGeoidCatalogueSource(1); // the predefined store carries no manual model
    EXPECT_FALSE(CGeoidInfo(6).HasId(6));
    EXPECT_TRUE(CGeoidInfo(1).HasId(1));
    SetGeoidCatalogueSource(0);
    EXPECT_TRUE(CGeoidInfo(6).HasId(6));
    // A text that is not well-formed XML is no catalogue.
    std::ofstream(geoid_test::GeoidFolder() / "GEOIDMODELS.xml") << "<GEOIDMODELS><GeoidModel id=\"6\">";
    EXPECT_FALSE(CGeoidInfo(6).HasId(6));
}

TEST_F(CatalogueFile, ExternalEntitiesAreNeverFetched)
{
    const auto secret = geoid_test::GeoidFolder() / "secret.txt";
    std::ofstream(secret) << "leaked";
    std::ofstream(geoid_test::GeoidFolder() / "GEOIDMODELS.xml")
        << "<?xml version=\"1.0\"?><!DOCTYPE GEOIDMODELS [<!ENTITY x SYSTEM \"file://" << secret.string()
        << "\">]><GEOIDMODELS><GeoidModel id=\"6\" status=\"enabled\"><GeoidName>&x;</GeoidName>"
           "</GeoidModel></GEOIDMODELS>";
    const CGeoidInfo info(6);
    EXPECT_EQ(info.m_strGeoidName.str().find("leaked"), std::string::npos);
    geoid_test::Remove(secret);
}

CGeoidInfo UserModel(int id)
{
    CGeoidInfo info;
    info.m_nId = id;
    info.m_nStatus = 1;
    info.m_strGeoidName = "User \"quoted\" & <odd>";
    info.m_strDatumName = "Chart datum";
    info.m_strShortName = "User";
    info.m_nCalcOption = 11;
    info.m_strGeoidFile = "user.gtx";
    info.m_nFileOption = 28;
    info.m_nFileUnit = 0;
    info.m_nFileType = 0x8000;
    info.m_nFileDatum = -3;
    info.m_strGeoidData = "source.txt";
    info.m_nDataOption = 14;
    info.m_nDataField = 4;
    info.m_nDataUnit = 1;
    info.m_nDataType = 0x4000;
    info.m_nDataDatum = -2;
    info.m_strDownload = "https://example.org/a?b&c";
    info.m_strProperty = "p";
    info.m_strReference = "r";
    info.m_dMask = -9999.0001;
    info.m_dFactor = 0.0001;
    info.m_dOffset = -0.0125;
    info.m_dStDev = 0.0375;
    return info;
}

TEST_F(CatalogueFile, UserModelWrittenInFrontOfItsMarkerReadsBackEqual)
{
    for (const int id : {150, 1150}) {
        SCOPED_TRACE(id);
        const CGeoidInfo written = UserModel(id);
        ASSERT_TRUE(CGeoidInfo(written).WriteToCatalogueFile());
        const std::string text = CatalogueText();
        const size_t model = text.find(std::string("id=\"") + std::to_string(id) + "\"");
        const size_t marker = text.find(id < 999 ? "<!-- GEOID_LINES = 900" : "<!-- LEVEL_LINES = 1900");
        ASSERT_NE(model, std::string::npos);
        EXPECT_LT(model, marker);
        const CGeoidInfo read(id);
        ASSERT_TRUE(read.HasId(id));
        EXPECT_EQ(read.m_nStatus, 1);
        EXPECT_STREQ(read.m_strGeoidName, written.m_strGeoidName);
        EXPECT_STREQ(read.m_strDatumName, written.m_strDatumName);
        EXPECT_STREQ(read.m_strShortName, written.m_strShortName);
        EXPECT_EQ(read.m_nCalcOption, written.m_nCalcOption);
        EXPECT_EQ(read.m_nFileOption, written.m_nFileOption);
        EXPECT_EQ(read.m_nFileUnit, written.m_nFileUnit);
        EXPECT_EQ(read.m_nFileType, written.m_nFileType);
        EXPECT_EQ(read.m_nFileDatum, written.m_nFileDatum);
        EXPECT_STREQ(read.m_strGeoidFile, written.m_strGeoidFile);
        EXPECT_STREQ(read.m_strGeoidData, written.m_strGeoidData);
        EXPECT_EQ(read.m_nDataOption, written.m_nDataOption);
        EXPECT_EQ(read.m_nDataField, written.m_nDataField);
        EXPECT_EQ(read.m_nDataUnit, written.m_nDataUnit);
        EXPECT_EQ(read.m_nDataType, written.m_nDataType);
        EXPECT_EQ(read.m_nDataDatum, written.m_nDataDatum);
        EXPECT_STREQ(read.m_strDownload, written.m_strDownload);
        EXPECT_STREQ(read.m_strProperty, written.m_strProperty);
        EXPECT_STREQ(read.m_strReference, written.m_strReference);
        EXPECT_EQ(read.m_dMask, written.m_dMask);
        EXPECT_EQ(read.m_dFactor, written.m_dFactor);
        EXPECT_EQ(read.m_dOffset, written.m_dOffset);
        EXPECT_EQ(read.m_dStDev, written.m_dStDev);
    }
    // Models written before stay readable.
    EXPECT_TRUE(CGeoidInfo(20).HasId(20));
}

TEST_F(CatalogueFile, InsertionNeedsAUserIdAndItsMarker)
{
    CString text = "<GEOIDMODELS>\n\t<!-- LEVEL_LINES = 1900 -->\n</GEOIDMODELS>";
    const CString before = text;
    EXPECT_FALSE(UserModel(250).InsertIntoCatalogueText(text));
    EXPECT_FALSE(UserModel(150).InsertIntoCatalogueText(text));
    EXPECT_STREQ(text, before);
    EXPECT_TRUE(UserModel(1150).InsertIntoCatalogueText(text));
    EXPECT_EQ(text.Find("<!-- User created model"), before.Find("<!-- LEVEL"));
    EXPECT_NE(text.Find("\t</LevelModel>\n\t<!-- LEVEL_LINES"), -1);

    // A catalogue without the marker is left as it is, and the write fails.
    std::ofstream(geoid_test::GeoidFolder() / "GEOIDMODELS.xml") << "<GEOIDMODELS></GEOIDMODELS>\n";
    EXPECT_FALSE(UserModel(150).WriteToCatalogueFile());
    EXPECT_EQ(CatalogueText(), "<GEOIDMODELS></GEOIDMODELS>\n");
}

TEST_F(CatalogueFile, UsableNeedsTheModelFile)
{
    CGeoidInfo info = UserModel(120);
    info.m_strGeoidFile = (geoid_test::GeoidFolder() / "missing.gtx").c_str();
    EXPECT_FALSE(info.IsUsable());
    EXPECT_EQ(info.m_nStatus, 3);
    info.m_nStatus = 1;
    info.m_strGeoidFile = geoid_test::InstallGeoidFile("small_le.gtx").c_str();
    EXPECT_TRUE(info.IsUsable());
    info.m_nId = 999;
    EXPECT_FALSE(info.IsUsable());
}

} // namespace
