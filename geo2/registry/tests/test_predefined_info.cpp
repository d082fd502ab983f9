// The lines of predefined_info.wkt and the definition store over them.
#include "geo2/registry/tests/geo_data_tree.h"

#include "geo2/registry/predefined_info.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/tests/registry_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Hvl::geo2::wkt::predefined_info;

namespace {

// One row of the parse_line table: the line, whether parse_line should accept it, and the values
// expected afterwards. The member called fourth holds the third field of the line, as
// "7|31467|0|15948" gives 0 there and 15948 for transformation_code. The name and the WKT are
// fields five and six of a line but stand last here, so a new row must follow the member order,
// not the field order.
struct info_line_case {
    const char* legend;
    std::string line;
    bool accepted;
    int32_t code, crs_code, fourth, transformation_code, shift_model_id, geoid_model_id;
    const char* name;
    const char* crs_wkt;
};

} // namespace

TEST(predefined_info, parse_line_cases)
{
    // In the mixed-separator row "||\t" and "|\t|" each act as one separator, so the line still
    // has eight fields. The same rule is why "DHDN||0|0" loses its sixth field, and why the sample
    // lines write an unused WKT as "-" and not as nothing. The expected values of a rejected row
    // are fillers that the loop does not compare.
    const info_line_case cases[] = {
        {"eight fields with '|'", "7|31467|0|15948|DHDN / GK 3|-|0|0", true, 7, 31467, 0, 15948, 0, 0, "DHDN / GK 3",
         "-"},
        {"the same with tabs", "7\t31467\t0\t15948\tDHDN / GK 3\t-\t0\t0", true, 7, 31467, 0, 15948, 0, 0,
         "DHDN / GK 3", "-"},
        {"a run of mixed separators counts once", "7||\t31467|\t|0|15948|DHDN / GK 3|-|0|0", true, 7, 31467, 0,
         15948, 0, 0, "DHDN / GK 3", "-"},
        {"seven fields", "7|31467|0|15948|DHDN|-|0", false, 0, 0, 0, 0, 0, 0, "", ""},
        {"an empty sixth field written as || leaves seven", "7|31467|0|15948|DHDN||0|0", false, 0, 0, 0, 0, 0, 0, "",
         ""},
        {"bad integers read 0, trailing text ignored", "x7|12abc|  5|+9|N|GEOGCS[]|3001x|99999999999", true, 0, 12, 5,
         9, 3001, 0, "N", "GEOGCS[]"},
        {"the name trimmed", "1|4326|0|0|   WGS 84 + model 501  |-|0|501", true, 1, 4326, 0, 0, 0, 501,
         "WGS 84 + model 501", "-"},
        {"fields past the eighth ignored", "2|0|0|0|Inline|GEOGCS[\"x\"]|0|501|extra|more", true, 2, 0, 0, 0, 0, 501,
         "Inline", "GEOGCS[\"x\"]"},
    };
    for (const auto& c : cases) {
        predefined_info info;
        // A marker value. A parse_line that cleared or partly filled the record before it had
        // counted the fields would wipe it, and the rejected rows would show that.
        info.name = "untouched";
        EXPECT_EQ(info.parse_line(c.line), c.accepted) << c.legend;
        if (!c.accepted) {
            EXPECT_EQ(info.name, "untouched") << c.legend << ": the record stays as it was";
            continue;
        }
        EXPECT_EQ(info.code, c.code) << c.legend;
        EXPECT_EQ(info.crs_code, c.crs_code) << c.legend;
        EXPECT_EQ(info.fourth, c.fourth) << c.legend;
        EXPECT_EQ(info.transformation_code, c.transformation_code) << c.legend;
        EXPECT_EQ(info.shift_model_id, c.shift_model_id) << c.legend;
        EXPECT_EQ(info.geoid_model_id, c.geoid_model_id) << c.legend;
        EXPECT_EQ(info.name, c.name) << c.legend;
        EXPECT_EQ(info.crs_wkt, c.crs_wkt) << c.legend;
    }
    // The line has a non-zero code and transformation code and a non-empty name and WKT, so the
    // zeros and empty strings checked below must come from clear. A failed parse would leave clear
    // nothing to reset, hence the ASSERT.
    predefined_info info;
    ASSERT_TRUE(info.parse_line("7|31467|0|15948|DHDN|-|3|4"));
    info.clear();
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.transformation_code, 0);
    EXPECT_TRUE(info.name.empty());
    EXPECT_TRUE(info.crs_wkt.empty());
}

TEST(predefined_info, int_or_zero)
{
    using Hvl::geo2::predefined::int_or_zero;
    // The leading blank is skipped, the sign is taken and reading stops at the first character
    // that is no digit.
    EXPECT_EQ(int_or_zero(" -12x"), -12);
    EXPECT_EQ(int_or_zero("2147483647"), 2147483647);
    // One above the largest int32_t value: the result is 0, neither clamped to 2147483647 nor
    // wrapped to a negative number.
    EXPECT_EQ(int_or_zero("2147483648"), 0) << "out of range";
    EXPECT_EQ(int_or_zero(""), 0);
    EXPECT_EQ(int_or_zero("abc"), 0);
}

namespace {

// Loader for both geoid caches of the fixture. The definition tests look at entries and not at
// models, so an empty list is enough and no Geoid folder is read.
Hvl::geo2::predefined::geoid_model_list no_geoid_models() { return {}; }

class definition_store_test : public regtest::settings_test {
protected:
    // predefined_info.wkt in the setup directory of a scratch base folder.
    void use_file(const std::string& text)
    {
        // The file name is appended directly, so the scratch folder must end in a slash. The text
        // and the settings must both be in place before the first build_index, because the entries
        // are read through the settings at that point.
        const std::string folder = regtest::scratch_folder("predefined");
        regtest::write_text(folder + "Setup/predefined_info.wkt", text);
        Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::public_folder, folder);
        Hvl::geo2::settings::set_directory(Hvl::geo2::settings::setup_directory, "Setup");
    }

    // Declaration order matters from here on: the stores keep the addresses of the caches, and the
    // definition store keeps those of the stores. Members are built from top to bottom and
    // destroyed in reverse, so what is pointed at outlives what points to it.
    Hvl::geo2::predefined::geoid_cache first{no_geoid_models};
    Hvl::geo2::predefined::geoid_cache second{no_geoid_models};
    // Has no loader, so ensure_loaded on it would throw std::bad_function_call. A test that needs
    // shift models must give it one first.
    Hvl::geo2::predefined::shift_cache shift_list;
    Hvl::geo2::predefined::geoid_model_store geoids{&first, &second};
    Hvl::geo2::predefined::shift_model_store shifts{&shift_list};
    Hvl::geo2::predefined::predefined_info_cache entries{Hvl::geo2::predefined::read_predefined_info};
    Hvl::geo2::predefined::definition_store store{Hvl::geo2::predefined::guarded_registry{}, &geoids, &shifts, &entries};
};

} // namespace

TEST_F(definition_store_test, reads_the_file_and_indexes_the_later_entry)
{
    // Of the seven lines four become entries, with the codes 1, 3, 1 and 4. Code 1 and the name
    // "DHDN / GK 3" each occur twice, to show which entry the two indexes keep.
    use_file("# a comment line\n"
             "\n"
             "1|32631|0|0|WGS 84 / UTM zone 31N|-|0|0\n"
             "2|4326|0|0|seven fields|-|0\n"
             "3|31467|0|15948|DHDN / GK 3|-|0|0\n"
             "1|32632|0|0|WGS 84 / UTM zone 32N|-|0|0\n"
             "4|4326|0|0|DHDN / GK 3|-|0|501\n");
    store.build_index();
    // The size counts entries and not distinct codes, so both lines with code 1 are in it.
    ASSERT_EQ(store.size(), 4u) << "comment, empty and seven-field lines skipped";
    ASSERT_NE(store.find_by_code(1), nullptr);
    EXPECT_EQ(store.find_by_code(1)->crs_code, 32632) << "the later line with one code wins";
    ASSERT_NE(store.find_by_name("DHDN / GK 3"), nullptr);
    EXPECT_EQ(store.find_by_name("DHDN / GK 3")->code, 4) << "the later line with one name wins";
    EXPECT_EQ(store.find_by_code(2), nullptr);
    EXPECT_EQ(store.find_by_name("dhdn / gk 3"), nullptr) << "names compare exactly";
    // Entries keep the order of the file. The first line with code 1 is still stored, although
    // find_by_code no longer leads to it.
    EXPECT_EQ(store.at(0)->code, 1);
    // Valid positions run from 0 to 3, so the size itself is already out of range.
    EXPECT_THROW(store.at(4), std::out_of_range);
    EXPECT_EQ(store.all().size(), 4u);

    // Clearing has to empty the code index and the name index together with the entries; an index
    // left behind would still answer these two look-ups.
    store.clear();
    EXPECT_EQ(store.find_by_code(3), nullptr);
    EXPECT_EQ(store.find_by_name("WGS 84 / UTM zone 31N"), nullptr);
    EXPECT_TRUE(store.empty());
    store.build_index();
    EXPECT_NE(store.find_by_code(3), nullptr) << "the next build reads the file again";
}

// use_file is not called here, so the reader finds nothing to open. That must end in an empty list
// and not in an exception, both when read directly and through build_index.
TEST_F(definition_store_test, a_missing_file_gives_no_entries)
{
    EXPECT_TRUE(Hvl::geo2::predefined::read_predefined_info().empty());
    store.build_index();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.find_by_code(1), nullptr);
}

TEST(predefined_info, the_shipped_file_uses_every_field)
{
    const std::string text = regtest::read_text(regtest::shipped_file("Setup/predefined_info.wkt"));
    ASSERT_FALSE(text.empty());
    int by_code = 0, with_geoid = 0, with_transformation = 0, with_shift = 0, inline_crs = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // The last line may lack its newline: find then gives npos, min turns that into the text
        // size, and pos becomes size + 1, which ends the loop.
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The empty test must come first, since the next one looks at the first character. Comment
        // lines have to be skipped here because parse_line is asserted to accept whatever remains.
        if (line.empty() || line[0] == '#')
            continue;
        predefined_info info;
        ASSERT_TRUE(info.parse_line(line)) << line;
        // Each condition adds 0 or 1. The conditions are not exclusive: a line with an inline
        // GEOGCS and geoid model 501 would count both in with_geoid and in inline_crs.
        by_code += info.crs_code == 32631 && info.transformation_code == 0 && info.geoid_model_id == 0;
        with_geoid += info.geoid_model_id == 501;
        with_transformation += info.crs_code == 31467 && info.transformation_code == 15948;
        with_shift += info.crs_code == 31467 && info.transformation_code == 0 && info.shift_model_id == 3001;
        // rfind with position 0 can match at the very start only, so this asks whether the WKT
        // begins with "GEOGCS[".
        inline_crs += info.crs_code == 0 && info.crs_wkt.rfind("GEOGCS[", 0) == 0;
    }
    // Exactly one line of each form is expected, so adding a second such line to the shipped file
    // fails here just as removing the only one does.
    EXPECT_EQ(by_code, 1);
    EXPECT_EQ(with_geoid, 1);
    EXPECT_EQ(with_transformation, 1);
    EXPECT_EQ(with_shift, 1);
    EXPECT_EQ(inline_crs, 1);
}
