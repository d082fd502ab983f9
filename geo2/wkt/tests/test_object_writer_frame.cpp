// The writer's frame: numbers, UNIT, AUTHORITY, METADATA, AREA and the
// parameter builders, each checked by its exact text.
#include "geo2/wkt/object_writer.h"

#include "geo2/objects/unit_of_measure.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace {

using Hvl::geo2::authority;
using Hvl::geo2::degree_area;
using Hvl::geo2::unit_of_measure;
using Hvl::geo2::wkt::object_writer;
using Hvl::geo2::wkt::wkt_object;
namespace deg = Hvl::unit;

// Bounds come in the order west, east, south, north, the order in which BBOX prints them: (-16.1,
// 40.18, 32.88, 84.17) becomes BBOX[-16.1,40.18,32.88,84.17]. Nothing is checked or swapped here,
// so a test can ask for bounds the wrong way round.
degree_area frame_area(const std::string& name, double west, double east, double south, double north)
{
    return degree_area(name, deg::degrees(west), deg::degrees(east), deg::degrees(south), deg::degrees(north));
}

// The TZ of the process for the test's lifetime.
class frame_time_zone {
public:
    explicit frame_time_zone(const char* zone)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the environment changes.
        if (const char* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        setenv("TZ", zone, 1);
        // tzset makes the C library read TZ again; without it a local time conversion may keep
        // using the former zone.
        tzset();
    }
    ~frame_time_zone()
    {
        // had_ tells a TZ that was unset from one set to an empty string, so an unset one is
        // removed again and not left behind as empty.
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(WriterFrame, UnitNodes)
{
    object_writer w;
    EXPECT_EQ(w.unit_to_text(unit_of_measure::meter()), "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]");
    // A unit of factor 1 without a name has no text at all, while the nameless 0.3048 is written
    // under a placeholder name, since its factor would otherwise be lost.
    EXPECT_EQ(w.unit_to_text(unit_of_measure(1.0, 1)), "");
    EXPECT_EQ(w.unit_to_text(unit_of_measure(0.3048, 1)), "UNIT[\"***UNKNOWN NAME***\",0.3048]");
    EXPECT_EQ(w.unit_to_text(unit_of_measure::degree()),
              "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9102\"]]");
    unit_of_measure metre = unit_of_measure::meter();
    metre.set_name("metre");
    EXPECT_EQ(w.unit_to_text(metre), "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]");
    // The node starts with a keyword so that the test can tell a refused write that empties its
    // node from one that leaves old content in it.
    wkt_object node;
    node.set_keyword("LEFTOVER");
    EXPECT_FALSE(w.write_unit(unit_of_measure(), node));
    EXPECT_TRUE(node.keyword().empty());
}

TEST(WriterFrame, AuthorityOnlyWithNameAndPositiveCode)
{
    struct Case {
        authority code;
        const char* text;
    };
    const Case cases[] = {
        {authority("EPSG", 4326), "AUTHORITY[\"EPSG\",\"4326\"]"},
        {authority("EPSG", 0), ""},
        {authority("EPSG", -1), ""},
        {authority("", 4326), ""},
    };
    object_writer w;
    for (const Case& c : cases)
        EXPECT_EQ(w.authority_to_text(c.code), c.text) << c.code.name() << c.code.code();
}

TEST(WriterFrame, NumbersUnderEachPolicy)
{
    object_writer w;
    // The second argument is the number of decimals, and trailing zeros are cut in plain notation.
    // 1e-10 at 4 decimals would read 0.0000, so it goes over to an exponent, where the 4 decimals
    // count in the mantissa and stay: 1.0000e-10. Under the balanced policy (-1) a value as small
    // as 2.0e-16 is written as 0.
    EXPECT_EQ(w.format_number(6378137.0, 4), "6378137");
    EXPECT_EQ(w.format_number(298.257223563, 10), "298.257223563");
    EXPECT_EQ(w.format_number(0.017453292519943295, 16), "0.0174532925199433");
    EXPECT_EQ(w.format_number(1e-10, 4), "1.0000e-10");
    EXPECT_EQ(w.format_number(1e-10, -1), "1.000000000000e-10"); // balanced: 9 + 3 extra
    const unit_of_measure metre = unit_of_measure::meter();
    EXPECT_EQ(Hvl::geo2::wkt::format_number(1e-10, Hvl::geo2::wkt::unit_based_precision(metre, 3)),
              "1.0000000e-10");
    EXPECT_EQ(w.format_number(2.0e-16, -1), "0");
    EXPECT_EQ(w.format_number(123.456000, -1), "123.456");
    EXPECT_EQ(w.format_text_number("298.257223563"), "298.257223563");
}

TEST(WriterFrame, ExtraDecimalsIgnoreNegativeAndReset)
{
    object_writer w;
    EXPECT_EQ(w.extra_decimals(), 3);
    w.set_extra_decimals(0);
    w.set_extra_decimals(-1);
    EXPECT_EQ(w.extra_decimals(), 0);
    // One third gets 12 decimals plus the extra ones: 12 + 0 here, and 12 + 3 = 15 once reset has
    // brought back the default.
    EXPECT_EQ(w.format_number(1.0 / 3.0, -1), "0.333333333333");
    EXPECT_TRUE(w.set_indented(true));
    w.reset();
    EXPECT_EQ(w.extra_decimals(), 3);
    EXPECT_FALSE(w.indented());
    EXPECT_EQ(w.format_number(1.0 / 3.0, -1), "0.333333333333333");
}

TEST(WriterFrame, AreaNodes)
{
    object_writer w;
    degree_area europe = frame_area("Europe", -16.1, 40.18, 32.88, 84.17);
    europe.set_authority(authority("EPSG", 1297));
    EXPECT_EQ(w.area_to_text(europe),
              "AREA[\"Europe\",BBOX[-16.1,40.18,32.88,84.17],AUTHORITY[\"EPSG\",\"1297\"]]");
    // An empty name is replaced by "Area", whereas bounds the wrong way round suppress the whole
    // node, as the next two checks show.
    EXPECT_EQ(w.area_to_text(frame_area("", 0, 1, 2, 3)), "AREA[\"Area\",BBOX[0,1,2,3]]");
    EXPECT_EQ(w.area_to_text(frame_area("east below west", 10, 5, 0, 1)), "");
    EXPECT_EQ(w.area_to_text(frame_area("north below south", 0, 1, 5, 2)), "");
}

TEST(WriterFrame, MetadataNodes)
{
    object_writer w;
    Hvl::geo2::wkt::metadata_info info;
    info.name = "ED50 / UTM zone 31N";
    info.timestamp = "2024-03-05T14:07:09";
    EXPECT_EQ(w.metadata_to_text(info), "METADATA[\"ED50 / UTM zone 31N\",PARAMETER[\"version\",2],"
                                        "PARAMETER[\"timestamp\",\"2024-03-05T14:07:09\"]]");
    info.source = "EPSG";
    info.code = 23031;
    info.t = 2010.5;
    info.area = frame_area("Europe", -16.1, 40.18, 32.88, 84.17);
    info.comment = "from the registry";
    // The factor of the year is written with 16 decimals, which brings out the double nearest to
    // 31556925.445 and so its trailing digits.
    EXPECT_EQ(w.metadata_to_text(info),
              "METADATA[\"ED50 / UTM zone 31N\",PARAMETER[\"version\",2],PARAMETER[\"source\",\"EPSG\"],"
              "PARAMETER[\"code\",23031],PARAMETER[\"timestamp\",\"2024-03-05T14:07:09\"],"
              "PARAMETER[\"t\",2010.5,UNIT[\"year\",31556925.4450000002980232,AUTHORITY[\"EPSG\",\"1029\"]]],"
              "AREA[\"Europe\",BBOX[-16.1,40.18,32.88,84.17]],PARAMETER[\"comment\",\"from the registry\"]]");
    info.area = frame_area("Europe", 40.18, -16.1, 32.88, 84.17); // east below west: no AREA
    EXPECT_EQ(w.metadata_to_text(info).find("AREA"), std::string::npos);
    info.version = 0.0;
    EXPECT_EQ(w.metadata_to_text(info), "");
}

TEST(WriterFrame, MetadataWithoutTimestampTakesTheLocalTime)
{
    // The expected texts are in UTC and local_time_text follows the zone of the process, so the
    // zone has to be fixed before the first call.
    frame_time_zone zone("UTC");
    EXPECT_EQ(Hvl::geo2::wkt::local_time_text(0), "1970-01-01T00:00:00");
    EXPECT_EQ(Hvl::geo2::wkt::local_time_text(1709647629), "2024-03-05T14:07:09");
    object_writer w;
    Hvl::geo2::wkt::metadata_info info;
    // The clock may tick while the text is made, so the stamp is accepted if it equals the second
    // read before or the one read after.
    const std::time_t before = std::time(nullptr);
    const std::string text = w.metadata_to_text(info);
    const std::time_t after = std::time(nullptr);
    const std::string head = "METADATA[\"\",PARAMETER[\"version\",2],PARAMETER[\"timestamp\",\"";
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string stamp = text.substr(head.size(), 19);
    EXPECT_TRUE(stamp == Hvl::geo2::wkt::local_time_text(before) || stamp == Hvl::geo2::wkt::local_time_text(after))
        << text;
    EXPECT_EQ(text.substr(head.size() + 19), "\"]]");
}

// Two to the power of 60 seconds is some 36 billion years, also more than the int year of std::tm
// can hold. The cast comes before the shift so that the shift is done in time_t, which has to be
// 64 bits wide here.
TEST(WriterFrame, LocalTimeFailureThrows)
{
    // A time far beyond what a four-digit year holds.
    EXPECT_THROW(Hvl::geo2::wkt::local_time_text(static_cast<std::time_t>(1) << 60), std::runtime_error);
}

TEST(WriterFrame, ParameterBuilders)
{
    object_writer w;
    wkt_object parent;
    // The add functions append to this node and leave its keyword and name alone, so the order of
    // the calls is the order of the children.
    parent.set_keyword("PARAM_MT");
    parent.add_text_value("m");
    const unit_of_measure metre = unit_of_measure::meter();
    const unit_of_measure arcsec = unit_of_measure::arcsecond();
    w.add_text_parameter(parent, "file", "a.gsb");
    w.add_number_parameter(parent, "dim", 3);
    w.add_unit_parameter(parent, "dx", -87.123456789, metre);   // 4 + 3 decimals for 0.1 mm
    w.add_rate_parameter(parent, "rate_dx", 0.12345678912, metre); // 3 more
    w.add_unit_parameter(parent, "ex", 1.123456789012345, arcsec);
    w.add_unit_only_parameter(parent, "u", metre);
    // A negative accuracy adds nothing, so the text holds one transformation_accuracy, that of the
    // next call.
    w.add_accuracy_parameter(parent, -1.0, metre);
    w.add_accuracy_parameter(parent, 1.0, metre);
    w.add_axis(parent, "Easting", "EAST");
    EXPECT_EQ(parent.to_wkt(false),
              "PARAM_MT[\"m\",PARAMETER[\"file\",\"a.gsb\"],PARAMETER[\"dim\",3],"
              "PARAMETER[\"dx\",-87.1234568,UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
              "PARAMETER[\"rate_dx\",0.1234567891,UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
              "PARAMETER[\"ex\",1.123456789,UNIT[\"arcsecond\",4.8481368110953598e-06,AUTHORITY[\"EPSG\",\"9104\"]]],"
              "PARAMETER[\"u\",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
              "PARAMETER[\"transformation_accuracy\",1,UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
              "AXIS[\"Easting\",EAST]]");
}

TEST(WriterFrame, ModeUnitParameterCarriesItsUnitInExtendedModeOnly)
{
    const unit_of_measure metre = unit_of_measure::meter();
    for (int32_t mode : {0, 1}) {
        object_writer w(mode);
        wkt_object parent;
        w.add_mode_unit_parameter(parent, "false_easting", 500000.0, metre);
        EXPECT_EQ(parent.to_wkt(false), mode == 1 ? "PARAMETER[\"false_easting\",500000,UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]"
                                                  : "PARAMETER[\"false_easting\",500000]");
    }
}

TEST(WriterFrame, IndentedTextForm)
{
    object_writer w;
    w.set_indented(true);
    const std::string text = w.unit_to_text(unit_of_measure::meter());
    EXPECT_NE(text.find('\n'), std::string::npos) << text;
    // Parsing the indented text and writing it flat gives the usual one-line form, so the two
    // layouts carry the same node.
    EXPECT_EQ(Hvl::geo2::wkt::wkt_object(text).to_wkt(false), "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]");
}

} // namespace
