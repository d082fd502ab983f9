#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/transformation_grid_operation.h"
#include "geo2/projections/transverse_mercator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Hvl::geo2;

namespace
{

// The British national grid's projection (EPSG 27700's parameters), on
// whatever ellipsoid: the OSTN factories put their own on it.
transverse_mercator tg_national_grid()
{
    constexpr double rad = 0.017453292519943295;
    return transverse_mercator(datum_ellipsoid::wgs_84(), plane_pair(-2.0 * rad, 49.0 * rad),
                               plane_pair(400000.0, -100000.0), 0.9996012717);
}

transformation_matrix tg_amersfoort_helmert()
{
    // EPSG 15739's values, Amersfoort to ETRS89 (coordinate frame).
    return transformation_matrix(565.4171, 50.3319, 465.5524, 1.9342, -1.6677, 9.1019, 4.0725,
                                 unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                 unit_of_measure::part_per_million(), helmert_convention::coordinate_frame,
                                 helmert_form::exact);
}

const geodetic_datum& tg_amersfoort()
{
    static const geodetic_datum d("Amersfoort", datum_ellipsoid::bessel_1841(), datum_meridian::greenwich());
    return d;
}

const geodetic_datum& tg_etrs89()
{
    static const geodetic_datum d("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    return d;
}

struct tg_factory_case {
    const char* legend;
    std::function<std::unique_ptr<transformation_grid>()> make;
    int32_t variant;
    const char* method;
    int32_t code;
    uint16_t coordinate_kind;
    int32_t format;
    const char* x_file;
    const char* y_file;
};

} // namespace

TEST(TransformationGridFactories, VariantsMethodsAndFileNames)
{
    const transverse_mercator tm = tg_national_grid();
    const transformation_matrix helmert = tg_amersfoort_helmert();
    const tg_factory_case cases[] = {
        {"nadcon plain", [] { return make_nadcon_transformation("conus"); }, 1, "NADCON", 9613, 530, 8, "conus.los",
         "conus.las"},
        {"nadcon hpgn", [] { return make_nadcon_transformation("flhpgn"); }, 2, "NADCON", 9613, 530, 8,
         "flhpgn.los", "flhpgn.las"},
        {"nadcon HPGN any case", [] { return make_nadcon_transformation("FLHpGn"); }, 2, "NADCON", 9613, 530, 8,
         "FLHpGn.los", "FLHpGn.las"},
        // The substring test: a name with .las keeps it and gains .los.
        {"nadcon conus.las", [] { return make_nadcon_transformation("conus.las"); }, 1, "NADCON", 9613, 530, 8,
         "conus.las.los", "conus.las"},
        {"nadcon .LOS kept", [] { return make_nadcon_transformation("conus.LOS"); }, 1, "NADCON", 9613, 530, 8,
         "conus.LOS", "conus.LOS.las"},
        {"ntv2 plain", [] { return make_ntv2_transformation("ntv2_0"); }, 3, "NTv2", 9615, 530, 6, "ntv2_0.gsb", ""},
        {"ntv2 .GSB kept", [] { return make_ntv2_transformation("BETA2007.GSB"); }, 3, "NTv2", 9615, 530, 6,
         "BETA2007.GSB", ""},
        {"ostn02", [&] { return make_ostn02_transformation(&tm); }, 7952, "OSTN", 9633, 4116, 10, "OSTN02E.BIN",
         "OSTN02N.BIN"},
        {"ostn15", [&] { return make_ostn15_transformation(&tm); }, 7953, "OSTN", 9633, 4116, 10, "OSTN15E.BIN",
         "OSTN15N.BIN"},
        {"rdnaptrans default name",
         [&] { return make_rdnaptrans_transformation("", &helmert, &tg_amersfoort(), &tg_etrs89()); }, 9282, "NTv2",
         9615, 530, 6, "rdtrans2018.gsb", ""},
        {"unknown variant", [] { return std::make_unique<transformation_grid>(4); }, 4, "unknown transformation", -1,
         0, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const std::unique_ptr<transformation_grid> t = c.make();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->family(), transformation_family::grid);
        EXPECT_EQ(t->variant(), c.variant);
        EXPECT_EQ(t->method_name(), c.method);
        EXPECT_EQ(t->class_method_code(), c.code);
        EXPECT_EQ(t->coordinate_kind(), c.coordinate_kind);
        if (c.code < 0) {
            EXPECT_EQ(t->shift(), nullptr);
            continue;
        }
        EXPECT_TRUE(t->is_parameter_set(tp_coordinate_kind));
        const shift_grid* s = t->shift();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name(), "grid shift");
        EXPECT_EQ(s->components(), shift_components::position);
        EXPECT_EQ(s->file_format(), c.format);
        EXPECT_EQ(s->x_file(), c.x_file);
        EXPECT_EQ(s->y_file(), c.y_file);
        EXPECT_EQ(t->operation_type(), operation_type::transformation_grid);
        EXPECT_FALSE(t->is_identity());
        EXPECT_EQ(t->create_transform(), nullptr);
    }
}

TEST(TransformationGridFactories, ShiftFieldsOfTheFourKinds)
{
    const transverse_mercator tm = tg_national_grid();
    const auto nadcon = make_nadcon_transformation("conus");
    EXPECT_DOUBLE_EQ(nadcon->shift()->value_factors()[0], 1.0 / 3600.0);
    EXPECT_DOUBLE_EQ(nadcon->shift()->value_factors()[1], -1.0 / 3600.0);
    EXPECT_DOUBLE_EQ(nadcon->shift()->value_factors()[2], 1.0);
    EXPECT_EQ(nadcon->shift()->data_mask(), 0.0);
    const auto ntv2 = make_ntv2_transformation("x");
    EXPECT_EQ(ntv2->shift()->value_factors()[1], 1.0);
    for (const auto& ostn : {make_ostn02_transformation(&tm), make_ostn15_transformation(&tm)}) {
        EXPECT_EQ(ostn->shift()->value_factors()[0], -1.0);
        EXPECT_EQ(ostn->shift()->value_factors()[2], -1.0);
        EXPECT_EQ(ostn->shift()->data_mask(), -999.0);
        ASSERT_NE(ostn->source_projection(), nullptr);
        ASSERT_NE(ostn->target_projection(), nullptr);
        EXPECT_EQ(ostn->source_projection()->ellipsoid(), datum_ellipsoid::grs_1980());
        EXPECT_EQ(ostn->target_projection()->ellipsoid(), datum_ellipsoid::airy_1830());
        // The caller's projection is not touched.
        EXPECT_EQ(tm.ellipsoid(), datum_ellipsoid::wgs_84());
    }
}

TEST(TransformationGridFactories, NullResultsAndIdentities)
{
    EXPECT_EQ(make_nadcon_transformation(""), nullptr);
    EXPECT_EQ(make_ntv2_transformation(""), nullptr);
    EXPECT_EQ(make_ostn02_transformation(nullptr), nullptr);
    EXPECT_EQ(make_ostn15_transformation(nullptr), nullptr);
    const identity not_a_projection;
    EXPECT_EQ(make_ostn02_transformation(&not_a_projection), nullptr);

    // Without shift: type 0, an identity with an identity transform, no operation.
    const transformation_grid empty(3);
    EXPECT_EQ(empty.operation_type(), operation_type::null);
    EXPECT_TRUE(empty.is_identity());
    const std::unique_ptr<transform> id = empty.create_transform();
    EXPECT_NE(dynamic_cast<identity*>(id.get()), nullptr);
    EXPECT_EQ(empty.create_operation(), nullptr);
    EXPECT_EQ(empty.coordinate_kind(), 0);

    // An identity Helmert part is not kept; a real one is a copy.
    const shift_ntv2 shift;
    const transformation_matrix none;
    const transformation_grid plain(3, &shift, &none);
    EXPECT_EQ(plain.helmert(), nullptr);
    const transformation_matrix helmert = tg_amersfoort_helmert();
    const transformation_grid with(3, &shift, &helmert);
    ASSERT_NE(with.helmert(), nullptr);
    EXPECT_NE(with.helmert(), &helmert);

    // A projected shift needs both projections.
    const shift_ostn15 ostn;
    const transverse_mercator tm = tg_national_grid();
    const transformation_grid one_side(7953, &tm, &ostn, nullptr, nullptr);
    EXPECT_EQ(one_side.create_operation(), nullptr);
}

TEST(TransformationGridFactories, RdnaptransHelmertPartWithFixedHeights)
{
    const transformation_matrix helmert = tg_amersfoort_helmert();
    const auto t = make_rdnaptrans_transformation("", &helmert, &tg_amersfoort(), &tg_etrs89());
    ASSERT_NE(t, nullptr);
    const auto* part = dynamic_cast<const transformation_matrix*>(t->helmert());
    ASSERT_NE(part, nullptr);
    double source_height = -1.0, target_height = -1.0;
    ASSERT_TRUE(part->heights(source_height, target_height, unit_of_measure::meter()));
    EXPECT_EQ(source_height, 0.0);
    EXPECT_EQ(target_height, 43.0);
    EXPECT_EQ(part->source_ellipsoid(), datum_ellipsoid::bessel_1841());
    EXPECT_EQ(part->target_ellipsoid(), datum_ellipsoid::grs_1980());
    // A name of its own is kept; no datums give no Helmert part.
    const auto named = make_rdnaptrans_transformation("rd_own", &helmert, nullptr, nullptr);
    EXPECT_EQ(named->shift()->x_file(), "rd_own.gsb");
    EXPECT_EQ(named->helmert(), nullptr);
    EXPECT_EQ(named->variant(), 9282);
}

TEST(TransformationGrid, CopiesAndSettersHoldTheirOwnMembers)
{
    const transverse_mercator tm = tg_national_grid();
    const transformation_matrix helmert = tg_amersfoort_helmert();
    const auto ostn = make_ostn15_transformation(&tm);
    ostn->set_helmert(&helmert);
    const transformation_grid copy(*ostn);
    EXPECT_NE(copy.shift(), ostn->shift());
    EXPECT_NE(copy.source_projection(), ostn->source_projection());
    EXPECT_NE(copy.helmert(), ostn->helmert());
    EXPECT_EQ(*copy.shift(), *ostn->shift());
    EXPECT_EQ(copy.target_projection()->ellipsoid(), datum_ellipsoid::airy_1830());
    const auto cloned = ostn->clone();
    EXPECT_NE(dynamic_cast<transformation_grid*>(cloned.get()), nullptr);

    // Setting the held member again keeps it.
    const shift_grid* held = ostn->shift();
    ostn->set_shift(held);
    EXPECT_EQ(ostn->shift(), held);
    const map_projection* projection = ostn->source_projection();
    ostn->set_source_projection(projection);
    EXPECT_EQ(ostn->source_projection(), projection);
    ostn->set_shift(nullptr);
    EXPECT_TRUE(ostn->is_identity());
    EXPECT_EQ(ostn->operation_type(), operation_type::null);
}
