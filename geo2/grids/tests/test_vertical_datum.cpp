// The vertical datum: its related references, its models (adding, finding,
// removing, copying) and the names it derives from them.
#include "geo2/grids/datums_item.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Hvl::geo2::authority;
using Hvl::geo2::authorized_index_item;
using Hvl::geo2::datums_item;

void expect_empty_reference(const authorized_index_item& r)
{
    EXPECT_EQ(r.name(), "");
    EXPECT_EQ(r.index(), -1);
    EXPECT_EQ(r.authority_name(), "");
    EXPECT_EQ(r.authority_code(), -1);
}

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
    assigned.assign_references(assigned);
    expect_filled(assigned);

    datums_item moved_from = filled_references();
    datums_item moved(std::move(moved_from));
    expect_filled(moved);
}

} // namespace
