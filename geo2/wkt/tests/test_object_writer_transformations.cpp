// The writer of datum transformations: exact node shapes by family, the
// TOWGS84 signs against PROJ, TRANSFORM through the recording manager and
// round trips through the builder.
#include "geo2/wkt/object_writer.h"

#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geographic_transformation.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/norway_offshore.h"
#include "geo2/operations/polynomial_transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Hvl::geo2::authority;
using Hvl::geo2::transformation_matrix;
using Hvl::geo2::transformation_matrix_epoch;
using Hvl::geo2::unit_of_measure;
using Hvl::geo2::wkt::object_writer;
using Hvl::geo2::wkt::wkt_object;
namespace convention = Hvl::geo2::helmert_convention;

// The UNIT nodes expected inside PARAMETER. Their factors are printed with up to 17 significant
// digits, so one part per million appears as 9.9999999999999995e-07 and must not be tidied to
// 1e-06.
const std::string metre_unit = "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]";
const std::string arcsec_unit = "UNIT[\"arcsecond\",4.8481368110953598e-06,AUTHORITY[\"EPSG\",\"9104\"]]";
const std::string ppm_unit = "UNIT[\"part per million\",9.9999999999999995e-07,AUTHORITY[\"EPSG\",\"9202\"]]";

// The value is passed as text, so a test fixes the printed form of the number and not just its
// size. For example, "dx" and "-87" give PARAMETER["dx",-87,UNIT[...]] with the metre unit inside.
std::string in_metres(const std::string& name, const std::string& value)
{
    return "PARAMETER[\"" + name + "\"," + value + "," + metre_unit + "]";
}
std::string in_arcsec(const std::string& name, const std::string& value)
{
    return "PARAMETER[\"" + name + "\"," + value + "," + arcsec_unit + "]";
}

// One rotation about x, in arcseconds, on top of fixed translations in metres; the other rotations
// and the scale are zero. With a single nonzero rotation, a change of sign between the two
// conventions shows up in exactly one value.
transformation_matrix seven_parameters(double rx, int32_t conv)
{
    return transformation_matrix(-87.0, -98.0, -121.0, rx, 0.0, 0.0, 0.0, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), conv, 0);
}

TEST(WriterTransformations, GeocentricTranslationWithoutAuthority)
{
    object_writer w;
    // No method authority is set, so the writer has to infer the method. Translations alone give
    // geocentric_translation with code 9603.
    const transformation_matrix t(-87.0, -98.0, -121.0, unit_of_measure::meter());
    EXPECT_EQ(w.transformation_to_text(&t, false),
              "PARAM_MT[\"geocentric_translation\"," + in_metres("dx", "-87") + "," + in_metres("dy", "-98") + "," +
                  in_metres("dz", "-121") + ",AUTHORITY[\"EPSG\",\"9603\"]]");
    EXPECT_EQ(w.transformation_to_text(&t, true), "TOWGS84[-87,-98,-121,0,0,0,0]");
    // The third argument selects the geocentric domain, where the same translation gets code 1031
    // instead of 9603.
    EXPECT_EQ(w.transformation_matrix_to_text(t, false, true).find("AUTHORITY[\"EPSG\",\"1031\"]") != std::string::npos,
              true);
}

TEST(WriterTransformations, CoordinateFrameRotationSigns)
{
    object_writer w;
    const transformation_matrix cf = seven_parameters(1.0, convention::coordinate_frame);
    // TOWGS84 names no convention and is written in position-vector form, so a coordinate-frame
    // rotation of 1 becomes -1. The zero rotations must still print as 0 and not as -0.
    EXPECT_EQ(w.transformation_to_text(&cf, true), "TOWGS84[-87,-98,-121,-1,0,0,0]");
    const std::string text = w.transformation_to_text(&cf, false);
    // Here the method name states the convention, so the rotation keeps its stored sign and ex
    // stays 1.
    EXPECT_EQ(text, "PARAM_MT[\"coordinate_frame\"," + in_metres("dx", "-87") + "," + in_metres("dy", "-98") + "," +
                        in_metres("dz", "-121") + "," + in_arcsec("ex", "1") + "," + in_arcsec("ey", "0") + "," +
                        in_arcsec("ez", "0") + ",PARAMETER[\"ppm\",0," + ppm_unit +
                        "],AUTHORITY[\"EPSG\",\"9607\"]]");
    const transformation_matrix pv = seven_parameters(1.0, convention::position_vector);
    EXPECT_EQ(w.transformation_to_text(&pv, true), "TOWGS84[-87,-98,-121,1,0,0,0]");
    EXPECT_NE(w.transformation_to_text(&pv, false).find("AUTHORITY[\"EPSG\",\"9606\"]"), std::string::npos);
    // Values without a method are position-vector values.
    wkt_object values;
    ASSERT_TRUE(w.write_transformation_matrix(cf, values, true, false));
    // The node has neither keyword nor method name and serves as a plain holder, so its text is
    // just the children joined by commas. Since nothing tells the reader the convention, ex is
    // turned to -1, as in TOWGS84.
    EXPECT_EQ(values.to_wkt(false), in_metres("dx", "-87") + "," + in_metres("dy", "-98") + "," +
                                        in_metres("dz", "-121") + "," + in_arcsec("ex", "-1") + "," +
                                        in_arcsec("ey", "0") + "," + in_arcsec("ez", "0") + ",PARAMETER[\"ppm\",0," +
                                        ppm_unit + "]");
}

TEST(WriterTransformations, TowgsUnitsAreConverted)
{
    object_writer w;
    const transformation_matrix t(1.0, 2.0, 3.0, 1e-6, 0.0, 0.0, 2.0, unit_of_measure::foot(),
                                  unit_of_measure::radian(), unit_of_measure::part_per_billion(),
                                  convention::position_vector, 0);
    // TOWGS84 carries no units and expects metres, arcseconds and parts per million. So 1, 2 and 3
    // feet become 0.3048, 0.6096 and 0.9144, 1e-6 radian becomes 0.206264806247096 arcseconds, and
    // 2 parts per billion become 0.002. The convention is already position vector, so no sign
    // changes.
    EXPECT_EQ(w.transformation_to_text(&t, true), "TOWGS84[0.3048,0.6096,0.9144,0.206264806247096,0,0,0.002]");
}

TEST(WriterTransformations, MethodByStoredAuthority)
{
    struct Case {
        int32_t code;
        const char* method; // null: nothing written
    };
    // The stored code outranks the values. Each row uses the same coordinate-frame matrix with a
    // rotation centre, yet 1037 yields position_vector and 1035 yields a plain translation. A code
    // the writer does not know gives no text at all, rather than a guess from the values.
    const Case cases[] = {
        {1034, "molodensky_badekas_coordinate_frame"},
        {1063, "molodensky_badekas_position_vector"},
        {1038, "coordinate_frame"},
        {1037, "position_vector"},
        {1035, "geocentric_translation"},
        {9999, nullptr},
    };
    object_writer w;
    for (const Case& c : cases) {
        // The ten-value constructor takes translations, rotations, rotation centre and scale, in
        // that order. Everything is nonzero, so a parameter missing from the text was left out
        // because of the method and not because it was zero.
        transformation_matrix t(1.0, 2.0, 3.0, 0.1, 0.2, 0.3, 3911000.0, 300000.0, 5000000.0, 0.5,
                                unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                unit_of_measure::part_per_million(), convention::coordinate_frame, 0);
        t.method().set_authority(authority("EPSG", c.code));
        const std::string text = w.transformation_to_text(&t, false);
        if (!c.method) {
            EXPECT_EQ(text, "") << c.code;
            continue;
        }
        EXPECT_EQ(text.rfind("PARAM_MT[\"" + std::string(c.method) + "\"", 0), 0u) << text;
        const bool centre = c.code == 1034 || c.code == 1063;
        // Comparing two booleans checks both directions: cx must be present for the two
        // Molodensky-Badekas codes and absent for the others. The next line does the same for ex,
        // which a pure translation must not have.
        EXPECT_EQ(text.find("PARAMETER[\"cx\",3911000") != std::string::npos, centre) << text;
        EXPECT_EQ(text.find("PARAMETER[\"ex\"") != std::string::npos, c.code != 1035) << text;
        EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"" + std::to_string(c.code) + "\"]]"), std::string::npos) << text;
    }
    // The exact form with the centre first.
    transformation_matrix mb(1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 10.0, 20.0, 30.0, 0.0, unit_of_measure::meter(),
                             unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                             convention::coordinate_frame, 0);
    // With this code stored, the zero rotations and the zero scale are still written in full,
    // because the method calls for them.
    mb.method().set_authority(authority("EPSG", 1034));
    EXPECT_EQ(w.transformation_to_text(&mb, false),
              "PARAM_MT[\"molodensky_badekas_coordinate_frame\"," + in_metres("cx", "10") + "," +
                  in_metres("cy", "20") + "," + in_metres("cz", "30") + "," + in_metres("dx", "1") + "," +
                  in_metres("dy", "2") + "," + in_metres("dz", "3") + "," + in_arcsec("ex", "0") + "," +
                  in_arcsec("ey", "0") + "," + in_arcsec("ez", "0") + ",PARAMETER[\"ppm\",0," + ppm_unit +
                  "],AUTHORITY[\"EPSG\",\"1034\"]]");
}

TEST(WriterTransformations, MethodByValuesAndDomain)
{
    struct Case {
        bool centre;
        int32_t conv;
        bool geocentric;
        const char* method;
        int32_t code;
    };
    // Without a stored code, three things decide. A rotation centre selects the Molodensky-Badekas
    // family, the convention selects the name within it, and the domain changes just the code:
    // position_vector is 9606 in the geographic domain and 1033 in the geocentric one.
    const Case cases[] = {
        {false, convention::position_vector, false, "position_vector", 9606},
        {false, convention::position_vector, true, "position_vector", 1033},
        {false, convention::coordinate_frame, true, "coordinate_frame", 1032},
        {true, convention::position_vector, false, "molodensky_badekas_position_vector", 1063},
        {true, convention::position_vector, true, "molodensky_badekas_position_vector", 1061},
        {true, convention::coordinate_frame, false, "molodensky_badekas_coordinate_frame", 9636},
    };
    object_writer w;
    for (const Case& c : cases) {
        // One nonzero coordinate is enough for the matrix to count as having a rotation centre; y
        // and z stay zero in each row.
        const double x = c.centre ? 1000.0 : 0.0;
        const transformation_matrix t(1.0, 2.0, 3.0, 0.1, 0.0, 0.0, x, 0.0, 0.0, 0.0, unit_of_measure::meter(),
                                      unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), c.conv, 0);
        const std::string text = w.transformation_matrix_to_text(t, false, c.geocentric);
        EXPECT_EQ(text.rfind("PARAM_MT[\"" + std::string(c.method) + "\"", 0), 0u) << text;
        EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"" + std::to_string(c.code) + "\"]]"), std::string::npos) << text;
    }
}

TEST(WriterTransformations, MatrixKindHeightsAndAccuracy)
{
    object_writer w;
    // The last argument is the form of the rotation matrix. The small-angle form is announced by
    // an extra "matrix" parameter, whereas form 0, used by the exact texts above, writes none.
    transformation_matrix t(1.0, 2.0, 3.0, 0.1, 0.2, 0.3, 0.5, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                            unit_of_measure::part_per_million(), convention::position_vector,
                            Hvl::geo2::helmert_form::small_angle);
    // The source height of 0 must be written too, next to the target height of 43, as the two
    // belong together.
    t.set_heights(0.0, 43.0);
    t.set_accuracy(1.5, false);
    t.set_parameter_value(Hvl::geo2::tp_accuracy, 1.5, false);
    const std::string text = w.transformation_to_text(&t, false);
    const size_t matrix = text.find("PARAMETER[\"matrix\",\"helmert_ra\"]");
    const size_t dx = text.find("PARAMETER[\"dx\"");
    const size_t heights = text.find(in_metres("src_height", "0") + "," + in_metres("tgt_height", "43"));
    const size_t accuracy = text.find("PARAMETER[\"transformation_accuracy\",1.5," + metre_unit + "]");
    // A failed find returns npos, the largest size_t, which would satisfy an EXPECT_LT on its
    // right-hand side. The accuracy parameter therefore has to be proved present before the order
    // is compared.
    ASSERT_NE(matrix, std::string::npos) << text;
    ASSERT_NE(heights, std::string::npos) << text;
    ASSERT_NE(accuracy, std::string::npos) << text;
    EXPECT_LT(matrix, dx);
    EXPECT_LT(heights, accuracy);
    transformation_matrix rc(1.0, 2.0, 3.0, 0.1, 0.2, 0.3, 0.5, unit_of_measure::meter(),
                             unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                             convention::position_vector, Hvl::geo2::helmert_form::scaled_diagonal);
    EXPECT_NE(w.transformation_to_text(&rc, false).find("PARAMETER[\"matrix\",\"variant_rc\"]"), std::string::npos);
}

TEST(WriterTransformations, HelmertParamMtNamesItsConvention)
{
    object_writer w;
    // A null pointer is accepted and yields an empty text.
    EXPECT_EQ(w.helmert_param_mt_to_text(nullptr), "");
    const transformation_matrix cf = seven_parameters(1.0, convention::coordinate_frame);
    const std::string text = w.helmert_param_mt_to_text(&cf);
    EXPECT_EQ(text.rfind("PARAM_MT[\"coordinate_frame\"," + in_metres("dx", "-87"), 0), 0u) << text;
    EXPECT_NE(text.find(in_arcsec("ex", "1")), std::string::npos);
    // The same matrix gets 9607 from transformation_to_text; this entry point writes the
    // geocentric code 1032. The rotation keeps its sign, because the method name states the
    // convention.
    EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"1032\"]]"), std::string::npos);
}

// Reference epoch 2010 with one nonzero rate of each kind: the x translation, the z rotation and
// the scale. Because they sit in different slots, a rate written to the wrong axis is noticed. The
// mode and the target epoch are left to the caller.
transformation_matrix_epoch time_dependent(int32_t mode, double epoch)
{
    transformation_matrix_epoch::rates r;
    r.translations[0] = 0.0001;
    r.rotations[2] = 0.00002;
    r.scale_difference = 0.0003;
    return transformation_matrix_epoch(mode, 2010.0, epoch, 0.1, 0.2, 0.3, 0.001, 0.002, 0.003, 0.004, r,
                                       unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                       unit_of_measure::part_per_million(), convention::position_vector, 0);
}

TEST(WriterTransformations, TimeDependentHelmert)
{
    object_writer w;
    const transformation_matrix_epoch kind1 = time_dependent(1, 2020.5);
    // TOWGS84 is requested, but its seven values have no room for rates or epochs, so the full
    // PARAM_MT is written all the same.
    const std::string text = w.transformation_to_text(&kind1, true);
    // The order is fixed: the seven parameters, their seven rates under a rate_ prefix, the
    // reference epoch t_0, then the target epoch t_trans. Small rates are expected in plain
    // decimals, 0.00002 and not 2e-05.
    EXPECT_EQ(text,
              "PARAM_MT[\"time_dependent_position_vector\"," + in_metres("dx", "0.1") + "," + in_metres("dy", "0.2") +
                  "," + in_metres("dz", "0.3") + "," + in_arcsec("ex", "0.001") + "," + in_arcsec("ey", "0.002") + "," +
                  in_arcsec("ez", "0.003") + ",PARAMETER[\"ppm\",0.004," + ppm_unit + "]," +
                  in_metres("rate_dx", "0.0001") + "," + in_metres("rate_dy", "0") + "," + in_metres("rate_dz", "0") +
                  "," + in_arcsec("rate_ex", "0") + "," + in_arcsec("rate_ey", "0") + "," +
                  in_arcsec("rate_ez", "0.00002") + ",PARAMETER[\"rate_ppm\",0.0003," + ppm_unit +
                  "],PARAMETER[\"t_0\",2010,UNIT[\"year\",31556925.4450000002980232,AUTHORITY[\"EPSG\",\"1029\"]]],"
                  "PARAMETER[\"t_trans\",2020.5,UNIT[\"year\",31556925.4450000002980232,AUTHORITY[\"EPSG\",\"1029\"]]],"
                  "AUTHORITY[\"EPSG\",\"1053\"]]");
    // Writing also changes the writer: it records the target epoch in metadata and fills in a name
    // when there was none.
    EXPECT_EQ(w.metadata.t, 2020.5);
    EXPECT_EQ(w.metadata.name, "time_dep");

    // A fresh writer, because metadata outlives a single write and would carry over the epoch and
    // name from the first part.
    object_writer w2;
    w2.metadata.name = "kept";
    // Mode 2 with epoch 0 has no target epoch to report. The reference epoch t_0 is still written,
    // but t_trans must be absent.
    const transformation_matrix_epoch kind2 = time_dependent(2, 0.0);
    const std::string text2 = w2.transformation_to_text(&kind2, false);
    EXPECT_NE(text2.find("PARAMETER[\"t_0\",2010,"), std::string::npos);
    EXPECT_EQ(text2.find("t_trans"), std::string::npos) << text2;
    // A name set by the caller before the write is not replaced.
    EXPECT_EQ(w2.metadata.name, "kept");
}

TEST(WriterTransformations, PolynomialCoefficientOrder)
{
    // Nine coefficients per list are a 3 by 3 grid of the powers 0 to 2 of u and v, which is why
    // "dim" is written as 3. The values count up from 1, negated in b, so each written value tells
    // which index it came from.
    std::vector<double> a(9), b(9);
    for (int i = 0; i < 9; ++i) {
        a[i] = i + 1;
        b[i] = -(i + 1);
    }
    const Hvl::geo2::transformation_polynomial t(0, a, b, 53.5, -7.5, 0.0, 0.1, 3.6,
                                                 Hvl::geo2::plain_area("Ireland", -10.56, -5.34, 51.39, 55.43),
                                                 nullptr);
    object_writer w;
    wkt_object coefficients;
    ASSERT_TRUE(w.write_polynomial_coefficients(t, coefficients));
    std::vector<std::string> names;
    for (const auto& c : coefficients.children())
        names.push_back(c.name());
    // The power of v runs fastest: index 3 * i + j holds the term u^i v^j. The constant terms are
    // called A0 and B0 instead of Au0v0 and Bu0v0.
    const std::vector<std::string> expected = {"x_offset", "y_offset", "src_factor", "tgt_factor", "dim",
                                               "A0",       "Au0v1",    "Au0v2",      "Au1v0",      "Au1v1",
                                               "Au1v2",    "Au2v0",    "Au2v1",      "Au2v2",      "B0",
                                               "Bu0v1",    "Bu0v2",    "Bu1v0",      "Bu1v1",      "Bu1v2",
                                               "Bu2v0",    "Bu2v1",    "Bu2v2"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(coefficients.child(4)->to_wkt(false), "PARAMETER[\"dim\",3]");
    // Five header parameters come first, so the A terms occupy children 5 to 13 and the B terms 14
    // to 22. Child 13 is thus the last A term, index 8 with value 9, and child 22 its negative
    // counterpart in B.
    EXPECT_EQ(coefficients.child(13)->to_wkt(false), "PARAMETER[\"Au2v2\",9]");
    EXPECT_EQ(coefficients.child(22)->to_wkt(false), "PARAMETER[\"Bu2v2\",-9]");

    const std::string text = w.transformation_to_text(&t, false);
    EXPECT_EQ(text.rfind("PARAM_MT[\"polynomial_transformation\",PARAMETER[\"x_offset\",53.5,", 0), 0u) << text;
    // BBOX keeps the order of the plain_area arguments: both longitudes first, then both
    // latitudes.
    EXPECT_NE(text.find(",AREA[\"Ireland\",BBOX[-10.56,-5.34,51.39,55.43]]"), std::string::npos) << text;
}

TEST(WriterTransformations, GeographicOffsetsAndMolodensky)
{
    const Hvl::geo2::datum_ellipsoid a("International 1924", 6378388.0, 297.0);
    const Hvl::geo2::datum_ellipsoid b = Hvl::geo2::datum_ellipsoid();
    struct Case {
        Hvl::geo2::transformation_geographic t;
        const char* head;
        int32_t code;
    };
    // A zero third offset makes the 2D method and a nonzero one the 3D method. For the Molodensky
    // rows the two flags choose abridged and then iterative; the iterative variant has its own
    // name but shares code 9605 with the abridged one.
    Case cases[] = {
        {Hvl::geo2::transformation_geographic(0.001, 0.002, 0.0), "PARAM_MT[\"geographic_offset_2d\",PARAMETER[\"ex\"", 9619},
        {Hvl::geo2::transformation_geographic(0.001, 0.002, 4.0), "PARAM_MT[\"geographic_offset_3d\",PARAMETER[\"ex\"", 9660},
        {Hvl::geo2::transformation_geographic(a, b, -87.0, -98.0, -121.0, false, false),
         "PARAM_MT[\"standard_molodensky\",PARAMETER[\"dx\",-87,", 9604},
        {Hvl::geo2::transformation_geographic(a, b, -87.0, -98.0, -121.0, true, false),
         "PARAM_MT[\"abridged_molodensky\",PARAMETER[\"dx\",-87,", 9605},
        {Hvl::geo2::transformation_geographic(a, b, -87.0, -98.0, -121.0, true, true),
         "PARAM_MT[\"iterative_molodensky\",PARAMETER[\"dx\",-87,", 9605},
    };
    object_writer w;
    for (const Case& c : cases) {
        // These families have no TOWGS84 form here, so asking for one still yields PARAM_MT.
        const std::string text = w.transformation_to_text(&c.t, true);
        EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;
        // Holds for the 2D offset as well, where dz is written although it is zero.
        EXPECT_NE(text.find("PARAMETER[\"dz\","), std::string::npos) << text;
        EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"" + std::to_string(c.code) + "\"]]"), std::string::npos) << text;
    }
    Hvl::geo2::transformation_geographic odd(0.0, 0.0, 0.0);
    // A variant number the writer does not recognise gives an empty text.
    odd.set_variant(7, false);
    EXPECT_EQ(w.transformation_to_text(&odd, false), "");
}

TEST(WriterTransformations, NullAndNorwayOffshore)
{
    object_writer w;
    const Hvl::geo2::null_transformation null;
    // A null transformation object is a real method and gets a node of its own; the null pointer
    // on the next line has nothing to write and gives an empty text.
    EXPECT_EQ(w.transformation_to_text(&null, true), "PARAM_MT[\"null\"]");
    EXPECT_EQ(w.transformation_to_text(nullptr, false), "");
    const Hvl::geo2::norway_offshore_transformation norway(2);
    EXPECT_EQ(w.transformation_to_text(&norway, false),
              "PARAM_MT[\"norway_offshore_interpolation\",PARAMETER[\"option\",2],AUTHORITY[\"EPSG\",\"9620\"]]");
}

// The EPSG dataset's coordinate-frame parameters written as TOWGS84 give
// PROJ's TOWGS84 (rotations negated); position-vector ones pass unchanged.
TEST(WriterTransformations, TowgsSignsAgainstProj)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/towgs84_signs.txt");
    ASSERT_TRUE(in) << "towgs84_signs.txt";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // A row holds the operation code, the method code, seven dataset values, a bar and the
        // seven values expected from PROJ.
        std::istringstream fields(line);
        int32_t op = 0, method = 0;
        double v[7], proj[7];
        std::string bar;
        fields >> op >> method;
        for (double& x : v)
            fields >> x;
        fields >> bar;
        for (double& x : proj)
            fields >> x;
        // The stream is still good only if each field could be read. The bar check catches a row
        // whose left side has too many numbers, which would otherwise shift the columns.
        ASSERT_TRUE(fields && bar == "|") << line;
        // Code 9607 marks coordinate-frame rows; any other method code is taken as position
        // vector.
        const transformation_matrix t(v[0], v[1], v[2], v[3], v[4], v[5], v[6], unit_of_measure::meter(),
                                      unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                                      method == 9607 ? convention::coordinate_frame : convention::position_vector, 0);
        object_writer w;
        wkt_object towgs84;
        ASSERT_TRUE(w.write_transformation(&t, true, towgs84));
        // In a TOWGS84 node the numbers are direct values, not PARAMETER children. The count is
        // asserted first because the loop reads indices 0 to 6.
        ASSERT_EQ(towgs84.value_count(), 7u);
        for (size_t i = 0; i < 7; ++i)
            EXPECT_DOUBLE_EQ(towgs84.value_as_double(i), proj[i]) << "EPSG:" << op << " value " << i;
        ++rows;
    }
    // Without this count, a file holding nothing but comments would pass with no comparison made.
    // It has to be raised when rows are added to the data file.
    EXPECT_EQ(rows, 2);
}

TEST(WriterTransformations, TransformNamesBothCrs)
{
    wkt_test::recording_manager m;
    Hvl::geo2::geodetic_datum ed50(
        "ED50", Hvl::geo2::datum_ellipsoid("International 1924", 6378388.0, 297.0), Hvl::geo2::datum_meridian());
    ed50.set_unit(unit_of_measure::degree());
    Hvl::geo2::geodetic_datum wgs84 = Hvl::geo2::geodetic_datum::wgs_84();
    wgs84.set_unit(unit_of_measure::degree());
    ASSERT_EQ(m.add_datum(ed50), 0);
    ASSERT_EQ(m.add_datum(wgs84), 1);
    ASSERT_EQ(m.add_transformation_between(
                  "ED50", "WGS 84",
                  std::make_unique<transformation_matrix>(-87.0, -98.0, -121.0, unit_of_measure::meter())),
              0);
    // The code 1133 is set on this local definition and closes the TRANSFORM node, after the
    // method's own PARAM_MT.
    Hvl::geo2::transformation_definition definition(*m.transformation_at_const(0));
    definition.set_authority(authority("EPSG", 1133));
    object_writer w;
    const std::string text = w.transformation_definition_to_text(m, definition);
    const std::string method = w.transformation_to_text(definition.get_transformation(), false);
    // The definition refers to its two CRS by name, and the writer looks them up in the manager to
    // write both in full. The expected parts come from the single-object calls, so this checks
    // their order and the joining.
    EXPECT_EQ(text, "TRANSFORM[\"ED50 to WGS 84\"," + w.geographic_crs_to_text(ed50, nullptr, true) + "," +
                        w.geographic_crs_to_text(m.datum_at(1)[0], nullptr, true) + "," + method +
                        ",AUTHORITY[\"EPSG\",\"1133\"]]");
    // Both CRS are written without a TOWGS84, since the transformation already stands in the node
    // as PARAM_MT.
    EXPECT_EQ(text.find("TOWGS84"), std::string::npos);

    // No datum called Amersfoort was added to the manager, so the target cannot be written and the
    // whole text is refused rather than left half done.
    definition.set_source_and_target_names("ED50", "Amersfoort", false);
    EXPECT_EQ(w.transformation_definition_to_text(m, definition), "");
    // The opposite case: both names can be found, but the definition holds no transformation.
    Hvl::geo2::transformation_definition empty;
    empty.set_source_and_target_names("ED50", "WGS 84", true);
    EXPECT_EQ(w.transformation_definition_to_text(m, empty), "");
}

TEST(WriterCrs, SpheroidPrimeMeridianAndGeographicCrs)
{
    object_writer w;
    Hvl::geo2::geodetic_datum wgs84 = Hvl::geo2::geodetic_datum::wgs_84();
    EXPECT_EQ(w.ellipsoid_to_text(wgs84.ellipsoid()),
              "SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]]");
    // A sphere is given by an inverse flattening of 0, which is written as it is. Without an
    // authority the AUTHORITY node is left out.
    EXPECT_EQ(w.ellipsoid_to_text(Hvl::geo2::datum_ellipsoid("sphere", 6371007.0, 0.0)),
              "SPHEROID[\"sphere\",6371007,0]");
    // The meridian takes its longitude in radians and PRIMEM shows degrees, so 2.33722917 must
    // survive the conversion there and back without stray digits.
    Hvl::geo2::datum_meridian paris("Paris", 2.33722917 * unit_of_measure::degree().factor());
    EXPECT_EQ(w.prime_meridian_to_text(paris), "PRIMEM[\"Paris\",2.33722917]");
    const transformation_matrix t(-87.0, -98.0, -121.0, unit_of_measure::meter());
    const std::string datum = w.datum_to_text(wgs84, &t);
    EXPECT_NE(datum.find(",TOWGS84[-87,-98,-121,0,0,0,0]"), std::string::npos) << datum;
    // In the short form the DATUM is dropped, as with the other CRS writers.
    const std::string crs = w.geographic_crs_to_text(wgs84, nullptr, false);
    EXPECT_EQ(crs.rfind("GEOGCS[\"WGS 84\"", 0), 0u);
    EXPECT_EQ(crs.find("DATUM"), std::string::npos);
}

// Written, built back by the builder and written again: the same text.
TEST(WriterTransformations, RoundTripThroughTheBuilder)
{
    struct Case {
        std::unique_ptr<Hvl::geo2::transformation> t;
        const char* method;
    };
    std::vector<double> a = {1.0, 2e-5, -3e-7, 4.0}, b = {-1.0, 5e-6, 6e-8, -2.0};
    // Case owns its transformation through a unique_ptr and so cannot be copied. That rules out a
    // braced initializer for the vector, whose elements would be copied, so the cases are moved in
    // one at a time.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<transformation_matrix>(-87.0, -98.0, -121.0, unit_of_measure::meter()),
                     "geocentric_translation"});
    cases.push_back({std::make_unique<transformation_matrix>(seven_parameters(-1.2345678, convention::coordinate_frame)),
                     "coordinate_frame"});
    cases.push_back({std::make_unique<transformation_matrix>(seven_parameters(0.5, convention::position_vector)),
                     "position_vector"});
    cases.push_back({std::make_unique<transformation_matrix>(
                         0.5, -0.25, 1.0, 0.1, 0.2, 0.3, 3911000.0, 300000.0, 5000000.0, 0.5, unit_of_measure::meter(),
                         unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                         convention::coordinate_frame, 0),
                     "molodensky_badekas_coordinate_frame"});
    cases.push_back({std::make_unique<transformation_matrix_epoch>(time_dependent(1, 2020.5)),
                     "time_dependent_position_vector"});
    // Four coefficients per list make a 2 by 2 grid. The mix of signs and very small values checks
    // that the printed numbers are read back without loss.
    cases.push_back({std::make_unique<Hvl::geo2::transformation_polynomial>(
                         0, a, b, 53.5, -7.5, 0.0, 0.1, 3.6,
                         Hvl::geo2::plain_area("North Sea", 1.0, 8.0, 51.0, 62.0), nullptr),
                     "polynomial_transformation"});
    for (const Case& c : cases) {
        object_writer w;
        const std::string first = w.transformation_to_text(c.t.get(), false);
        ASSERT_FALSE(first.empty()) << c.method;
        const wkt_object node = wkt_builder_test::node_of(first);
        Hvl::geo2::wkt::object_builder builder;
        std::unique_ptr<Hvl::geo2::transformation> rebuilt;
        const std::string method = c.method;
        // The builder has a separate entry point for each family, so the method name picks the
        // call. A case from a new family needs its own branch here, or it goes to the
        // parameterized one.
        if (method == "polynomial_transformation") {
            ASSERT_TRUE(builder.build_polynomial_transformation(node, rebuilt, authority()));
        } else if (method.rfind("time_dependent", 0) == 0) {
            ASSERT_TRUE(builder.build_time_dependent_transformation(node, rebuilt, method)) << builder.message_text();
        } else {
            // That call fills a unique_ptr to the matrix class, which cannot be passed where a
            // unique_ptr to the base is referenced, hence the extra variable and the move
            // afterwards.
            std::unique_ptr<transformation_matrix> matrix;
            ASSERT_TRUE(builder.build_parameterized_transformation(node, matrix, method, authority()))
                << builder.message_text();
            rebuilt = std::move(matrix);
        }
        ASSERT_NE(rebuilt, nullptr) << c.method;
        object_writer again;
        // Text is compared instead of fields, so any value lost in reading or writing shows up. A
        // separate writer is used so that metadata left by the first write plays no part.
        EXPECT_EQ(again.transformation_to_text(rebuilt.get(), false), first) << c.method;
        // The TOWGS84 request is compared too, which checks that the rotation signs, and with them
        // the convention, survived the round trip.
        EXPECT_EQ(again.transformation_to_text(rebuilt.get(), true), w.transformation_to_text(c.t.get(), true))
            << c.method;
    }
}

} // namespace

namespace {

// A GEOGCS with its TOWGS84, written, built back and written again.
TEST(WriterCrs, GeographicCrsRoundTripThroughTheBuilder)
{
    Hvl::geo2::geodetic_datum ed50("ED50", Hvl::geo2::datum_ellipsoid("International 1924", 6378388.0, 297.0),
                                   Hvl::geo2::datum_meridian("Greenwich", 0.0));
    ed50.set_unit(unit_of_measure::degree());
    ed50.set_authority(authority("EPSG", 4230));
    ed50.reference().set_name("European_Datum_1950");
    ed50.reference().set_authority(authority("EPSG", 6230));
    // The coordinate-frame rotation of -1.2345678 is written in TOWGS84 as +1.2345678.
    const transformation_matrix cf = seven_parameters(-1.2345678, convention::coordinate_frame);
    object_writer w;
    const std::string first = w.geographic_crs_to_text(ed50, &cf, true);
    ASSERT_FALSE(first.empty());

    Hvl::geo2::wkt::object_builder builder;
    Hvl::geo2::geodetic_datum rebuilt;
    unit_of_measure angle;
    std::unique_ptr<Hvl::geo2::transformation> to_wgs84;
    ASSERT_TRUE(builder.build_geodetic_datum(wkt_builder_test::node_of(first), rebuilt, angle, to_wgs84))
        << builder.message_text();
    ASSERT_NE(to_wgs84, nullptr);
    // The builder returns the angular unit through its own output argument. It is put on the datum
    // before the second write, which needs it for the UNIT node.
    rebuilt.set_unit(angle);
    EXPECT_EQ(w.geographic_crs_to_text(rebuilt, to_wgs84.get(), true), first);
    // TOWGS84 is read as position-vector rotations: the physical
    // transformation is the one written.
    const auto* matrix = dynamic_cast<const transformation_matrix*>(to_wgs84.get());
    // The cast gives null if the builder chose another transformation class, and the lines below
    // dereference the result.
    ASSERT_NE(matrix, nullptr);
    // Brings either convention to position-vector sense, so the check does not depend on which one
    // the builder stores. A coordinate-frame matrix would hold -1.2345678 and be flipped to the
    // same positive angle.
    const double sign = matrix->convention() == convention::coordinate_frame ? -1.0 : 1.0;
    // Multiplying by the unit factor makes the comparison independent of the stored unit. The
    // angle is about 5.985e-06 radians, so the tolerance of 1e-18 still demands agreement to
    // roughly twelve digits.
    EXPECT_NEAR(sign * matrix->rotations()[0] * matrix->angular_unit().factor(),
                1.2345678 * unit_of_measure::arcsecond().factor(), 1e-18); // radians
}

} // namespace
