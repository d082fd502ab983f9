// The readers of geoid and shift model descriptions: "minimal valid, then
// break one node" tables over small TRANSFORM texts.
#include "geo2/wkt/model_info.h"

#include "foundation/hex.h"

#include <gtest/gtest.h>

#include <string>

using Hvl::geo2::wkt::geoid_model_info;
using Hvl::geo2::wkt::shift_model_info;

namespace {

const std::string reader_geogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]]],)"
    R"(AUTHORITY["EPSG","4326"]])";
const std::string reader_vert_cs = R"(VERT_CS["EGM2008 height",VERT_DATUM["EGM2008 geoid",2005],AUTHORITY["EPSG","3855"]])";

// The extra text lands between two children, so a caller must end it with a comma of its own; the
// empty default leaves the list well formed.
std::string reader_param_mt(const std::string& extra = std::string())
{
    return R"~(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","EGM08 (World)"],)~"
           R"(PARAMETER["geoid_model_file","egm2008.gtx"],PARAMETER["file_format","GTX"],)"
           R"(PARAMETER["file_type","binary"],PARAMETER["file_unit",UNIT["degree",0.0174532925199433]],)"
           R"(PARAMETER["interpolation_method","bilinear"],PARAMETER["data_mask",-88.5],)"
           R"(PARAMETER["transformation_accuracy",0.5,UNIT["meter",1]],)" +
           extra + R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","9661"]])";
}

// Only the HVL identifier varies; the EPSG code 3858 is fixed. The children come without a
// trailing comma, because the text that follows them starts with one.
std::string reader_transform(const std::string& children, const std::string& id = "502")
{
    return R"~(TRANSFORM["EGM08 height (2019)",)~" + children + R"(,AUTHORITY["EPSG","3858"],AUTHORITY["HVL",")" +
           id + R"("]])";
}

// The valid baseline: one PARAM_MT, one horizontal system and one vertical system. The refusal
// test below first loads this text, then parses a broken variant into the same record.
const std::string reader_geoid_text = reader_transform(reader_param_mt() + "," + reader_geogcs + "," + reader_vert_cs);

} // namespace

TEST(GeoidModelReader, ReadsEveryField)
{
    const geoid_model_info g(reader_geoid_text);
    EXPECT_EQ(g.transform_name, "EGM08 height (2019)");
    EXPECT_EQ(g.name, "EGM08 (World)");
    // The area is the part in parentheses of the model name "EGM08 (World)", while name keeps the
    // full text.
    EXPECT_EQ(g.area_name, "World");
    // Built as area, model name, transform name, with the parenthesised parts removed: "EGM08
    // (World)" gives "World" and "EGM08", and "EGM08 height (2019)" gives "EGM08 height".
    EXPECT_EQ(g.description, "World - EGM08 - EGM08 height");
    EXPECT_EQ(g.model_file, "egm2008.gtx");
    EXPECT_EQ(g.id, Hvl::uint128(502));
    EXPECT_TRUE(g.id_is_number);
    EXPECT_FALSE(g.is_concatenated);
    // Each code comes from the AUTHORITY of its own node: 3858 belongs to the TRANSFORM, 9661 to
    // the PARAM_MT. A reader that took the first AUTHORITY found anywhere below the root would mix
    // them up.
    EXPECT_EQ(g.transform_code, 3858);
    EXPECT_EQ(g.method_code, 9661);
    EXPECT_EQ(g.method_name, "Geoid_Height_Model");
    EXPECT_EQ(g.vertical_crs_code, 3855);
    EXPECT_EQ(g.vertical_crs_name, "EGM2008 height");
    EXPECT_EQ(g.geographic_crs_code, 4326);
    EXPECT_EQ(g.horizontal_crs_code, 4326);
    EXPECT_EQ(g.geographic_crs_name, "WGS 84");
    EXPECT_EQ(g.file_format, "GTX");
    EXPECT_EQ(g.file_type, "binary");
    EXPECT_EQ(g.interpolation_method, "bilinear");
    // Two units live in the same PARAM_MT: the one wrapped in the "file_unit" parameter goes to
    // file_unit, and the bare UNIT child goes to model_unit.
    EXPECT_EQ(g.file_unit.name(), "degree");
    EXPECT_DOUBLE_EQ(g.file_unit.factor(), 0.0174532925199433);
    EXPECT_EQ(g.model_unit.name(), "meter");
    ASSERT_TRUE(g.data_mask.has_value());
    EXPECT_EQ(*g.data_mask, -88.5);
    ASSERT_TRUE(g.transformation_accuracy.has_value());
    EXPECT_EQ(*g.transformation_accuracy, 0.5);
    // The text has no reference_year parameter, so the year follows the digits of egm2008.gtx.
    // Neither the 2019 in the transform name nor the 2005 in the VERT_DATUM is taken.
    EXPECT_EQ(g.reference_year, 2008);
    // One GEOGCS is the horizontal, geographic and source system at once.
    ASSERT_NE(g.geographic_crs_node, nullptr);
    EXPECT_EQ(g.horizontal_crs_node, g.geographic_crs_node);
    EXPECT_EQ(g.source_crs_node, g.geographic_crs_node);
    EXPECT_EQ(g.vertical_crs_node->name(), "EGM2008 height");
    EXPECT_EQ(g.param_mt_node->name(), "Geoid_Height_Model");
    const auto e = g.ellipsoid();
    EXPECT_EQ(e.name(), "WGS 84");
    EXPECT_EQ(e.semi_major_axis(), 6378137.0);
}

TEST(GeoidModelReader, TwoVerticalSystems)
{
    // With two VERT_CS nodes the order decides: the first becomes the source system and the second
    // the vertical system of the model. The GEOGCS then serves as the geographic system but no
    // longer as the source.
    const geoid_model_info g(reader_transform(reader_param_mt() + "," + reader_geogcs + "," +
                                              R"(VERT_CS["MSL height",VERT_DATUM["MSL",2005]],)" + reader_vert_cs));
    ASSERT_NE(g.source_crs_node, nullptr);
    EXPECT_EQ(g.source_crs_node->name(), "MSL height");
    EXPECT_EQ(g.vertical_crs_node->name(), "EGM2008 height");
    EXPECT_EQ(g.geographic_crs_node->name(), "WGS 84");
}

TEST(GeoidModelReader, RefusedDescriptionsClearTheRecord)
{
    // Each row breaks one requirement. The two id rows keep all the nodes and spoil only the HVL
    // text, so they show that a bad identifier alone is enough for a refusal.
    const struct {
        const char* legend;
        std::string text;
    } cases[] = {
        {"no TRANSFORM", reader_param_mt()},
        {"no PARAM_MT", reader_transform(reader_geogcs + "," + reader_vert_cs)},
        {"no VERT_CS", reader_transform(reader_param_mt() + "," + reader_geogcs)},
        {"two VERT_CS and no horizontal system",
         reader_transform(reader_param_mt() + R"(,VERT_CS["MSL height",VERT_DATUM["MSL",2005]],)" + reader_vert_cs)},
        {"a short id text that is not decimal", reader_transform(reader_param_mt() + "," + reader_geogcs + "," +
                                                                 reader_vert_cs, "12ab")},
        {"an empty id text", reader_transform(reader_param_mt() + "," + reader_geogcs + "," + reader_vert_cs, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Starting from a filled record makes the checks meaningful: after a refused parse the old
        // values must be gone, not merely left unset. That includes definition_file, which the
        // test sets by hand before the call.
        geoid_model_info g(reader_geoid_text);
        g.definition_file = "/models/a.wkt";
        EXPECT_FALSE(g.parse(c.text));
        EXPECT_TRUE(g.name.empty());
        EXPECT_TRUE(g.transform_name.empty());
        EXPECT_TRUE(g.definition_file.empty());
        EXPECT_EQ(g.id, Hvl::uint128(0, 0));
        EXPECT_EQ(g.transform_code, 0);
        EXPECT_EQ(g.param_mt_node, nullptr);
        EXPECT_EQ(g.vertical_crs_node, nullptr);
    }
}

TEST(GeoidModelReader, ConcatenatedModelAndDescriptionWithoutModelName)
{
    // The concatenation holds the geoid model first and a constant offset second. The method name
    // stays that of the geoid step, while the offset is appended to the description with its
    // underscore turned into a space.
    const geoid_model_info concatenated(reader_transform(
        R"(CONCAT_MT[)" + reader_param_mt() + R"(,PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1.5]]],)" +
        reader_geogcs + "," + reader_vert_cs));
    EXPECT_TRUE(concatenated.is_concatenated);
    EXPECT_EQ(concatenated.description, "World - EGM08 - EGM08 height + Vertical Offset");
    EXPECT_EQ(concatenated.method_name, "Geoid_Height_Model");

    // Without a geoid_model_name the file name stands in as the name and no area can be derived.
    // The description then joins the transform, vertical and geographic names, and here the
    // transform name keeps its "(2019)".
    const geoid_model_info unnamed(reader_transform(
        R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","nzgeoid2016.gtx"]],)" + reader_geogcs + "," +
        reader_vert_cs));
    EXPECT_EQ(unnamed.name, "nzgeoid2016.gtx");
    EXPECT_TRUE(unnamed.area_name.empty());
    EXPECT_EQ(unnamed.description, "EGM08 height (2019) - EGM2008 height - WGS 84");
    EXPECT_EQ(unnamed.reference_year, 2016);
    EXPECT_FALSE(unnamed.data_mask.has_value());
    EXPECT_FALSE(unnamed.transformation_accuracy.has_value());
}

TEST(GeoidModelReader, Identifiers)
{
    const std::string body = reader_param_mt() + "," + reader_geogcs + "," + reader_vert_cs;
    const geoid_model_info decimal(reader_transform(body, "900"));
    EXPECT_EQ(decimal.id, Hvl::uint128(900));
    EXPECT_TRUE(decimal.id_is_number);
    // A negative decimal is stored as its 64-bit two's complement: -2 becomes ~1, or
    // 0xFFFFFFFFFFFFFFFE, in one word. The other word stays 0, so the sign is not extended to 128
    // bits.
    const geoid_model_info negative(reader_transform(body, "-2"));
    EXPECT_EQ(negative.id, Hvl::uint128(~uint64_t(1), 0));
    // Nine characters are read as hexadecimal even though all of them are decimal digits: 0x384 =
    // 3*256 + 8*16 + 4 = 900. The value equals the decimal case above, so only id_is_number tells
    // the two forms apart.
    const geoid_model_info hex(reader_transform(body, "000000384"));
    EXPECT_EQ(hex.id, Hvl::uint128(900));
    EXPECT_FALSE(hex.id_is_number);
    // Thirty-two digits fill both 64-bit words, sixteen each, and upper and lower case give the
    // same value.
    const geoid_model_info wide(reader_transform(body, "0123456789abcdef0123456789ABCDEF"));
    EXPECT_EQ(wide.id, Hvl::uint128(0x0123456789abcdefull, 0x0123456789abcdefull));
    // Nine characters again select the hexadecimal reading, where a bad character throws out of
    // the constructor. A short bad text such as "12ab" instead makes parse return false.
    try {
        geoid_model_info refused(reader_transform(body, "00000000x"));
        FAIL() << "a long id with a non-hex character reads";
    } catch (const Hvl::hex_error& e) {
        EXPECT_STREQ(e.what(), "illegal character in hex conversion");
    }
    // Without AUTHORITY["HVL",...] the first "hvl_id" parameter names it.
    const geoid_model_info fallback(
        R"(TRANSFORM["x",)" + reader_param_mt(R"(PARAMETER["hvl_id","77"],)") + "," + reader_geogcs + "," +
        reader_vert_cs + "]");
    // The text is read as decimal, since 0x77 would be 119. The flag stays false all the same, so
    // it does not simply mean that the text was a decimal number.
    EXPECT_EQ(fallback.id, Hvl::uint128(77));
    EXPECT_FALSE(fallback.id_is_number);
}

TEST(GeoidModelReader, ReferenceYears)
{
    // Four digits are taken as the year. Of the two-digit endings, 00, 12 and 15 fall in the 2000s
    // but 20 and 96 in the 1900s, so "model_20" means 1920. With several numbers the last one
    // counts, as in egm96_15, and a reference_year parameter overrides the file name. No digits at
    // all gives -1.
    const struct {
        const char* file;
        const char* extra;
        int32_t year;
    } cases[] = {
        {"egm96.gtx", "", 1996},
        {"geoid12b.bin", "", 2012},
        {"geoid.gtx", "", -1},
        {"model_2020.gtx", "", 2020},
        {"model_20.gtx", "", 1920},
        {"model_00.gtx", "", 2000},
        {"egm96_15.gtx", "", 2015},
        {"egm96_15.gtx", R"(PARAMETER["reference_year",1996],)", 1996},
        {"geoid.gtx", R"(PARAMETER["reference_year",1996],)", 1996},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The description has no geoid_model_name, so the file name and the optional parameter are
        // the only inputs that change from row to row.
        const geoid_model_info g(reader_transform(
            std::string(R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file",")") + c.file + "\"]," +
                c.extra + R"(UNIT["meter",1]],)" + reader_geogcs + "," + reader_vert_cs));
        EXPECT_EQ(g.reference_year, c.year);
    }
}

TEST(GeoidModelReader, CopiesPointIntoTheirOwnTree)
{
    auto original = std::make_unique<geoid_model_info>(reader_geoid_text);
    const geoid_model_info copy(*original);
    // Compared while both records are alive, so different addresses prove that the copy has nodes
    // of its own.
    EXPECT_NE(copy.param_mt_node, original->param_mt_node);
    ASSERT_TRUE(copy.tree.pool_index(copy.param_mt_node).has_value());
    ASSERT_TRUE(copy.tree.pool_index(copy.vertical_crs_node).has_value());
    const auto* vertical = original->vertical_crs_node;
    original.reset(); // the copy outlives the original's tree
    EXPECT_EQ(copy.param_mt_node->name(), "Geoid_Height_Model");
    EXPECT_EQ(copy.geographic_crs_node->name(), "WGS 84");
    EXPECT_NE(copy.vertical_crs_node, vertical);

    geoid_model_info source(reader_geoid_text);
    const auto* param_mt = source.param_mt_node;
    geoid_model_info moved(std::move(source));
    EXPECT_EQ(moved.param_mt_node, param_mt);
    EXPECT_EQ(moved.param_mt_node->name(), "Geoid_Height_Model");
    geoid_model_info assigned;
    // This is a copy, not a move, so both records stay usable and their descriptions can be
    // compared below.
    assigned = moved;
    EXPECT_TRUE(assigned.tree.pool_index(assigned.source_crs_node).has_value());
    EXPECT_EQ(assigned.description, moved.description);
}

TEST(GeoidModelReader, EllipsoidOfTheGeographicSystem)
{
    // A geographic system without a SPHEROID is still accepted by the reader; only the ellipsoid
    // comes back undefined and nameless. A SPHEROID without its numbers, as in the second case, is
    // undefined too but keeps its name.
    const geoid_model_info no_spheroid(reader_transform(reader_param_mt() + R"(,GEOGCS["Local"],)" + reader_vert_cs));
    EXPECT_TRUE(no_spheroid.ellipsoid().is_undefined());
    EXPECT_TRUE(no_spheroid.ellipsoid().name().empty());
    const geoid_model_info bad(reader_transform(reader_param_mt() + R"(,GEOGCS["Local",DATUM["D",SPHEROID["Odd"]]],)" +
                                                reader_vert_cs));
    EXPECT_TRUE(bad.ellipsoid().is_undefined());
    EXPECT_EQ(bad.ellipsoid().name(), "Odd");
}

namespace {

const std::string shift_source =
    R"(GEOGCS["DHDN",DATUM["Deutsches_Hauptdreiecksnetz",SPHEROID["Bessel 1841",6377397.155,299.1528128,)"
    R"(AUTHORITY["EPSG","7004"]]],AUTHORITY["EPSG","4314"]])";
const std::string shift_target =
    R"(GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,)"
    R"(298.257222101,AUTHORITY["EPSG","7019"]]],AUTHORITY["EPSG","4258"]])";
const std::string shift_param_mt =
    R"(PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","BETA2007.gsb"],)"
    R"(PARAMETER["transformation_accuracy",1,UNIT["meter",1]],AUTHORITY["EPSG","9615"]])";
// The source system stands before the PARAM_MT and the target after it. The two GEOGCS nodes carry
// no other mark of their role, so swapping them would swap the direction of the shift.
const std::string shift_text = R"~(TRANSFORM["DHDN to ETRS89 (8)",)~" + shift_source + "," + shift_param_mt + "," +
                               shift_target + R"(,AUTHORITY["EPSG","15948"],AUTHORITY["HVL","3001"]])";

} // namespace

TEST(ShiftModelReader, ReadsAGeographicModel)
{
    const shift_model_info s(shift_text);
    EXPECT_EQ(s.name, "DHDN to ETRS89 (8)");
    EXPECT_EQ(s.transform_name, s.name);
    EXPECT_EQ(s.transform_code, 15948);
    EXPECT_EQ(s.id, Hvl::uint128(3001));
    EXPECT_TRUE(s.id_is_number);
    EXPECT_EQ(s.source_crs_code, 4314);
    EXPECT_EQ(s.source_crs_name, "DHDN");
    EXPECT_EQ(s.target_crs_code, 4258);
    EXPECT_EQ(s.target_crs_name, "ETRS89");
    EXPECT_EQ(s.source_ellipsoid.name(), "Bessel 1841");
    EXPECT_EQ(s.source_ellipsoid.semi_major_axis(), 6377397.155);
    EXPECT_EQ(s.target_ellipsoid.name(), "GRS 1980");
    EXPECT_EQ(s.method_code, 9615);
    ASSERT_TRUE(s.transformation_accuracy.has_value());
    EXPECT_EQ(*s.transformation_accuracy, 1.0);
    EXPECT_EQ(s.model_file, "BETA2007.gsb");
    // A model between two geographic systems keeps its text unchanged, in contrast to the
    // projected grid case below, where the text is rebuilt.
    EXPECT_EQ(s.wkt, shift_text);
    // The comparison ignores case but not the directory: a .gsb file is matched by its whole path,
    // so the same file name under another directory does not count.
    EXPECT_TRUE(s.uses_file("BETA2007.gsb"));
    EXPECT_TRUE(s.uses_file("beta2007.GSB"));
    EXPECT_FALSE(s.uses_file("/usr/share/proj/BETA2007.gsb"));
}

TEST(ShiftModelReader, ModelOnAProjectedGrid)
{
    const std::string projcs =
        R"(PROJCS["Amersfoort / RD New",GEOGCS["Amersfoort",DATUM["D",SPHEROID["Bessel 1841",6377397.155,)"
        R"(299.1528128]]],PROJECTION["Oblique_Stereographic"],AUTHORITY["EPSG","28992"]])";
    const std::string param_mt = R"(PARAM_MT["grid_shift",PARAMETER["easting_difference_file","rdE.grd"],)"
                                 R"(PARAMETER["northing_difference_file","rdN.grd"]])";
    const shift_model_info s(R"(TRANSFORM["RD correction",)" + projcs + "," + param_mt +
                             R"(,AUTHORITY["HVL","4001"]])");
    // The only coordinate system is a PROJCS, so its code and name go to the projected fields and
    // no target code is set.
    EXPECT_EQ(s.target_crs_code, 0);
    EXPECT_EQ(s.projected_crs_code, 28992);
    EXPECT_EQ(s.projected_crs_name, "Amersfoort / RD New");
    // rdE.grd and rdN.grd both reduce to "rd" once the extension and the axis letter are dropped,
    // so one key stands for the pair of grids.
    EXPECT_EQ(s.model_file, "rd");
    // The stored text is a new PROJCS rather than the TRANSFORM that was read. Its name joins the
    // system and transform names, the PARAM_MT and the HVL authority move inside it, and the EPSG
    // authority 28992 is left out.
    EXPECT_EQ(s.wkt, R"(PROJCS["Amersfoort / RD New - RD correction",GEOGCS["Amersfoort",DATUM["D",)"
                     R"(SPHEROID["Bessel 1841",6377397.155,299.1528128]]],PROJECTION["Oblique_Stereographic"],)" +
                         param_mt + R"(,AUTHORITY["HVL","4001"]])");
}

TEST(ShiftModelReader, Refusals)
{
    // A text without a TRANSFORM is refused before the record is touched. This differs from the
    // geoid reader, which clears its record on the same kind of failure.
    shift_model_info untouched;
    untouched.name = "kept";
    EXPECT_FALSE(untouched.parse(shift_param_mt));
    EXPECT_EQ(untouched.name, "kept");

    // Once a TRANSFORM is found, fields are filled step by step and a refusal does not roll them
    // back. The name and the EPSG code are already stored when "12ab" stops the reading, so a
    // caller must not rely on the record after false.
    shift_model_info partly;
    EXPECT_FALSE(partly.parse(R"(TRANSFORM["x",AUTHORITY["EPSG","15948"],AUTHORITY["HVL","12ab"],)" + shift_source +
                              "]"));
    EXPECT_EQ(partly.name, "x");
    EXPECT_EQ(partly.transform_code, 15948);
    EXPECT_EQ(partly.source_crs_code, 0); // read no further
    EXPECT_THROW(shift_model_info(R"(TRANSFORM["x",AUTHORITY["HVL","zzzzzzzzzz"]])"), Hvl::hex_error);

    // A CONCAT_MT without a grid_shift PARAM_MT is skipped.
    const shift_model_info skipped(R"(TRANSFORM["x",CONCAT_MT[PARAM_MT["NTV2",PARAMETER["a_file","f.gsb"]]]])");
    EXPECT_TRUE(skipped.model_file.empty());
    // The grid_shift step is found although another PARAM_MT precedes it, so its position in the
    // concatenation does not matter here.
    const shift_model_info concatenated(R"(TRANSFORM["x",CONCAT_MT[PARAM_MT["other"],)"
                                        R"(PARAM_MT["grid_shift",PARAMETER["a_file","f.gsb"]]]])");
    EXPECT_EQ(concatenated.model_file, "f.gsb");
    shift_model_info cleared(shift_text);
    cleared.clear();
    EXPECT_TRUE(cleared.wkt.empty());
    // Clearing restores the default ellipsoid, WGS 84, instead of leaving the Bessel 1841 of the
    // parsed text or an undefined one.
    EXPECT_EQ(cleared.source_ellipsoid.name(), "WGS 84");
}

TEST(ShiftModelReader, FileKeys)
{
    // For paired grids the key drops directory, extension and axis mark: AbcE, AbcN, AbcX2C and
    // AbcY all give "Abc". The mark is case-sensitive, so abce.grd keeps its e, while the
    // extension is not, as AbcE.GRD shows. The .las and .los pair shares its base name, and other
    // files keep their whole path.
    const struct {
        const char* path;
        const char* key;
    } keys[] = {
        {"AbcE.GRD", "Abc"},   {"AbcN.grd", "Abc"},       {"abce.grd", "abce"},     {"C:/data/conus.las", "conus"},
        {"conus.los", "conus"}, {"AbcX2C.bin", "Abc"},    {"AbcY.bin", "Abc"},       {"D:\\g\\AbcN.grd", "Abc"},
        {"/grids/BETA2007.gsb", "/grids/BETA2007.gsb"},   {"egm96_15.gtx", "egm96_15.gtx"}, {"noextension", "noextension"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(shift_model_info::file_key(k.path), k.key) << k.path;

    // Here the parameter name decides which mark may be removed. AbcE.grd gives "Abc" as an
    // easting file but "AbcE" as a northing file, where file_key alone would drop the E. The
    // parameter name is matched without regard to case, and an unrelated one leaves the path
    // whole.
    const struct {
        const char* file;
        const char* parameter;
        const char* key;
    } parameters[] = {
        {"/g/BETA2007.gsb", "latitude_and_longitude_difference_file", "/g/BETA2007.gsb"},
        {"C:/n/conus.las", "latitude_difference_file", "conus"},
        {"C:/n/conus.los", "LONGITUDE_difference_file", "conus"},
        {"/g/AbcE.grd", "easting_difference_file", "Abc"},
        {"/g/AbcX2C.grd", "easting_difference_file", "Abc"},
        {"/g/Abce.grd", "easting_difference_file", "Abce"},
        {"/g/AbcN.grd", "northing_difference_file", "Abc"},
        {"/g/AbcY2C.grd", "northing_difference_file", "Abc"},
        {"/g/AbcE.grd", "northing_difference_file", "AbcE"},
        {"/g/x.grd", "other_file", "/g/x.grd"},
    };
    for (const auto& p : parameters)
        EXPECT_EQ(shift_model_info::parameter_file_key(p.file, p.parameter), p.key) << p.file << " " << p.parameter;

    shift_model_info nadcon(R"(TRANSFORM["NAD27 to NAD83",GEOGCS["a"],PARAM_MT["NADCON",)"
                            R"(PARAMETER["latitude_difference_file","C:/NadCon/conus.las"],)"
                            R"(PARAMETER["longitude_difference_file","C:/NadCon/conus.los"]],GEOGCS["b"]])");
    EXPECT_EQ(nadcon.model_file, "conus");
    // Matches although the model lists neither this directory nor this spelling: CONUS.LOS reduces
    // to CONUS, which equals the key "conus" when case is ignored.
    EXPECT_TRUE(nadcon.uses_file("/usr/share/nadcon/CONUS.LOS"));
}
