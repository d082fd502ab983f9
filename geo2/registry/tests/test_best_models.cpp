// The best geoid and shift model descriptions by year and area of use.
#include "geo2/registry/best_models.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include "geo2/registry/tests/dataset_registry.h"

#include <gtest/gtest.h>

namespace pst = Hvl::geo2::predefined;

namespace {


// Sets just the four fields the selection is tested on; all others keep their defaults. An empty
// area stands for a model without an area of use.
pst::geoid_model_ptr geoid_description(int32_t id, int32_t vertical, int32_t year, const std::string& area)
{
    auto m = std::make_shared<Hvl::geo2::wkt::geoid_model_info>();
    m->id = pst::model_identifier(id);
    m->vertical_crs_code = vertical;
    m->reference_year = year;
    m->area_name = area;
    return m;
}

pst::shift_model_ptr shift_description(int32_t id, int32_t source, int32_t target, int32_t year)
{
    auto m = std::make_shared<Hvl::geo2::wkt::shift_model_info>();
    m->id = pst::model_identifier(id);
    m->source_crs_code = source;
    m->target_crs_code = target;
    // Only description 3 carries a projected code, so a search for 28992 has a single candidate.
    m->projected_crs_code = id == 3 ? 28992 : 0;
    m->reference_year = year;
    return m;
}

// The stores hold pointers to the caches, so each cache is declared before its store: members are
// built in that order and destroyed in reverse. The tests use const objects, so loading has to
// happen in the constructor.
struct best_stores {
    pst::geoid_cache files{[] {
        // Model 3 has the greatest year of all but another vertical CRS, so a choice by year alone
        // would give the wrong model for 5709.
        return pst::geoid_model_list{geoid_description(1, 5709, 2008, "Netherlands - onshore"),
                                     geoid_description(2, 5709, 2018, ""), geoid_description(3, 5714, 2020, "")};
    }};
    pst::geoid_cache legacy{[] {
        // Ties with model 2 on vertical CRS and year; only the area differs.
        return pst::geoid_model_list{geoid_description(905, 5709, 2018, "Netherlands - onshore")};
    }};
    pst::geoid_model_store geoids{&files, &legacy};
    pst::shift_cache shift_list{[] {
        return pst::shift_model_list{shift_description(1, 4326, 4258, 2000), shift_description(2, 4258, 4326, 2000),
                                     shift_description(3, 4289, 4258, 2010)};
    }};
    pst::shift_model_store shifts{&shift_list};
    best_stores()
    {
        geoids.load();
        shifts.load();
    }
};

} // namespace

TEST(best_models, without_a_position_the_greatest_year_wins_and_the_files_before_the_catalogue)
{
    const best_stores s;
    // The pair -999.0, -999.0 means no position. Candidates for 5709 are model 1 (2008), model 2
    // (2018) and model 905 (2018).
    const pst::geoid_model_ptr best = pst::best_geoid_model(s.geoids, regtest::guarded_dataset_registry(), 5709, -999.0, -999.0);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->id, pst::model_identifier(2)) << "2018 in the files before 2018 in the catalogue";
    EXPECT_EQ(pst::best_geoid_model(s.geoids, regtest::guarded_dataset_registry(), 4000, -999.0, -999.0), nullptr);
}

TEST(best_models, a_position_takes_the_area_of_use_by_its_name)
{
    ASSERT_TRUE(regtest::dataset_registry().is_loaded()) << regtest::dataset_registry().last_error();
    const best_stores s;
    // Longitude comes first, then latitude. Models 1 and 905 both cover the point, and 2018 beats
    // 2008.
    const pst::geoid_model_ptr utrecht = pst::best_geoid_model(s.geoids, regtest::guarded_dataset_registry(), 5709, 5.12, 52.09);
    ASSERT_NE(utrecht, nullptr);
    EXPECT_EQ(utrecht->id, pst::model_identifier(905)) << "the model without an area is skipped";
    // Model 2 matches the vertical CRS but has no area, so it does not serve as a fallback outside
    // the Netherlands.
    EXPECT_EQ(pst::best_geoid_model(s.geoids, regtest::guarded_dataset_registry(), 5709, 2.35, 48.85), nullptr) << "Paris";
    EXPECT_TRUE(pst::position_in_area(regtest::guarded_dataset_registry(), "Netherlands - onshore", 5.12, 52.09));
    EXPECT_FALSE(pst::position_in_area(regtest::guarded_dataset_registry(), "No such area", 5.12, 52.09));
    EXPECT_TRUE(pst::position_in_area(regtest::guarded_dataset_registry(), "", 5.12, -999.0));
}

TEST(best_models, shift_descriptions_either_way_and_only_without_a_position)
{
    const best_stores s;
    // Description 2 is stored exactly as asked and has the same year, yet 1 wins: direction gives
    // no preference, so a caller has to compare the source and target codes itself.
    const pst::shift_model_ptr either = pst::best_shift_model(s.shifts, regtest::guarded_dataset_registry(), 4258, 4326, -999.0, -999.0);
    ASSERT_NE(either, nullptr);
    EXPECT_EQ(either->id, pst::model_identifier(1)) << "4326 to 4258 found for 4258, 4326; first on the tie";
    EXPECT_EQ(pst::best_shift_model(s.shifts, regtest::guarded_dataset_registry(), 4258, 4326, 5.12, 52.09), nullptr)
        << "the shift reader gives no area name";
    const pst::shift_model_ptr projected =
        pst::best_projected_shift_model(s.shifts, regtest::guarded_dataset_registry(), 28992, -999.0, -999.0);
    ASSERT_NE(projected, nullptr);
    EXPECT_EQ(projected->id, pst::model_identifier(3));
    EXPECT_EQ(pst::best_projected_shift_model(s.shifts, regtest::guarded_dataset_registry(), 28992, 5.12, 52.09), nullptr);
}
