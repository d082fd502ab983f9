// The vertical datum operation: summing the models' corrections, its ends
// and numbering, the ownership of its entries, and a geoid grid with a
// fixed offset against PROJ's vgridshift at positions given in UTM.
#include "geo2/grids/tests/grids_test_support.h"
#include "geo2/grids/tin_height_operation.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_datum_operation.h"
#include "geo2/projections/transverse_mercator.h"
#include "tools/test-support/reference_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Hvl::geo2;
using gridtest::data_file;
using gridtest::proj_grid;

// Used for the positions, the operations' ends and the models alike; they must agree, since an
// operation refuses a position with another datum code.
constexpr int32_t vdo_wgs84 = 7; // the owner's datum index of WGS 84

// The coordinate manager's part the operation needs: UTM zone 32 north on
// WGS 84 to geographic radians of datum 7 ("WGS 84"). Any other request
// leaves the position without a value.
class vdo_utm_owner : public operation_owner {
public:
    // Keeps the reverse projection of UTM zone 32; the last argument selects the northern half.
    vdo_utm_owner()
        : to_geographic_(transverse_mercator::utm_zone(datum_ellipsoid::wgs_84(), 32, true))
    {
    }

    // The lookups find nothing: this owner knows no other operations, so an operation under test
    // can only get help through position_to.
    operation* find_operation(int32_t, uint16_t, int32_t) override { return nullptr; }
    operation* find_operation(int32_t, uint16_t, const std::string&) override { return nullptr; }
    operation* find_operation_by_end(uint16_t, int32_t) override { return nullptr; }
    operation* find_operation_by_end(uint16_t, const std::string&) override { return nullptr; }
    operation* find_operation_by_code(int32_t, int32_t) override { return nullptr; }
    operation* find_operation_by_code(int32_t, const std::string&) override { return nullptr; }
    // Counts the request before checking it, so a refused conversion counts too and the grid test
    // can tell exactly how often the operation turned to its owner.
    void position_to(position_item& p, int32_t datum, uint16_t wanted) override
    {
        ++conversions;
        // Source and wanted datum must both be 7, the position projected and the wanted kind
        // geographic radians. Otherwise the position is invalidated, so a wrong request shows up
        // as a missing value and not as a wrong height.
        if (datum != vdo_wgs84 || p.code() != vdo_wgs84 || (p.kind() & kind::projected) == 0 ||
            wanted != kind::geographic_radians) {
            p.invalidate();
            return;
        }
        vertex3 g = to_geographic_.apply(p.value());
        // The height passes through unchanged: only the horizontal position is converted, and the
        // projection has no say in z.
        g.z = p.value().z;
        p.set_kind(wanted);
        p.store_value(g);
    }
    void position_to(position_item& p, const std::string& datum, uint16_t wanted) override
    {
        // A name other than "WGS 84" becomes -1, which the overload by index refuses.
        position_to(p, datum == "WGS 84" ? vdo_wgs84 : -1, wanted);
    }
    void set_result_policy(int32_t mode) override { result.set_mode(mode); }
    error_policy& result_policy() override { return result; }
    void set_second_policy(int32_t mode) override { second.set_mode(mode); }
    error_policy& second_policy() override { return second; }

    // Calls of position_to so far, including those by name, which pass through the overload by
    // index.
    int conversions = 0;
    error_policy result{0};
    error_policy second{0};

private:
    reverse_transverse_mercator to_geographic_;
};

// A model operation without a value anywhere: its result carries the
// "no value" flag of a point outside a model.
class vdo_no_value_operation : public operation {
public:
    // Both ends take positions of any kind, so the missing value comes from this operation and not
    // from a refusal of the input.
    vdo_no_value_operation()
        : operation(kind::any, kind::any, "WGS 84", "WGS 84", operation_type::grid_height)
    {
        set_codes(vdo_wgs84);
    }
    void release() override {}
    std::unique_ptr<operation> clone() const override { return std::make_unique<vdo_no_value_operation>(*this); }
    position_item* forward(const position_item& in) override
    {
        target_.store_value(in.value());
        // Set after the value, so that this flag is the state the caller sees whatever storing the
        // value did to it. The input's height stays in the result.
        target_.set_state(state::no_value_second);
        return &target_;
    }
    // Backward does the same as forward, so the sum has to stop in either direction.
    position_item* backward(const position_item& in) override { return forward(in); }
};

// A shift in height only: with x and y at zero, a model's correction is exactly dz.
fixed_shift_operation vdo_shift(double dz) { return fixed_shift_operation(vertex3(0.0, 0.0, dz), "WGS 84", vdo_wgs84); }

// A position for the source end of the operation, at a fixed place in UTM metres. vdo_datum_height
// gives the same place for the target end; the two differ in kind alone, and that decides which
// direction accepts them.
position_item vdo_ellipsoidal(double h)
{
    return position_item("WGS 84", vdo_wgs84, kind::projected_metres, vertex3(480000.0, 5700000.0, h));
}

position_item vdo_datum_height(double h)
{
    return position_item("WGS 84", vdo_wgs84, kind::projected_vertical, vertex3(480000.0, 5700000.0, h));
}

// Gives both ends the datum's name and code. Without this the operation would not accept the test
// positions.
void vdo_name_ends(operation& op)
{
    op.set_names("WGS 84");
    op.set_codes(vdo_wgs84);
}

constexpr double vdo_tol_m = 1e-9; // sums of a few doubles

TEST(vertical_datum_operation, without_models_keeps_height_and_state)
{
    // The vector type is written out because bare braces would not say which constructor is meant.
    vertical_datum_operation op(std::vector<const operation*>{});
    EXPECT_EQ(op.type(), operation_type::vertical_datum);
    EXPECT_EQ(op.source_end().kind(), kind::projected_metres);
    EXPECT_EQ(op.target_end().kind(), kind::projected_vertical);
    vdo_name_ends(op);
    const position_item in = vdo_ellipsoidal(10.0);
    const position_item* out = op.forward(in);
    // Exact comparison: with nothing to add, the height must come through bit for bit.
    EXPECT_EQ(out->value().z, 10.0);
    EXPECT_EQ(out->state(), in.state());
    // The place is the same but the height now has another meaning, so the kind must change even
    // when the number does not.
    EXPECT_TRUE(out->kind() & kind::vertical_height);
    EXPECT_FALSE(out->kind() & kind::ellipsoidal_height);
    EXPECT_EQ(op.assign_numbers(3), 5); // source 3, target 4
}

TEST(vertical_datum_operation, sums_corrections_and_subtracts_them_backward)
{
    const fixed_shift_operation up = vdo_shift(1.2);
    const fixed_shift_operation down = vdo_shift(-0.3);
    vertical_datum_operation op({&up, &down});
    ASSERT_EQ(op.operation_count(), 2u);
    // Operations passed to the constructor are cloned, so up and down stay the caller's and may go
    // out of scope first.
    EXPECT_NE(op.operation_at(0), &up); // its own clones
    vdo_name_ends(op);

    const position_item* out = op.forward(vdo_ellipsoidal(10.0));
    ASSERT_TRUE(out->is_valid());
    // The corrections are added as they stand: 10 + 1.2 - 0.3 = 10.9. Backward subtracts the same
    // sum.
    EXPECT_NEAR(out->value().z, 10.9, vdo_tol_m);
    EXPECT_EQ(out->value().x, 480000.0);
    EXPECT_EQ(out->kind(), kind::projected_vertical);

    const position_item* back = op.backward(vdo_datum_height(10.9));
    ASSERT_TRUE(back->is_valid());
    EXPECT_NEAR(back->value().z, 10.0, vdo_tol_m);
    EXPECT_EQ(back->kind(), kind::projected_metres);

    // A copy holds clones of its own and gives the same.
    const std::unique_ptr<operation> copy = op.clone();
    // The names and codes set before cloning must come along, or the copy would refuse this
    // position.
    EXPECT_NEAR(copy->forward(vdo_ellipsoidal(10.0))->value().z, 10.9, vdo_tol_m);
}

TEST(vertical_datum_operation, a_model_without_value_ends_the_sum)
{
    const fixed_shift_operation up = vdo_shift(1.2);
    const vdo_no_value_operation none;
    const fixed_shift_operation down = vdo_shift(-0.3);
    // The operation without a value stands in the middle on purpose, to show that neither the sum
    // before it nor the entry after it reaches the result.
    vertical_datum_operation op({&up, &none, &down});
    vdo_name_ends(op);
    const position_item* out = op.forward(vdo_ellipsoidal(10.0));
    EXPECT_FALSE(out->is_valid());
    EXPECT_EQ(out->state(), state::no_value_second);
    // The input height, not the partial sum 11.2. The state is the one the failing entry reported.
    EXPECT_EQ(out->value().z, 10.0);
    const position_item* back = op.backward(vdo_datum_height(10.0));
    EXPECT_EQ(back->state(), state::no_value_second);
    EXPECT_EQ(back->value().z, 10.0);
}

TEST(vertical_datum_operation, accepts_ellipsoidal_source_and_datum_target_heights)
{
    vertical_datum_operation op(std::vector<const operation*>{});
    vdo_name_ends(op);
    // For each position, whether the source end and the target end accept it. The code decides
    // when there is one: 8 is refused despite the right name. Only with code -1 is the name
    // compared. A geographic position passes as source, so the place need not be projected.
    struct accept_case {
        const char* legend;
        position_item p;
        bool source;
        bool target;
    } cases[] = {
        {"ellipsoidal height", vdo_ellipsoidal(1.0), true, false},
        {"datum height", vdo_datum_height(1.0), false, true},
        {"geographic, same datum", position_item("WGS 84", vdo_wgs84, kind::geographic_radians), true, false},
        {"other datum code", position_item("WGS 84", 8, kind::projected_metres), false, false},
        {"no code, same name", position_item("WGS 84", -1, kind::projected_vertical), false, true},
        {"no code, other name", position_item("ETRS89", -1, kind::projected_metres), false, false},
    };
    for (const accept_case& c : cases) {
        EXPECT_EQ(op.accepts_source(c.p), c.source) << c.legend;
        EXPECT_EQ(op.accepts_target(c.p), c.target) << c.legend;
    }
    // A refused input gives no converted value.
    EXPECT_TRUE(op.forward(vdo_datum_height(1.0))->state() & state::invalid_input);
    EXPECT_TRUE(op.backward(vdo_ellipsoidal(1.0))->state() & state::invalid_input);

    // The operation finds itself by type together with the datum's code or name. Both have to fit:
    // the right code with another type, or the right type with code 8, gives null.
    EXPECT_EQ(op.find_by_type_and_end(operation_type::vertical_datum, kind::any, vdo_wgs84), &op);
    EXPECT_EQ(op.find_by_type_and_end(operation_type::vertical_datum, kind::any, "WGS 84"), &op);
    EXPECT_EQ(op.find_by_type_and_code(operation_type::vertical_datum, vdo_wgs84), &op);
    EXPECT_EQ(op.find_by_type_and_end(operation_type::geodetic_datum, kind::any, vdo_wgs84), nullptr);
    EXPECT_EQ(op.find_by_type_and_code(operation_type::vertical_datum, 8), nullptr);
}

TEST(vertical_datum_operation, numbers_owner_and_entries)
{
    const fixed_shift_operation a = vdo_shift(1.0);
    const fixed_shift_operation b = vdo_shift(2.0);
    vertical_datum_operation op({&a, &b});
    // The sum's own ends enclose its entries: source 5, first entry 6 and 7, second entry 8 and 9,
    // target 10. The return value 11 is the next free number, two for each operation.
    EXPECT_EQ(op.assign_numbers(5), 11);
    EXPECT_EQ(op.source_number(), 5);
    EXPECT_EQ(op.operation_at(0)->source_number(), 6);
    EXPECT_EQ(op.operation_at(0)->target_number(), 7);
    EXPECT_EQ(op.operation_at(1)->source_number(), 8);
    EXPECT_EQ(op.operation_at(1)->target_number(), 9);
    EXPECT_EQ(op.target_number(), 10);

    vdo_utm_owner owner;
    op.set_owner(&owner);
    // Setting the owner must reach the entries too, because a grid among them asks its owner to
    // convert positions.
    EXPECT_EQ(op.operation_at(1)->owner(), &owner);

    // A caller's operation listed twice: both entries go, the operation
    // stays the caller's (ASan reports a bad free otherwise).
    fixed_shift_operation callers = vdo_shift(0.5);
    // Unlike the constructor, add_operation takes the caller's object itself and makes no clone,
    // so its owner is set directly. The null pointer below is ignored, which keeps the count at
    // four.
    op.add_operation(&callers);
    op.add_operation(&callers);
    op.add_operation(nullptr);
    EXPECT_EQ(callers.owner(), &owner);
    ASSERT_EQ(op.operation_count(), 4u);
    // One call removes each entry with this address. If one were left, it would dangle once the
    // caller's object is gone.
    op.remove_operation(&callers);
    ASSERT_EQ(op.operation_count(), 2u);
    EXPECT_EQ(callers.offset().z, 0.5);

    // An own clone removed is deleted (LeakSanitizer reports it otherwise),
    // as are the rest when the operation is released.
    op.remove_operation(op.operation_at(0));
    ASSERT_EQ(op.operation_count(), 1u);
    // The second clone has moved up to index 0.
    EXPECT_EQ(static_cast<fixed_shift_operation*>(op.operation_at(0))->offset().z, 2.0);
    op.release();
    EXPECT_EQ(op.operation_count(), 0u);
}

// The datum's geoid grid on egm96_15.gtx and an offset of 0.5 m, run
// forward and backward at UTM positions the owner converts for the grid.
class vertical_datum_egm96 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // proj-data is a separate package, so the tests are skipped where the grid is not
        // installed.
        if (!std::filesystem::exists(proj_grid("egm96_15.gtx")))
            HVL_SKIP_WITHOUT_REFERENCE("proj-data grid egm96_15.gtx is absent (apt-get install proj-data)");
        const std::filesystem::path file(proj_grid("egm96_15.gtx"));
        egm.set_name("EGM96");
        // The geoid takes folder and file name separately, so the full path is split here.
        egm.set_model_file_path(file.parent_path().string(), false);
        egm.set_model_file(file.filename().string(), false);
        egm.set_file_format(grid_format::gtx, false);
        egm.set_file_unit_code(file_unit::degrees, false);

        std::ifstream in(data_file("vertical_datum_references.txt"));
        reference r;
        // Seven numbers per row, read until the first failure. A missing file or a damaged row
        // ends the loop early and then fails the count of 200.
        while (in >> r.e >> r.n >> r.h >> r.lon >> r.lat >> r.fwd >> r.inv)
            references.push_back(r);
        ASSERT_EQ(references.size(), 200u);
    }

    // Returns the datum's operation ready to run: owner set for the conversion to geographic, ends
    // named to accept the test positions. The datum keeps ownership, so the reference is good only
    // as long as the datum keeps that operation.
    operation& datum_operation()
    {
        operation* op = datum.get_operation();
        op->set_owner(&owner);
        vdo_name_ends(*op);
        return *op;
    }

    struct reference {
        // Position in UTM metres with the height h, the same place in degrees, and the heights
        // that vgridshift gives for h forward and inverse. Both results start from the same h. The
        // degrees serve only to name a failing point.
        double e, n, h, lon, lat, fwd, inv;
    };
    // The kind picks the direction this position is meant for: projected_metres for forward,
    // projected_vertical for backward.
    position_item at(const reference& r, uint16_t k, double h) const
    {
        return position_item("WGS 84", vdo_wgs84, k, vertex3(r.e, r.n, h));
    }

    geoid_grid_bilinear egm;
    vertical_datum datum{"EGM96 height"};
    vdo_utm_owner owner;
    std::vector<reference> references;
};

// vgridshift values are printed to 1 nm; the UTM round trip moves the
// point by well under a millimetre, where the geoid changes by nanometres.
constexpr double vdo_vgrid_tol_m = 1e-6;

TEST_F(vertical_datum_egm96, matches_vgridshift_less_the_offset)
{
    ASSERT_NE(datum.add_geoid_model(egm, "WGS 84", vdo_wgs84), nullptr);
    ASSERT_NE(datum.add_fixed_offset_model(0.5, "WGS 84", vdo_wgs84), nullptr);
    operation& op = datum_operation();
    for (const reference& r : references) {
        const position_item* out = op.forward(at(r, kind::projected_metres, r.h));
        ASSERT_TRUE(out->is_valid()) << r.lon << " " << r.lat;
        // The references hold the grid alone, so the offset is applied here: less 0.5 forward,
        // plus 0.5 backward.
        EXPECT_NEAR(out->value().z, r.fwd - 0.5, vdo_vgrid_tol_m) << r.lon << " " << r.lat;
        // Exactly equal: the position is converted to geographic only to read the grid, and the
        // result must keep the caller's own coordinates.
        EXPECT_EQ(out->value().x, r.e);
        const position_item* back = op.backward(at(r, kind::projected_vertical, r.h));
        ASSERT_TRUE(back->is_valid()) << r.lon << " " << r.lat;
        EXPECT_NEAR(back->value().z, r.inv + 0.5, vdo_vgrid_tol_m) << r.lon << " " << r.lat;
    }
    // The grid is reached through the owner; the offset needs no conversion.
    EXPECT_EQ(owner.conversions, 2 * static_cast<int>(references.size()));
}

TEST_F(vertical_datum_egm96, built_operation_takes_an_added_geoid_and_drops_it_again)
{
    ASSERT_NE(datum.add_fixed_offset_model(0.5, "WGS 84", vdo_wgs84), nullptr);
    // Built while the datum holds only the offset. The reference is used to the end of the test,
    // so the datum must go on changing this operation and not replace it.
    operation& op = datum_operation();
    const reference& r = references.front();
    EXPECT_NEAR(op.forward(at(r, kind::projected_metres, r.h))->value().z, r.h - 0.5, vdo_tol_m);

    vertical_model* geoid_entry = datum.add_geoid_model(egm, "WGS 84", vdo_wgs84);
    ASSERT_NE(geoid_entry, nullptr);
    ASSERT_EQ(datum.cached_operation(), &op);
    // The geoid added afterwards must also have received the owner, or it could not convert this
    // UTM position. The position is the same as before, so a result kept from the first run would
    // show here.
    EXPECT_NEAR(op.forward(at(r, kind::projected_metres, r.h))->value().z, r.fwd - 0.5, vdo_vgrid_tol_m);

    datum.remove_model(geoid_entry);
    // Back to the offset alone, and therefore to the narrow tolerance: no grid value enters the
    // sum.
    EXPECT_NEAR(op.forward(at(r, kind::projected_metres, r.h))->value().z, r.h - 0.5, vdo_tol_m);
}

} // namespace
