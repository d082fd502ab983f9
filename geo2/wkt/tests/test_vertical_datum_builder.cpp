// VERT_CS nodes into vertical datums: minimal valid texts, PROJ's own, and
// one node broken per case.
#include "geo2/grids/vertical_datum.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;

struct vertical_case {
    const char* legend;
    const char* text;
    bool ok;
    const char* name;
    const char* datum_name;
    int32_t datum_code;
    const char* unit_name;
    double unit_factor;
    int32_t code;
    const char* message;
};

TEST(WktVerticalDatumBuilder, VertCsCases)
{
    const vertical_case cases[] = {
        // projinfo EPSG:5709 -o WKT1_GDAL --single-line -q (PROJ 9.1.1)
        {"PROJ's NAP height",
         R"(VERT_CS["NAP height",VERT_DATUM["Normaal Amsterdams Peil",2005,AUTHORITY["EPSG","5109"]],)"
         R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5709"]])",
         true, "NAP height", "Normaal Amsterdams Peil", 5109, "meter", 1.0, 5709, ""},
        // projinfo EPSG:6360 -o WKT1_GDAL --single-line -q (PROJ 9.1.1)
        {"PROJ's NAVD88 height in US survey feet",
         R"wkt(VERT_CS["NAVD88 height (ftUS)",VERT_DATUM["North American Vertical Datum 1988",2005,)wkt"
         R"(AUTHORITY["EPSG","5103"]],UNIT["US survey foot",0.304800609601219,AUTHORITY["EPSG","9003"]],)"
         R"(AXIS["Gravity-related height",UP],AUTHORITY["EPSG","6360"]])",
         true, "NAVD88 height (ftUS)", "North American Vertical Datum 1988", 5103, "US survey foot",
         0.304800609601219, 6360, ""},
        {"minimal: a name only", R"(VERT_CS["h"])", true, "h", "", -1, "meter", 1.0, -1, ""},
        {"a datum without type or authority", R"(VERT_CS["h",VERT_DATUM["d"]])", true, "h", "d", -1, "meter",
         1.0, -1, ""},
        {"a unit of another name and factor", R"(VERT_CS["h",UNIT["chain",20.1168]])", true, "h", "", -1,
         "chain", 20.1168, -1, ""},
        {"VERT_CS without values", R"(VERT_CS[VERT_DATUM["d",2005]])", false, "", "", -1, "meter", 1.0, -1,
         "Not enough parameters in vertical_cs parameter list. "},
        // The name read before the failure stays; the caller discards the datum.
        {"VERT_DATUM without values", R"(VERT_CS["h",VERT_DATUM[AUTHORITY["EPSG","5109"]],AUTHORITY["EPSG","1"]])",
         false, "h", "", -1, "meter", 1.0, -1, "Not enough parameters in vertical datum parameter list. "},
        {"not a VERT_CS", R"(VERT_DATUM["d",2005])", false, "", "", -1, "meter", 1.0, -1,
         "Not of type vertical_cs"},
        {"a bare collection is not unwrapped", R"([VERT_CS["h"]])", false, "", "", -1, "meter", 1.0, -1,
         "Not of type vertical_cs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        vertical_datum datum;
        wkt_object node;
        if (std::string(c.text).front() == '[')
            ASSERT_TRUE(node.parse(c.text));
        else
            node = node_of(c.text);
        EXPECT_EQ(builder.build_vertical_datum(node, datum), c.ok);
        EXPECT_EQ(builder.message_text(), c.message);
        EXPECT_EQ(datum.name(), c.name);
        EXPECT_EQ(datum.reference().name(), c.datum_name);
        EXPECT_EQ(datum.reference().authority_code(), c.datum_code);
        if (c.datum_code > 0) {
            EXPECT_EQ(datum.reference().authority_name(), "EPSG");
        }
        EXPECT_EQ(datum.unit().name(), c.unit_name);
        EXPECT_EQ(datum.unit().factor(), c.unit_factor);
        EXPECT_EQ(datum.authority_code(), c.code);
    }
}

} // namespace
