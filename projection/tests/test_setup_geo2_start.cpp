// The geodetic set-up starts geo2 for the older classes and stops it again.
// The header pulls the whole test program's user and machine folders and
// its registry into a scratch folder: building a set-up reads them now.
#include "geo2/registry/tests/geo_data_tree.h"

#include "definitions/HdrList.h"
#include "geo2/registry/startup.h"
#include "projection/Coord.h"
#include "projection/DatumTrafo.h"
#include "projection/tests/projection_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

sDatumRecord StartDatum(int id, const char* name, double a, double rf)
{
    sDatumRecord d{};
    d.nId = id;
    std::strncpy(d.szDatumName, name, sizeof d.szDatumName - 1);
    std::strncpy(d.szEllipsoidName, name, 20);
    d.dSemiMajorAxis = a;
    d.dAxisUnitFactor = 1.0;
    d.dInverseFlattening = rf;
    return d;
}

// A survey datum on WGS 84 and a projection record of the type; type 0
// gives no projection.
void FillStartList(CHdrList& list, int projectionType)
{
    const sDatumRecord datum = StartDatum(1, "WGS 84", 6378137.0, 298.257223563);
    list.AddEntry(13, sizeof datum, &datum);
    std::vector<BYTE> p(80, 0);
    const int32_t type = projectionType;
    std::memcpy(p.data(), &type, sizeof type);
    list.AddEntry(16, 80, p.data());
    if (projectionType == 1) {
        std::vector<BYTE> tm(64, 0);
        const double easting = 500000.0, scale = 0.9996;
        std::memcpy(tm.data() + 48, &easting, sizeof easting);
        std::memcpy(tm.data() + 56, &scale, sizeof scale);
        list.AddEntry(17, 64, tm.data());
    }
}

class SetupStartsGeo2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        StopGeo2ForLegacy();
        Hvl::geo2::stop();
    }
    void TearDown() override
    {
        StopGeo2ForLegacy();
        Hvl::geo2::stop();
        CDatumTrafo::ClearDefaults();
    }
};

} // namespace

TEST_F(SetupStartsGeo2, BuildStartsAndTheDestructorStops)
{
    CHdrList list;
    FillStartList(list, 1);
    {
        CDatumTrafo trafo(&list, nullptr, -1, -1, 0);
        ASSERT_TRUE(trafo.IsBuilt());
        EXPECT_TRUE(Geo2StartedForLegacy());
        EXPECT_TRUE(Hvl::geo2::is_started());
    }
    EXPECT_FALSE(Geo2StartedForLegacy());
    EXPECT_FALSE(Hvl::geo2::is_started());
}

TEST_F(SetupStartsGeo2, AMissingProjectionStopsWhatTheBuildStarted)
{
    CHdrList list;
    FillStartList(list, 0);
    sGeodeticSetup record{};
    projection_test::CapturedWarnings silent;
    EXPECT_EQ(CDatumTrafo::BuildGeodeticSetup(&record, &list, nullptr, 0), 0);
    EXPECT_FALSE(Geo2StartedForLegacy());
    EXPECT_FALSE(Hvl::geo2::is_started());
    EXPECT_EQ(CCoord::GetDefaultDatum(), nullptr);
}

TEST_F(SetupStartsGeo2, ANullRecordStartsNothingAndResetStops)
{
    EXPECT_EQ(CDatumTrafo::BuildGeodeticSetup(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(Geo2StartedForLegacy());
    StartGeo2ForLegacy();
    ASSERT_TRUE(Geo2StartedForLegacy());
    sGeodeticSetup record{};
    EXPECT_EQ(CDatumTrafo::ResetGeodeticSetup(&record), 1);
    EXPECT_FALSE(Geo2StartedForLegacy());
    EXPECT_FALSE(Hvl::geo2::is_started());
}

TEST_F(SetupStartsGeo2, ASetupOfAnotherStarterIsNotStopped)
{
    Hvl::geo2::start();
    CHdrList list;
    FillStartList(list, 1);
    {
        CDatumTrafo trafo(&list, nullptr, -1, -1, 0);
        EXPECT_FALSE(Geo2StartedForLegacy());
    }
    EXPECT_TRUE(Hvl::geo2::is_started());
}
