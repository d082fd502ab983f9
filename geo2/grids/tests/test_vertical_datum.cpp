// The vertical datum: its related references, its models (adding, finding,
// removing, copying) and the names it derives from them.
#include "geo2/grids/datums_item.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_datum_operation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Hvl::geo2;

// An unset reference has empty texts and -1 for its numbers. The checks are EXPECTs, so one run
// shows each field that is wrong.
void expect_empty_reference(const authorized_index_item& r)
{
    EXPECT_EQ(r.name(), "");
    EXPECT_EQ(r.index(), -1);
    EXPECT_EQ(r.authority_name(), "");
    EXPECT_EQ(r.authority_code(), -1);
}

// Sets name, index and code with the authority fixed to "EPSG", which expect_reference takes for
// granted.
void fill_reference(authorized_index_item& r, const std::string& name, int index, int code)
{
    r.set_name(name);
    r.set_index(index);
    r.set_authority(authority("EPSG", code));
}

void expect_reference(const authorized_index_item& r, const std::string& name, int index, int code)
{
    EXPECT_EQ(r.name(), name);
    EXPECT_EQ(r.index(), index);
    EXPECT_EQ(r.authority_name(), "EPSG");
    EXPECT_EQ(r.authority_code(), code);
}

// The three references differ in name, index and code, so a copy that mixes them up or fills one
// from another fails in expect_filled. The two functions hold the same values and must be changed
// together.
datums_item filled_references()
{
    datums_item d;
    fill_reference(d.first_reference(), "first", 1, 101);
    fill_reference(d.second_reference(), "second", 2, 102);
    fill_reference(d.third_reference(), "ETRS89 to NAP height", 3, 9286);
    return d;
}

void expect_filled(const datums_item& d)
{
    expect_reference(d.first_reference(), "first", 1, 101);
    expect_reference(d.second_reference(), "second", 2, 102);
    expect_reference(d.third_reference(), "ETRS89 to NAP height", 3, 9286);
}

TEST(datums_item, starts_empty_and_resets_to_empty)
{
    datums_item fresh;
    expect_empty_reference(fresh.first_reference());
    expect_empty_reference(fresh.second_reference());
    expect_empty_reference(fresh.third_reference());

    datums_item d = filled_references();
    expect_filled(d);
    // Reset is tried on a filled item, where a field left out would still show its old value.
    d.reset_references();
    expect_empty_reference(d.first_reference());
    expect_empty_reference(d.second_reference());
    expect_empty_reference(d.third_reference());
}

TEST(datums_item, copies_assigns_and_moves_all_three)
{
    const datums_item source = filled_references();

    datums_item copied(source);
    expect_filled(copied);

    datums_item assigned;
    assigned.assign_references(source);
    expect_filled(assigned);
    // Assigning an item to itself must keep its contents; clearing the target before copying would
    // empty the source as well.
    assigned.assign_references(assigned);
    expect_filled(assigned);

    // Only the new item is checked; nothing is asked of the one moved from.
    datums_item moved_from = filled_references();
    datums_item moved(std::move(moved_from));
    expect_filled(moved);
}

// A gtx geoid of its own name and file; no file is read by these tests.
geoid_grid_bilinear vd_geoid(const std::string& name, const std::string& file)
{
    // Holds the description only: name, file and format can be set although the file does not
    // exist. The file is first needed when an operation is built from the model.
    geoid_grid_bilinear g;
    g.set_name(name);
    g.set_model_file(file, false);
    g.set_file_format(grid_format::gtx, false);
    return g;
}

// The datum's operation named after the models' datum ("WGS 84", 7), run
// forward from height h at one projected position.
double vd_forward_height(vertical_datum& d, double h)
{
    // The operation belongs to the datum, which returns the same one on later calls, so names and
    // codes are simply set again each time. They must equal those of the position below, or the
    // operation refuses the input. The height is returned by value, as the result lives in the
    // operation and the next run overwrites it.
    operation* op = d.get_operation();
    op->set_names("WGS 84");
    op->set_codes(7);
    const position_item* out =
        op->forward(position_item("WGS 84", 7, kind::projected_metres, vertex3(500000.0, 5800000.0, h)));
    EXPECT_TRUE(out->is_valid());
    return out->value().z;
}

TEST(vertical_datum, stores_a_like_model_once_but_every_fixed_offset)
{
    vertical_datum d("NAP");
    EXPECT_EQ(d.name(), "NAP");
    EXPECT_EQ(d.reference().name(), "NAP");
    EXPECT_EQ(d.unit().name(), "meter");
    EXPECT_EQ(d.operation_type(), operation_type::vertical_datum);

    const geoid_grid_bilinear g = vd_geoid("NLGEO2018", "nlgeo2018.gtx");
    // The returned pointer is the datum's own entry. It serves below to show that find_geoid_model
    // returns that entry and that it survives later changes to the offsets.
    vertical_model* first = d.add_geoid_model(g, "ETRS89", 3);
    ASSERT_NE(first, nullptr);
    // Same geoid, datum name and index as the first: nothing is stored, and null tells the caller
    // so.
    EXPECT_EQ(d.add_geoid_model(g, "ETRS89", 3), nullptr);
    EXPECT_EQ(d.add_geoid_model(static_cast<const geoid*>(nullptr), "ETRS89", 3), nullptr); // invalid
    EXPECT_EQ(d.find_geoid_model(&g, "ETRS89", 3), first);

    // Offsets are exempt from the check for duplicates, as two equal ones are meant to add up:
    // 0.25 twice counts as 0.5.
    ASSERT_NE(d.add_fixed_offset_model(0.25, "ETRS89", 3), nullptr);
    ASSERT_NE(d.add_fixed_offset_model(0.25, "ETRS89", 3), nullptr);
    ASSERT_NE(d.add_fixed_offset_model(1.0, unit_of_measure::foot(), "ETRS89", 3), nullptr);
    EXPECT_EQ(d.add_model(fixed_vertical_offset()), nullptr); // NaN offset
    // One geoid and three offsets. The repeated geoid, the null geoid and the offset without a
    // value left nothing behind.
    ASSERT_EQ(d.models().size(), 4u);

    constexpr double tol_m = 1e-12; // sums of three doubles
    // -1 asks for the sum of the fixed offsets in metres: 0.25 + 0.25 + 1 ft, which is 0.3048,
    // gives 0.8048.
    EXPECT_NEAR(d.fixed_offsets(-1), 0.5 + 0.3048, tol_m);
    // The index counts fixed offsets only, not entries of models(): 0 is the first offset although
    // models()[0] is the geoid. An index past the last offset gives 0.0, which cannot be told from
    // a real offset of zero.
    EXPECT_NEAR(d.fixed_offsets(0), 0.25, tol_m);
    EXPECT_NEAR(d.fixed_offsets(2), 0.3048, tol_m);
    EXPECT_EQ(d.fixed_offsets(3), 0.0);
    // Offset 2 was given as 1 foot and is stored as 0.3048 m; asked for in feet it must be 1
    // again.
    EXPECT_NEAR(d.fixed_offset_value(2, unit_of_measure::foot()), 1.0, tol_m);

    // set replaces every fixed offset by one, the geoid model stays.
    ASSERT_NE(d.set_fixed_offset_model(0.75, "ETRS89", 3), nullptr);
    // Down from four: the three offsets became one.
    ASSERT_EQ(d.models().size(), 2u);
    EXPECT_EQ(d.models()[0].get(), first);
    EXPECT_NEAR(d.fixed_offsets(-1), 0.75, tol_m);

    // The new value comes first, then the old one to look for: 0.75 is found and becomes 0.5, so
    // the count stays at two.
    ASSERT_NE(d.replace_fixed_offset_model(0.5, 0.75, "ETRS89", 3), nullptr);
    ASSERT_EQ(d.models().size(), 2u);
    EXPECT_NEAR(d.fixed_offsets(-1), 0.5, tol_m);
    // Nothing like the old value: the new one is added beside.
    ASSERT_NE(d.replace_fixed_offset_model(2.0, 9.0, "ETRS89", 3), nullptr);
    // 0.5 stays because 9.0 matched nothing, and 2.0 joins it.
    EXPECT_NEAR(d.fixed_offsets(-1), 2.5, tol_m);
}

TEST(vertical_datum, remove_model_deletes_only_what_it_holds)
{
    vertical_datum d;
    d.add_fixed_offset_model(0.5, "WGS 84", 7);
    vertical_model* geoid_entry = d.add_geoid_model(vd_geoid("EGM96", "egm96.gtx"), "WGS 84", 7);
    ASSERT_NE(geoid_entry, nullptr);

    // A caller's own model that looks like a stored one is not the datum's
    // to delete (ASan reports a bad free if it is).
    fixed_vertical_offset callers(0.5, "WGS 84", 7);
    // Equal in value to the stored offset but a local object. Removal must go by address; a
    // comparison by value would drop the stored entry or delete an object on the stack.
    d.remove_model(&callers);
    // Null is accepted and removes nothing.
    d.remove_model(nullptr);
    EXPECT_EQ(d.models().size(), 2u);

    // This deletes the entry, so geoid_entry must not be used from here on.
    d.remove_model(geoid_entry);
    ASSERT_EQ(d.models().size(), 1u);
    EXPECT_EQ(d.models()[0]->model_kind(), model_kind::fixed_height_offset);
    d.remove_models_of_kind(model_kind::fixed_height_offset);
    EXPECT_TRUE(d.models().empty());
}

TEST(vertical_datum, find_model_by_id_or_by_drawing_file)
{
    vertical_datum d;
    geoid_grid_bilinear grid = vd_geoid("EGM96", "egm96.gtx");
    // The grid is known by its id 900. The drawing below gets an id as well, 5, to show that a
    // search does not find a drawing by its id.
    grid.set_hvl_id(900, false);
    geoid_tin tin;
    tin.set_model_file("nap.zmtvom", false);
    tin.set_hvl_id(5, false);
    vertical_model* by_id = d.add_geoid_model(grid, "ETRS89", 3);
    // Stored under another model kind than the default. find_model takes no kind, so the entry
    // must be found all the same.
    vertical_model* by_file = d.add_geoid_model(tin, "ETRS89", 3, model_kind::height_correction);
    ASSERT_NE(by_id, nullptr);
    ASSERT_NE(by_file, nullptr);

    // Each case is one search with the entry it should return. In the second both keys fit a
    // different model, id 900 the grid and the file the drawing, and the id wins. With id -1 only
    // the file is left to search by.
    struct find_case {
        int32_t id;
        const char* file;
        const char* datum;
        int32_t index;
        vertical_model* expected;
    } cases[] = {
        {900, "", "ETRS89", 3, by_id},
        {900, "nap.zmtvom", "ETRS89", 3, by_id},
        {900, "", "ETRS89", 4, nullptr},       // another model datum index
        {900, "", "etrs89", 3, nullptr},       // names compare exactly
        {-1, "nap.zmtvom", "ETRS89", 3, by_file},
        {5, "other.zmtvom", "ETRS89", 3, nullptr}, // a drawing is known by its file only
    };
    for (const find_case& c : cases)
        EXPECT_EQ(d.find_model(c.id, c.file, c.datum, c.index), c.expected) << c.id << " " << c.file;
}

TEST(vertical_datum, complete_names_from_a_geoid_and_an_offset)
{
    vertical_datum d;
    // The geoid's name holds two names joined by " - ": "NAP" goes to the datum and "NLGEO2018" to
    // its reference.
    d.add_geoid_model(vd_geoid("NAP - NLGEO2018", "nlgeo2018.gtx"), "ETRS89", 3);
    d.add_fixed_offset_model(0.1, "ETRS89", 3);
    d.complete_names();
    EXPECT_EQ(d.name(), "NAP");
    EXPECT_EQ(d.reference().name(), "NLGEO2018");
    // Put together from the models' datum "ETRS89", the datum's name and, in brackets, the
    // corrections involved. Without the offset above, the bracket would have no "+ offset".
    EXPECT_EQ(d.third_reference().name(), "ETRS89 to NAP height (NAP + offset)");

    // All three set: nothing changes.
    d.set_name("Normaal Amsterdams Peil");
    d.third_reference().set_name("given");
    d.complete_names();
    EXPECT_EQ(d.name(), "Normaal Amsterdams Peil");
    EXPECT_EQ(d.reference().name(), "NLGEO2018");
    EXPECT_EQ(d.third_reference().name(), "given");

    // Only offsets: the model reference is the source; "height" is not doubled.
    vertical_datum offsets("LAT Height");
    // With no geoid to take names from, the model reference name supplies the "MSL" before "to".
    offsets.set_model_reference_name("MSL");
    offsets.add_fixed_offset_model(1.2, "MSL", -1);
    offsets.complete_names();
    EXPECT_EQ(offsets.third_reference().name(), "MSL to LAT Height (offset)");
}

TEST(vertical_datum, status_rename_and_reset_reach_the_models)
{
    vertical_datum d("NAP");
    d.set_model_reference_name("ETRS89");
    d.set_model_reference_index(3);
    d.add_geoid_model(vd_geoid("NLGEO2018", "nlgeo2018.gtx"), "ETRS89", 3);
    d.add_fixed_offset_model(0.1, "ETRS89", 3);
    // Setting the status on the datum must pass it on to the models already stored, which the loop
    // checks one by one.
    d.set_status(11);
    EXPECT_EQ(d.status(), 11);
    for (const auto& m : d.models())
        EXPECT_EQ(m->status(), 11);

    // The old name is given too. Here it equals the datum's model reference and that of both
    // models, so all of them change; if one were missed, the models would no longer belong to the
    // datum's reference.
    d.rename_model("ETRS89", "ETRF2000");
    EXPECT_EQ(d.model_reference_name(), "ETRF2000");
    for (const auto& m : d.models())
        EXPECT_EQ(m->model_datum_name(), "ETRF2000");

    d.third_reference().set_name("ETRS89 to NAP height");
    // Reset clears the models and brings the model reference back to the unset values, "" and -1,
    // along with the related references.
    d.reset();
    EXPECT_TRUE(d.models().empty());
    EXPECT_EQ(d.model_reference_name(), "");
    EXPECT_EQ(d.model_reference_index(), -1);
    EXPECT_EQ(d.reference().name(), "");
    EXPECT_EQ(d.third_reference().name(), "");
}

TEST(vertical_datum, copies_refuse_duplicates_as_adding_does)
{
    const geoid_grid_bilinear g = vd_geoid("NLGEO2018", "nlgeo2018.gtx");
    vertical_datum::model_list list;
    list.push_back(std::make_unique<geoid_model>(&g, "ETRS89", 3));
    list.push_back(std::make_unique<geoid_model>(&g, "ETRS89", 3)); // like the first
    list.push_back(nullptr);
    list.push_back(std::make_unique<fixed_vertical_offset>()); // invalid
    list.push_back(std::make_unique<fixed_vertical_offset>(0.5, "ETRS89", 3));
    list.push_back(std::make_unique<fixed_vertical_offset>(0.5, "ETRS89", 3));
    vertical_datum d("NAP");
    d.set_models_from(list);
    // Three of the six remain: the first geoid and both offsets of 0.5. The second geoid is a
    // duplicate, and the null entry and the offset without a value are skipped without an error.
    ASSERT_EQ(d.models().size(), 3u);
    EXPECT_NE(d.models()[0].get(), list[0].get()); // clones

    d.third_reference().set_name("ETRS89 to NAP height");
    d.remove_model(d.models()[0].get()); // its grid file does not exist: no operation
    // Called only to make the datum build and keep its operation, so that the copy below is taken
    // from a datum that has one.
    d.get_operation();
    ASSERT_NE(d.cached_operation(), nullptr);
    const vertical_datum copy(d);
    // The copy starts without an operation and builds one from its own cloned models when needed.
    // Sharing the source's would leave two datums responsible for one object.
    EXPECT_EQ(copy.cached_operation(), nullptr);
    ASSERT_EQ(copy.models().size(), 2u);
    EXPECT_NE(copy.models()[0].get(), d.models()[0].get());
    EXPECT_EQ(copy.third_reference().name(), "ETRS89 to NAP height");
    EXPECT_EQ(copy.name(), "NAP");
}

TEST(vertical_datum, built_operation_follows_added_and_removed_models)
{
    vertical_datum d("MSL");
    vertical_model* half = d.add_fixed_offset_model(0.5, "WGS 84", 7);
    constexpr double tol_m = 1e-9; // sums of offsets
    // Forward goes from the ellipsoidal height to the datum height and subtracts the offset: 10 -
    // 0.5 = 9.5. This call also builds the operation that the rest of the test follows.
    EXPECT_NEAR(vd_forward_height(d, 10.0), 9.5, tol_m);
    // Kept for comparison: adding and removing must change this operation in place, because
    // callers may hold a pointer to it.
    const operation* built = d.cached_operation();

    // The same position again: the built operation must not answer with
    // the result it kept from before the change.
    vertical_model* one = d.add_fixed_offset_model(1.0, "WGS 84", 7);
    EXPECT_EQ(d.cached_operation(), built);
    // Both offsets count now: 10 - 0.5 - 1.0.
    EXPECT_NEAR(vd_forward_height(d, 10.0), 8.5, tol_m);
    // Removing the model must also take its part out of the built operation, which leaves 10 -
    // 1.0.
    d.remove_model(half);
    EXPECT_NEAR(vd_forward_height(d, 10.0), 9.0, tol_m);
    d.remove_model(one);
    // With no models left the operation still runs and passes the height through.
    EXPECT_NEAR(vd_forward_height(d, 10.0), 10.0, tol_m);
    EXPECT_EQ(d.cached_operation(), built);

    // A geoid whose grid cannot be read is refused with the reason, and
    // the built operation goes on as before.
    EXPECT_THROW(d.add_geoid_model(vd_geoid("EGM96", "absent.gtx"), "WGS 84", 7), std::exception);
    // The failed add must be undone completely: a model left in the list would not match the
    // operation.
    EXPECT_TRUE(d.models().empty());
    EXPECT_NEAR(vd_forward_height(d, 10.0), 10.0, tol_m);
}

TEST(vertical_datum, assigned_datum_applies_each_model_once)
{
    vertical_datum source("MSL");
    source.add_fixed_offset_model(0.5, "WGS 84", 7);
    source.third_reference().set_name("WGS 84 to MSL height");
    constexpr double tol_m = 1e-9;
    EXPECT_NEAR(vd_forward_height(source, 10.0), 9.5, tol_m); // source has built its operation

    vertical_datum target("LAT");
    target.add_fixed_offset_model(2.0, "WGS 84", 7);
    // The target builds an operation with its own offset of 2.0 first. After the assignment
    // neither that offset nor that operation may influence the result.
    EXPECT_NEAR(vd_forward_height(target, 10.0), 8.0, tol_m);

    target = source;
    EXPECT_EQ(target.name(), "MSL");
    EXPECT_EQ(target.third_reference().name(), "WGS 84 to MSL height");
    ASSERT_EQ(target.models().size(), 1u);
    // A clone of the source's operation with the copied model appended
    // would apply the offset twice (9.0).
    EXPECT_NEAR(vd_forward_height(target, 10.0), 9.5, tol_m);
    // Self-assignment must not clear the list before copying from it.
    target = target;
    EXPECT_EQ(target.models().size(), 1u);
}

} // namespace
