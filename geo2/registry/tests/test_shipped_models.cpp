// The shipped model descriptions of geo2/registry/data: every field the
// readers fill against the EPSG dataset, the grid names against proj.db,
// the systems against projinfo, and real heights and shifts against PROJ.
#include "geo2/registry/model_descriptions.h"

#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/grid.h"
#include "geo2/grids/grid_shift_operations.h"
#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/single_grid_loaders.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/operations/coordinate_kind.h"
#include "geo2/operations/position_item.h"
#include "geo2/operations/transformation.h"
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/model_info.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using Hvl::geo2::wkt::geoid_model_info;
using Hvl::geo2::wkt::shift_model_info;

namespace {

// Pi / 180, the factor from degrees to radians.
constexpr double shipped_deg = 0.017453292519943295;

std::string shipped_text(const std::string& name)
{
    // Only line ends at the tail are cut, so spaces and inner line breaks survive. The empty()
    // test keeps back() from being called on an empty string.
    std::string text = regtest::read_text(regtest::shipped_file(name));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// One row of the dataset as texts; fails the test when there is not exactly one.
class epsg_dataset {
public:
    // A constructor cannot use a fatal assertion, so a failed open is recorded and the object
    // lives on; the queries that follow then report their own failures.
    epsg_dataset()
    {
        if (sqlite3_open_v2(HVL_EPSG_DATASET, &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << HVL_EPSG_DATASET;
    }
    // SQLite wants the handle closed even when opening it failed, and closing a null handle does
    // nothing.
    ~epsg_dataset() { sqlite3_close(db_); }
    // A copy would hold the same handle and close it a second time.
    epsg_dataset(const epsg_dataset&) = delete;
    epsg_dataset& operator=(const epsg_dataset&) = delete;

    // Runs a query with one placeholder, which takes the code. A failed prepare or no match gives
    // an empty vector, so callers check the size or use at() before they rely on a column. With
    // several matches the last row is returned, but the test has failed by then.
    std::vector<std::string> row(const std::string& sql, int64_t code) const
    {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        // SQLite leaves the statement null when preparing fails, so there is nothing to finalize
        // on this early return.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql;
            return values;
        }
        sqlite3_bind_int64(statement, 1, code);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            // Drops the previous row, so the result never holds more than one row's columns.
            values.clear();
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The pointer is good only until the next step or the finalize, hence the copy
                // into a string. A NULL column gives a null pointer and is stored as an empty
                // text, which keeps the column positions fixed.
                const auto* text = sqlite3_column_text(statement, i);
                values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
        // Non-fatal, because a function that returns a value cannot use ASSERT. The query and code
        // are printed to tell which look-up went wrong.
        EXPECT_EQ(rows, 1) << sql << " " << code;
        return values;
    }

    // name, method, source, target, accuracy
    std::vector<std::string> operation(int64_t code) const
    {
        // The callers index this order directly: op[1] is the method, op[2] the source, op[3] the
        // target and op[4] the accuracy.
        return row("SELECT coord_op_name, coord_op_method_code, source_crs_code, target_crs_code, coord_op_accuracy "
                   "FROM epsg_coordoperation WHERE coord_op_code = ?",
                   code);
    }
    // name, kind, ellipsoid code, source_geogcrs_code
    std::vector<std::string> crs(int64_t code) const
    {
        // The inner join drops a system that has no datum code of its own, which row() would then
        // report as zero rows. The last column links a 2D system to the 3D system it was derived
        // from.
        return row("SELECT c.coord_ref_sys_name, c.coord_ref_sys_kind, IFNULL(d.ellipsoid_code, ''), "
                   "IFNULL(c.source_geogcrs_code, '') FROM epsg_coordinatereferencesystem c "
                   "JOIN epsg_datum d ON d.datum_code = c.datum_code WHERE c.coord_ref_sys_code = ?",
                   code);
    }
    // name, semi-major axis, inverse flattening
    std::vector<std::string> ellipsoid(int64_t code) const
    {
        // Both constants must be present for the code asked: a NULL inverse flattening would
        // arrive as an empty text and make std::stod throw in expect_ellipsoid().
        return row("SELECT ellipsoid_name, semi_major_axis, inv_flattening FROM epsg_ellipsoid "
                   "WHERE ellipsoid_code = ?",
                   code);
    }

private:
    sqlite3* db_ = nullptr;
};

void expect_ellipsoid(const epsg_dataset& db, const std::vector<std::string>& crs_row,
                      const Hvl::geo2::datum_ellipsoid& e)
{
    // Column 2 of a crs() row is the ellipsoid code. at() throws if that row came back empty,
    // which ends the test instead of reading past the end.
    const auto row = db.ellipsoid(std::stoll(crs_row.at(2)));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(e.name(), row[0]);
    // The axis must match exactly, while the inverse flattening gets a small tolerance.
    EXPECT_EQ(e.semi_major_axis(), std::stod(row[1]));
    EXPECT_NEAR(e.inverse_flattening(), std::stod(row[2]), 1e-9);
}

// The stored "a|b" rows of a reference file, '#' lines skipped.
std::map<std::string, std::string> stored_pairs(const std::string& file)
{
    // A file that cannot be opened gives an empty map; callers using at() then fail with an
    // exception.
    std::map<std::string, std::string> pairs;
    std::ifstream in(regtest::data_file(file));
    for (std::string line; std::getline(in, line);) {
        const size_t bar = line.find('|');
        if (line.empty() || line[0] == '#' || bar == std::string::npos)
            continue;
        // Only the first bar splits the line, so "a|b|c" gives the key "a" and the value "b|c". A
        // later line with the same key replaces the earlier one.
        pairs[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return pairs;
}

// Names and constants of a system node against projinfo's text of it.
void expect_like_projinfo(const Hvl::geo2::wkt::const_wkt_object_node* node, const std::string& projinfo)
{
    // A fatal assertion leaves only this helper, not the test that called it, so the caller goes
    // on with its next system.
    ASSERT_NE(node, nullptr);
    const Hvl::geo2::wkt::wkt_object reference(projinfo);
    // The parsed text hangs below a root object, so the system itself is that root's single child.
    ASSERT_EQ(reference.child_count(), 1u);
    // Converted to the same class as the reference, so that one set of accessors serves both
    // sides.
    const Hvl::geo2::wkt::wkt_object shipped = node->to_wkt_object();
    const auto* ref = reference.child(0);
    EXPECT_EQ(shipped.keyword(), ref->keyword());
    EXPECT_EQ(shipped.name(), ref->name());
    // The list covers both kinds of system: a geographic one has DATUM, SPHEROID and PRIMEM, a
    // vertical one VERT_DATUM. A keyword must be present on both sides or on neither, and is
    // passed over in the latter case.
    for (const char* keyword : {"DATUM", "VERT_DATUM", "SPHEROID", "PRIMEM"}) {
        SCOPED_TRACE(keyword);
        const auto* a = shipped.find(keyword);
        const auto* b = ref->find(keyword);
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (!a)
            continue;
        // GDAL's WKT1 writes the datum of WGS 84 as "WGS_1984"; the description keeps
        // the dataset's name in the same underscore form as the other datums.
        if (b->name() == "WGS_1984")
            EXPECT_EQ(a->name(), "World_Geodetic_System_1984");
        else
            EXPECT_EQ(a->name(), b->name());
        // Value 0 is the name, which was compared above. The rest are numbers, such as the axis
        // and inverse flattening of a SPHEROID, and are compared as numbers so that "298.0" and
        // "298" would agree.
        for (size_t i = 1; i < b->value_count(); ++i)
            EXPECT_EQ(a->value_as_double(i), b->value_as_double(i));
        const auto* code_a = a->find_child("AUTHORITY", "EPSG");
        const auto* code_b = b->find_child("AUTHORITY", "EPSG");
        ASSERT_NE(code_a, nullptr);
        ASSERT_NE(code_b, nullptr);
        // In AUTHORITY["EPSG","7030"] value 0 is the authority and value 1 the code, compared here
        // as text.
        EXPECT_EQ(code_a->value(1), code_b->value(1));
    }
    EXPECT_EQ(shipped.find_child("AUTHORITY", "EPSG")->value(1), ref->find_child("AUTHORITY", "EPSG")->value(1));
}

} // namespace

TEST(ShippedModels, Egm96DescriptionIsTheDatasetsTransformation)
{
    const epsg_dataset db;
    const geoid_model_info g(shipped_text("Geoid/EGM96_World.wkt"));
    const auto op = db.operation(10084);
    // Fatal, because the fields are indexed without a check from here on.
    ASSERT_EQ(op.size(), 5u);
    EXPECT_EQ(g.transform_name, op[0]);
    EXPECT_EQ(g.transform_code, 10084);
    EXPECT_EQ(g.method_code, std::stoi(op[1]));
    EXPECT_EQ(g.vertical_crs_code, std::stoi(op[3]));
    EXPECT_EQ(g.vertical_crs_name, db.crs(g.vertical_crs_code).at(0));
    // The dataset names the 3D CRS 4979 as source; the description carries its 2D CRS.
    EXPECT_EQ(g.geographic_crs_code, 4326);
    const auto geographic = db.crs(4326);
    // The link column of 4326 must name the very system that the transformation gives as source.
    // This ties the 2D code in the description to the dataset's 3D one.
    EXPECT_EQ(geographic.at(3), op[2]);
    EXPECT_EQ(g.geographic_crs_name, geographic.at(0));
    EXPECT_EQ(g.horizontal_crs_code, 4326);
    ASSERT_TRUE(g.transformation_accuracy.has_value());
    EXPECT_EQ(*g.transformation_accuracy, std::stod(op[4]));
    expect_ellipsoid(db, geographic, g.ellipsoid());
    // The id, the display names and the file fields below are not columns of the dataset queries,
    // so they are compared with literals.
    EXPECT_EQ(g.id, Hvl::uint128(501));
    EXPECT_TRUE(g.id_is_number);
    EXPECT_EQ(g.name, "EGM96 (World)");
    EXPECT_EQ(g.area_name, "World");
    EXPECT_EQ(g.description, "World - EGM96 - WGS 84 to EGM96 height");
    // The reference file maps the grid name WW15MGH.GRD to the name PROJ uses for it, and the
    // description has to carry the latter.
    EXPECT_EQ(g.model_file, stored_pairs("proj_grid_names.txt").at("WW15MGH.GRD"));
    EXPECT_EQ(g.file_format, "GTX");
    EXPECT_EQ(g.file_type, "binary");
    EXPECT_EQ(g.interpolation_method, "bilinear");
    EXPECT_EQ(g.file_unit.name(), "degree");
    EXPECT_EQ(g.reference_year, 1996);
    EXPECT_EQ(g.method_name, "Geoid_Height_Model");
    EXPECT_FALSE(g.data_mask.has_value());

    const auto projinfo = regtest::projinfo_texts();
    // The projinfo texts are keyed by EPSG code: 4326 for the geographic system and 5773 for the
    // vertical one.
    expect_like_projinfo(g.geographic_crs_node, projinfo.at(4326));
    expect_like_projinfo(g.vertical_crs_node, projinfo.at(5773));
    // Exported without the maker's authority.
    EXPECT_EQ(Hvl::geo2::predefined::model_wkt_for_export(g).find("\"HVL\""), std::string::npos);
}

TEST(ShippedModels, ShiftDescriptionsAreTheDatasetsTransformations)
{
    const epsg_dataset db;
    const auto names = stored_pairs("proj_grid_names.txt");
    const auto projinfo = regtest::projinfo_texts();
    // One row for each shipped shift: description file, EPSG operation code, own id, and the grid
    // name used as key into the stored names.
    const struct {
        const char* file;
        int32_t code;
        int32_t id;
        const char* grid;
    } cases[] = {
        {"Shift/DHDN_ETRS89_BETA2007.wkt", 15948, 3001, "BETA2007.gsb"},
        {"Shift/NZGD49_NZGD2000_nzgd2kgrid0005.wkt", 1568, 3002, "nzgd2kgrid0005.gsb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Kept in a variable because it is used three times: for the reader, for the comparison
        // with s.wkt and for the tree below.
        const std::string text = shipped_text(c.file);
        const shift_model_info s(text);
        const auto op = db.operation(c.code);
        ASSERT_EQ(op.size(), 5u);
        EXPECT_EQ(s.transform_name, op[0]);
        // A shift uses the dataset's name for both fields, unlike the geoid description, whose
        // name is a display name of its own.
        EXPECT_EQ(s.name, op[0]);
        EXPECT_EQ(s.transform_code, c.code);
        EXPECT_EQ(s.method_code, std::stoi(op[1]));
        EXPECT_EQ(s.source_crs_code, std::stoi(op[2]));
        EXPECT_EQ(s.target_crs_code, std::stoi(op[3]));
        const auto source = db.crs(s.source_crs_code);
        const auto target = db.crs(s.target_crs_code);
        EXPECT_EQ(s.source_crs_name, source.at(0));
        EXPECT_EQ(s.target_crs_name, target.at(0));
        expect_ellipsoid(db, source, s.source_ellipsoid);
        expect_ellipsoid(db, target, s.target_ellipsoid);
        ASSERT_TRUE(s.transformation_accuracy.has_value());
        EXPECT_EQ(*s.transformation_accuracy, std::stod(op[4]));
        EXPECT_EQ(s.id, Hvl::uint128(c.id));
        EXPECT_EQ(s.model_file, names.at(c.grid));
        // The reader must keep the text it was given, character for character.
        EXPECT_EQ(s.wkt, text);

        // The pointers collected in systems lead into this tree, so it has to live until the last
        // comparison.
        const Hvl::geo2::wkt::const_wkt_object tree(text);
        const auto* transform = tree.find_recursive("TRANSFORM");
        ASSERT_NE(transform, nullptr);
        // Only direct children of TRANSFORM count, and their order carries meaning: the first
        // GEOGCS is the source system and the second the target.
        std::vector<const Hvl::geo2::wkt::const_wkt_object_node*> systems;
        for (const auto& child : transform->children())
            if (child.keyword() == "GEOGCS")
                systems.push_back(&child);
        ASSERT_EQ(systems.size(), 2u);
        expect_like_projinfo(systems[0], projinfo.at(s.source_crs_code));
        expect_like_projinfo(systems[1], projinfo.at(s.target_crs_code));
    }
}

TEST(ShippedModels, ParameterSetsFieldByField)
{
    geoid_model_info g(shipped_text("Geoid/EGM96_World.wkt"));
    // The path is just a text here, and nothing in the test creates it. Its folder part is
    // expected in model_folder() below, without a closing slash.
    g.definition_file = "/opt/hvl/Geoid/EGM96_World.wkt";
    const auto p = Hvl::geo2::make_grid_model_parameters(g);
    EXPECT_EQ(p.hvl_id(), 501);
    EXPECT_EQ(p.name(), "EGM96 (World)");
    EXPECT_EQ(p.authority_name(), "EPSG");
    EXPECT_EQ(p.authority_code(), 10084);
    // Codes 9661 here and 9615 for the shift below are the EPSG method codes read from the
    // descriptions.
    EXPECT_EQ(p.method_authority().code(), 9661);
    EXPECT_EQ(p.model_kind(), Hvl::geo2::model_kind::geoid_height);
    EXPECT_EQ(p.model_file(), "egm96_15.gtx");
    EXPECT_EQ(p.model_folder(), "/opt/hvl/Geoid");
    EXPECT_EQ(p.file_format(), Hvl::geo2::grid_format::gtx);
    EXPECT_EQ(p.file_unit(), Hvl::geo2::file_unit::degrees);
    EXPECT_EQ(p.interpolation(), Hvl::geo2::interpolation::bilinear);
    EXPECT_EQ(p.shift_kind(), Hvl::geo2::shift_kind::grid_shift);
    EXPECT_EQ(p.transformation_accuracy(), 1.0);
    EXPECT_EQ(p.vertical_unit().factor(), 1.0);
    EXPECT_EQ(p.source_ellipsoid().name(), "WGS 84");
    EXPECT_EQ(p.source_ellipsoid().inverse_flattening(), 298.257223563);
    // Text slots 10 and 11 carry the names of the source and target systems, for geoids and shifts
    // alike.
    EXPECT_EQ(p.parameter_text(Hvl::geo2::gm_text_10), "WGS 84");
    EXPECT_EQ(p.parameter_text(Hvl::geo2::gm_text_11), "EGM96 height");
    EXPECT_EQ(p.area().name(), "World");

    shift_model_info s(shipped_text("Shift/DHDN_ETRS89_BETA2007.wkt"));
    s.definition_file = "/opt/hvl/Shift/DHDN_ETRS89_BETA2007.wkt";
    const auto q = Hvl::geo2::make_grid_model_parameters(s);
    EXPECT_EQ(q.hvl_id(), 3001);
    EXPECT_EQ(q.name(), "DHDN to ETRS89 (8)");
    EXPECT_EQ(q.authority_name(), "EPSG");
    EXPECT_EQ(q.authority_code(), 15948);
    EXPECT_EQ(q.method_authority().code(), 9615);
    EXPECT_EQ(q.model_kind(), Hvl::geo2::model_kind::grid_shift);
    EXPECT_EQ(q.model_file(), "BETA2007.gsb");
    EXPECT_EQ(q.model_folder(), "/opt/hvl/Shift");
    EXPECT_EQ(q.transformation_accuracy(), 1.0);
    EXPECT_EQ(q.source_ellipsoid().name(), "Bessel 1841");
    EXPECT_EQ(q.source_ellipsoid().semi_major_axis(), 6377397.155);
    EXPECT_EQ(q.parameter_text(Hvl::geo2::gm_text_10), "DHDN");
    EXPECT_EQ(q.parameter_text(Hvl::geo2::gm_text_11), "ETRS89");
    // A shift fills slots 10 and 11 only up to here: slot 12 must be reported as unset, not as an
    // empty text.
    EXPECT_FALSE(q.is_parameter_set(Hvl::geo2::gm_text_12));
}

TEST(ShippedModels, Egm96HeightsMatchVgridshift)
{
    REGTEST_REQUIRE_PROJ_GRID("egm96_15.gtx");
    const std::string folder = regtest::scratch_folder("egm96");
    // The grid is put beside the description, because the folder of definition_file becomes the
    // model folder in which the grid is expected.
    std::filesystem::copy_file(regtest::proj_grid("egm96_15.gtx"), folder + "egm96_15.gtx");
    regtest::write_text(folder + "EGM96_World.wkt", shipped_text("Geoid/EGM96_World.wkt"));
    geoid_model_info g(shipped_text("Geoid/EGM96_World.wkt"));
    g.definition_file = folder + "EGM96_World.wkt";
    const auto parameters = Hvl::geo2::make_grid_model_parameters(g);
    // The model below gets a bare pointer while this unique_ptr keeps ownership, so the geoid is
    // declared first and is destroyed after the model.
    const std::unique_ptr<Hvl::geo2::geoid> geoid = Hvl::geo2::create_geoid(parameters);
    ASSERT_NE(geoid, nullptr);
    Hvl::geo2::geoid_model model(geoid.get(), "WGS 84", 7);
    ASSERT_TRUE(model.is_valid());
    Hvl::geo2::operation* op = model.get_operation();
    ASSERT_NE(op, nullptr);
    std::ifstream in(regtest::data_file("egm96_vgridshift.txt"));
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        double lon = 0, lat = 0, n = 0;
        // A line that does not hold three numbers stops the test at once, with the line in the
        // message.
        ASSERT_TRUE(fields >> lon >> lat >> n) << line;
        // Longitude goes in as x and latitude as y, both in radians. The ellipsoidal height is 0,
        // so the result's z is the negated geoid height: N = 17.5 m would give z = -17.5 m.
        const Hvl::geo2::position_item* out = op->forward(Hvl::geo2::position_item(
            "WGS 84", Hvl::geo2::kind::geographic_radians, Hvl::geo2::vertex3(lon * shipped_deg, lat * shipped_deg, 0.0)));
        ASSERT_TRUE(out->is_valid()) << line;
        // Ellipsoidal to EGM96 height: H = h - N; m, PROJ's bilinear interpolation of the same grid.
        EXPECT_NEAR(out->value().z, -n, 1e-6) << line;
        ++compared;
    }
    // Without this count an empty or missing reference file would let the test pass with nothing
    // compared.
    EXPECT_EQ(compared, 12);
}

TEST(ShippedModels, ShiftsBuildThroughTheWktBuilderAndMatchHgridshift)
{
    // Reference rows grouped by grid file name, which is the first word of each line.
    std::map<std::string, std::vector<std::vector<double>>> references;
    {
        std::ifstream in(regtest::data_file("shipped_shift_references.txt"));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string file;
            // Six angles in degrees: the input longitude and latitude, then the forward result,
            // then the backward result.
            std::vector<double> r(6);
            fields >> file >> r[0] >> r[1] >> r[2] >> r[3] >> r[4] >> r[5];
            references[file].push_back(r);
        }
    }
    int compared = 0;
    for (const char* name : {"Shift/DHDN_ETRS89_BETA2007.wkt", "Shift/NZGD49_NZGD2000_nzgd2kgrid0005.wkt"}) {
        SCOPED_TRACE(name);
        // transform points into this tree, so the tree must outlive the build.
        const Hvl::geo2::wkt::wkt_object tree(shipped_text(name));
        const auto* transform = tree.find("TRANSFORM");
        ASSERT_NE(transform, nullptr);
        Hvl::geo2::wkt::object_builder builder;
        Hvl::geo2::transformation_definition definition;
        ASSERT_TRUE(builder.build_transformation_definition(*transform, definition, nullptr)) << builder.message_text();
        EXPECT_EQ(definition.get_authority().code(), shift_model_info(shipped_text(name)).transform_code);
        // The builder returns the general transformation type; the cast proves that a grid
        // transformation was made and gives access to its shift.
        const auto* grid = dynamic_cast<const Hvl::geo2::transformation_grid*>(definition.get_transformation());
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->shift(), nullptr);
        // This name drives both the search for the installed grid and the choice of reference
        // rows.
        const std::string file = grid->shift()->x_file();
        EXPECT_EQ(grid->method_authority().code(), 9615);
        // The checks on the builder have already run at this point, so an absent grid costs only
        // the numeric comparison.
        if (!std::filesystem::exists(regtest::proj_grid(file))) {
            HVL_NOTE_WITHOUT_REFERENCE("proj-data grid " << regtest::proj_grid(file)
                                                         << " is not installed: its shifts are not checked");
            continue;
        }
        // The operation is set up directly from the installed grid file, not taken from the
        // definition. The builder is thus judged by names and codes, and the numbers test the grid
        // operation.
        const double factors[3] = {1.0, 1.0, 1.0};
        Hvl::geo2::grid_position_operation op(Hvl::geo2::kind::geographic_degrees, Hvl::geo2::interpolation_bilinear,
                                              Hvl::geo2::interpolation_none, "ntv2", factors, 0.0,
                                              regtest::proj_grid(file), "");
        const auto& rows = references[file];
        // operator[] creates an empty entry for an unknown file name, so a mismatch in names shows
        // up here as 0 rows instead of 40.
        ASSERT_EQ(rows.size(), 40u);
        for (const auto& r : rows) {
            const Hvl::geo2::position_item in("", Hvl::geo2::kind::geographic_radians,
                                              Hvl::geo2::vertex3(r[0] * shipped_deg, r[1] * shipped_deg, 0.0));
            const Hvl::geo2::position_item* out = op.forward(in);
            ASSERT_TRUE(out->is_valid());
            EXPECT_NEAR(out->value().x, r[2] * shipped_deg, 1e-11); // rad, about 0.06 mm
            EXPECT_NEAR(out->value().y, r[3] * shipped_deg, 1e-11);
            // This applies the inverse shift to the same input point; it is not a round trip of
            // the forward result, so it has reference columns of its own.
            const Hvl::geo2::position_item* back = op.backward(in);
            ASSERT_TRUE(back->is_valid());
            // The tolerance is ten times wider than forward: 1e-10 rad is about 0.6 mm on the
            // ground.
            EXPECT_NEAR(back->value().x, r[4] * shipped_deg, 1e-10);
            EXPECT_NEAR(back->value().y, r[5] * shipped_deg, 1e-10);
        }
        ++compared;
    }
    // One installed grid is enough for the test to count; it is skipped only when neither could be
    // compared.
    if (compared == 0)
        HVL_SKIP_WITHOUT_REFERENCE(
            "every proj-data grid of the shipped shifts is absent (apt-get install proj-data): "
            "nothing compared");
}

TEST(ShippedModels, GridHeadersReadAsGdalinfoReportsThem)
{
    // Filled line by line from the stored gdalinfo output. Fields whose line is missing stay 0 or
    // empty and then fail the comparisons below.
    struct gdal_grid {
        std::string driver;
        int nx = 0, ny = 0;
        double origin_x = 0, origin_y = 0, step_x = 0, step_y = 0;
    };
    std::map<std::string, gdal_grid> grids;
    std::ifstream in(regtest::data_file("shipped_grids_gdalinfo.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find(' ');
        // The first word of a line is the grid file and the rest one line of gdalinfo output. The
        // entry is created at the first mention and completed by the later lines.
        gdal_grid& g = grids[line.substr(0, blank)];
        const std::string rest = line.substr(blank + 1);
        // The short driver name sits between the 8 characters of "Driver: " and the slash: in
        // "Driver: NTv2/..." the slash is at 12, so 12 - 8 = 4 characters give "NTv2". Other lines
        // are tried against one pattern after another, and sscanf leaves the fields alone where
        // the literal text does not match.
        if (rest.rfind("Driver: ", 0) == 0)
            g.driver = rest.substr(8, rest.find('/') - 8);
        else if (std::sscanf(rest.c_str(), "Size is %d, %d", &g.nx, &g.ny) == 2)
            continue;
        else if (std::sscanf(rest.c_str(), "Origin = (%lf,%lf)", &g.origin_x, &g.origin_y) == 2)
            continue;
        else
            std::sscanf(rest.c_str(), "Pixel Size = (%lf,%lf)", &g.step_x, &g.step_y);
    }
    // Fatal, because a missing or cut reference file would otherwise shorten the loop below
    // unnoticed.
    ASSERT_EQ(grids.size(), 3u);
    // Needs an entry for every grid in the reference file, since at() throws on an unknown name.
    const std::map<std::string, std::string> descriptions = {
        {"egm96_15.gtx", "Geoid/EGM96_World.wkt"},
        {"BETA2007.gsb", "Shift/DHDN_ETRS89_BETA2007.wkt"},
        {"nzgd2kgrid0005.gsb", "Shift/NZGD49_NZGD2000_nzgd2kgrid0005.wkt"},
    };
    int compared = 0;
    for (const auto& [file, g] : grids) {
        SCOPED_TRACE(file);
        if (!std::filesystem::exists(regtest::proj_grid(file))) {
            HVL_NOTE_WITHOUT_REFERENCE("proj-data grid " << regtest::proj_grid(file)
                                                         << " is not installed: its header is not checked");
            continue;
        }
        // Held by the common base class, so the header checks below are the same for both formats.
        std::unique_ptr<Hvl::geo2::grid_loader> loader;
        if (g.driver == "GTX") {
            loader = std::make_unique<Hvl::geo2::gtx_loader>();
            EXPECT_EQ(geoid_model_info(shipped_text(descriptions.at(file))).file_format, "GTX");
        } else {
            // Any driver other than these two ends the test here, before a loader of the wrong
            // format is tried.
            ASSERT_EQ(g.driver, "NTv2");
            loader = std::make_unique<Hvl::geo2::ntv2_loader>();
            EXPECT_EQ(shift_model_info(shipped_text(descriptions.at(file))).method_code, 9615); // NTv2
        }
        loader->set_file_name(regtest::proj_grid(file));
        loader->set_units(0, 1.0, 0.0); // degrees
        // The sizes and limits compared below come from this call, so it follows the file name and
        // units and must succeed.
        ASSERT_TRUE(loader->read_header_and_size());
        EXPECT_EQ(loader->nx(), static_cast<uint32_t>(g.nx));
        EXPECT_EQ(loader->ny(), static_cast<uint32_t>(g.ny));
        // GDAL gives the outer corner and signed cell sizes; the loaders the outer nodes.
        constexpr double tol_deg = 1e-9;
        EXPECT_NEAR(loader->x_limits().step, g.step_x, tol_deg);
        // GDAL's y step is negative for rows running from north to south, while the loader's step
        // is positive, hence the sign.
        EXPECT_NEAR(loader->y_limits().step, -g.step_y, tol_deg);
        // The first node lies half a cell inside the corner. With an origin of -180.125 and a step
        // of 0.25 it is at -180.125 + 0.125 = -180.
        EXPECT_NEAR(loader->x_limits().min, g.origin_x + g.step_x / 2, tol_deg);
        // The last node is nx - 1 steps after the first, which makes nx - 0.5 steps from the
        // corner. With 1440 columns, -180.125 + 0.25 * 1439.5 = 179.75.
        EXPECT_NEAR(loader->x_limits().max, g.origin_x + g.step_x * (g.nx - 0.5), tol_deg);
        // The y step is negative, so the origin side gives the maximum: 90.125 - 0.125 = 90. With
        // 721 rows the minimum is 90.125 - 0.25 * 720.5 = -90.
        EXPECT_NEAR(loader->y_limits().max, g.origin_y + g.step_y / 2, tol_deg);
        EXPECT_NEAR(loader->y_limits().min, g.origin_y + g.step_y * (g.ny - 0.5), tol_deg);
        ++compared;
    }
    if (compared == 0)
        HVL_SKIP_WITHOUT_REFERENCE(
            "every proj-data grid of the shipped models is absent (apt-get install proj-data): "
            "nothing compared");
}
