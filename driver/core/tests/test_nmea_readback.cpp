// The navigation log's GGA and HDT read back by the NMEA sentence library:
// each value the driver printed comes back from the library's parse.
#include "corelink/NodeResult.h"
#include "driver/core/AutopilotMessages.h"
#include "nmea/PositionSentences.h"
#include "nmea/ValueSentences.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// One row is both the input of the record and the source of the expected values: the test prints
// it, parses the text and compares the result with the same row.
struct ReadbackFix {
    const char* legend;
    double latitude, longitude, altitude, separation;
    int32_t quality, satellites;
    float course, convergence, heading;
};

// The time is the same for all rows; only the position, quality, count and angles come from the
// row. Latitude 1.0 and longitude 2.0 would fail the position checks if the printer took the wrong
// pair.
sNodeResult ReadbackRecord(const ReadbackFix& f)
{
    sNodeResult r;
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 58;
    t.wMilliseconds = 125;
    r.SetField(NodeResultField::Time, t);
    r.SetField(NodeResultField::GpsQuality, f.quality);
    r.SetField(NodeResultField::Satellites, f.satellites);
    r.SetField(NodeResultField::GgaLatitude, f.latitude);
    r.SetField(NodeResultField::GgaLongitude, f.longitude);
    r.SetField(NodeResultField::Latitude, 1.0); // the second pair is not GGA's
    r.SetField(NodeResultField::Longitude, 2.0);
    r.SetField(NodeResultField::Altitude, f.altitude);
    r.SetField(NodeResultField::Separation, f.separation);
    r.SetField(NodeResultField::Hdop, 1.5f);
    r.SetField(NodeResultField::Course, f.course);
    r.SetField(NodeResultField::Convergence, f.convergence);
    r.SetField(NodeResultField::Heading, f.heading);
    return r;
}

TEST(NmeaReadback, NavigationLogGgaAndHdt)
{
    const ReadbackFix fixes[] = {
        {"north-east, heading from the course", 51.5, 3.25, 45.5, 47.0, 2, 9, 359.5f, 1.0f, -1.0f},
        {"south-west, own heading", -33.856812345, -151.215298765, -12.3456, 20.0, 4, 14, 10.0f, 0.0f,
         123.45f},
        {"near zero, a heading below zero in one turn", -0.00000001, 0.5, 0.0004, 0.0, 1, 3, 0.5f, -1.3f, -1.0f},
    };
    CGGA gga(1);
    CHDT hdt(8192);
    // HDT is added before GGA although GGA comes first in the text, so FindSentence has to pick by
    // the sentence and not by the order of the array.
    CArray<CNMEA*, CNMEA*> kinds;
    kinds.Add(&hdt);
    kinds.Add(&gga);
    for (const ReadbackFix& f : fixes) {
        SCOPED_TRACE(f.legend);
        const CString block = FormatExtraSentenceBlock(ReadbackRecord(f));
        SYSTEMTIME time{};
        sNmeaPosition position{};
        sNmeaValue value{};
        sNmeaData data;
        InitNmeaData(&data);
        // The pointers are set after InitNmeaData, so nothing it writes can undo them. The parse
        // results then land in these locals.
        data.pTime = &time;
        data.pPosition = &position;
        data.pValue = &value;

        CString text = block;
        ASSERT_EQ(CNMEA::FindSentence(kinds, text), &gga);
        ASSERT_TRUE(gga.Parse(text, &data)) << block.GetString();
        EXPECT_NEAR(position.dLatitude, f.latitude, 1e-7); // six decimals of single-precision minutes
        EXPECT_NEAR(position.dLongitude, f.longitude, 1e-7);
        // The library hands the quality back negated: a printed 2 is read as -2.
        EXPECT_EQ(position.nQuality, -f.quality);
        EXPECT_EQ(data.nCode, f.satellites);
        EXPECT_EQ(position.nSatelliteCount, f.satellites);
        // Exact equality holds because the altitude is printed with three decimals: -12.3456 comes
        // back as -12.346 and 0.0004 as 0.
        EXPECT_EQ(position.dHeight, std::round(f.altitude * 1000.0) / 1000.0) << "altitude as printed";
        // The printed separation is the record's separation less its altitude, 47.0 - 45.5 = 1.5
        // in the first row. The tolerance is half a unit of the third decimal.
        EXPECT_NEAR(data.dAmount, f.separation - f.altitude, 0.0005) << "separation as printed";
        EXPECT_EQ(position.fDilution, 1.5f);
        EXPECT_EQ(time.wHour, 23);
        EXPECT_EQ(time.wSecond, 58);
        EXPECT_EQ(time.wMilliseconds, 120) << "hundredths as printed: 58.125 prints 58.12";

        // Cuts off the GGA sentence with its CR LF, which leaves HDT at the start of the text.
        text = text.Mid(text.Find("\r\n") + 2);
        ASSERT_EQ(CNMEA::FindSentence(kinds, text), &hdt);
        ASSERT_TRUE(hdt.Parse(text, &data)) << block.GetString();
        // A heading of -1 means none, and course plus convergence takes its place: 359.5 + 1.0 =
        // 360.5 becomes 0.5, and 0.5 - 1.3 = -0.8 becomes 359.2 after the turn is added.
        const double heading = f.heading > -1.0f ? f.heading : static_cast<double>(f.course + f.convergence);
        const double turn = std::fmod(heading, 360.0);
        // HDT carries one decimal, so half a unit of it is allowed, plus a little for the binary
        // fractions.
        EXPECT_NEAR(value.dValue, turn < 0.0 ? turn + 360.0 : turn, 0.05 + 1e-9);
        EXPECT_GE(value.dValue, 0.0);
        EXPECT_LT(value.dValue, 360.0);
    }
}

} // namespace
