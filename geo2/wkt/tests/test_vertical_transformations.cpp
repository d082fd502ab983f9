// Vertical TRANSFORM nodes into a vertical datum: the horizontal reference,
// fixed offsets, geoid and height-correction models, local models named by
// their file, the model file look-up in the geoid folders, and the
// messages of failures.
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/objects/settings_source.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"
#include "geo2/wkt/tests/recording_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;

constexpr double vertical_offset_tol_m = 1e-12; // exact values scaled once by a unit factor

const char* const vertical_nap_vert_cs = R"(VERT_CS["NAP height",VERT_DATUM["Normaal Amsterdams Peil",2005]])";
const char* const vertical_etrs89_geogcs =
    R"(GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",)"
    R"(SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

geodetic_datum vertical_named_datum(const std::string& name, const datum_ellipsoid& ellipsoid)
{
    return geodetic_datum(name, ellipsoid, datum_meridian::greenwich());
}

// A manager that holds WGS 84 (index 0) and ETRS89 (index 1).
wkt_test::recording_manager vertical_two_datum_manager()
{
    wkt_test::recording_manager manager;
    manager.add_datum(vertical_named_datum("WGS 84", datum_ellipsoid::wgs_84()));
    manager.add_datum(vertical_named_datum("ETRS89", datum_ellipsoid::grs_1980()));
    return manager;
}

struct vertical_result {
    bool ok = false;
    std::string message;
    vertical_datum datum;
};

vertical_result build_vertical(const std::string& text, coordinate_manager_interface& manager)
{
    vertical_result r;
    object_builder builder;
    r.ok = builder.build_vertical_transformation(text, r.datum, manager);
    r.message = builder.message_text();
    return r;
}

// A geoid folder of the test's own, with the settings source that finds
// files in it; both removed again.
class geoid_folder_settings : public settings_source
{
  public:
    explicit geoid_folder_settings(std::string folder) : folder_(std::move(folder)) {}
    std::string directory(int32_t kind) const override
    {
        return kind == data_directory::geoid ? folder_ : std::string();
    }
    std::string find_file_directory(const std::string& name, int32_t kind) const override
    {
        if (kind != data_directory::geoid || name.empty() || !std::filesystem::exists(folder_ + "/" + name))
            return {};
        return folder_ + "/";
    }
    std::string find_file_path(const std::string& name, int32_t kind) const override
    {
        const std::string folder = find_file_directory(name, kind);
        return folder.empty() ? std::string() : folder + name;
    }

  private:
    std::string folder_;
};

class scoped_geoid_folder
{
  public:
    scoped_geoid_folder()
    {
        const char* base = std::getenv("HVL_TEST_TMP");
        const std::filesystem::path root = base && *base ? base : std::filesystem::path(HVL_BINARY_DIR) / "testtmp";
        path_ = root / ("wkt_geoid_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        previous_ = install_settings_source(std::make_shared<geoid_folder_settings>(path_.string()));
    }
    ~scoped_geoid_folder()
    {
        install_settings_source(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    scoped_geoid_folder(const scoped_geoid_folder&) = delete;
    scoped_geoid_folder& operator=(const scoped_geoid_folder&) = delete;

    std::string folder() const { return path_.string() + "/"; }
    void add_file(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

  private:
    std::filesystem::path path_;
    std::shared_ptr<const settings_source> previous_;
};

TEST(WktVerticalTransformation, GeoidAndHeightCorrectionModelsReferToTheNamedDatum)
{
    struct kind_case {
        const char* method;
        int32_t kind;
    };
    const kind_case cases[] = {{"Geoid_Height_Model", 11}, {"Height_Correction_Model", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto manager = vertical_two_datum_manager();
        const std::string text = std::string(R"(TRANSFORM["ETRS89 to NAP height",GEOGCS["ETRS89"],)") +
                                 vertical_nap_vert_cs + R"(,PARAM_MT[")" + c.method +
                                 R"(",PARAMETER["geoid_model_name","NLGEO2018"],)"
                                 R"(PARAMETER["geoid_model_file","nlgeo2018.gtx"],PARAMETER["file_format","gtx"],)"
                                 R"(PARAMETER["interpolation_method","bilinear"],)"
                                 R"(PARAMETER["transformation_accuracy",0.01],AUTHORITY["EPSG","9665"]],)"
                                 R"(AUTHORITY["EPSG","9286"]])";
        const vertical_result r = build_vertical(text, manager);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.message, "");
        ASSERT_EQ(r.datum.models().size(), 1u);
        const auto* model = dynamic_cast<const geoid_model*>(r.datum.models()[0].get());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->model_kind(), c.kind);
        EXPECT_EQ(model->model_name(), "NLGEO2018");
        EXPECT_EQ(model->model_datum_name(), "ETRS89");
        EXPECT_EQ(model->model_datum_index(), 1);
        EXPECT_EQ(model->ellipsoid(), datum_ellipsoid::grs_1980());
        EXPECT_EQ(model->geoid_model_file(), "nlgeo2018.gtx");
        EXPECT_EQ(model->get_geoid()->ellipsoid(), datum_ellipsoid::grs_1980());
        EXPECT_EQ(model->transformation_accuracy(), 0.01);
        EXPECT_EQ(model->method_authority().code(), 9665);
        // The VERT_CS names the vertical datum, the TRANSFORM its transformation.
        EXPECT_EQ(r.datum.name(), "NAP height");
        EXPECT_EQ(r.datum.third_reference().name(), "ETRS89 to NAP height");
        EXPECT_EQ(r.datum.third_reference().get_authority().code(), 9286);
        EXPECT_EQ(manager.datum_count(), 2);
    }
}

TEST(WktVerticalTransformation, FixedOffsetInTheUnitOfItsParamMt)
{
    auto manager = vertical_two_datum_manager();
    const vertical_result feet = build_vertical(
        std::string(R"(TRANSFORM["",GEOGCS["WGS 84"],)") + vertical_nap_vert_cs +
            R"(,PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1.25],UNIT["foot",0.3048]]])",
        manager);
    ASSERT_TRUE(feet.ok) << feet.message;
    ASSERT_EQ(feet.datum.models().size(), 1u);
    const auto* offset = dynamic_cast<const fixed_vertical_offset*>(feet.datum.models()[0].get());
    ASSERT_NE(offset, nullptr);
    EXPECT_NEAR(offset->offset(), 1.25 * 0.3048, vertical_offset_tol_m);
    // An empty TRANSFORM name leaves the transformation unnamed.
    EXPECT_EQ(feet.datum.third_reference().name(), "");

    // The loosely written name, and no parameter: no model and no message.
    const vertical_result missing = build_vertical(
        std::string(R"(TRANSFORM["",GEOGCS["WGS 84"],)") + vertical_nap_vert_cs +
            R"(,PARAM_MT["fixed height offset",PARAMETER["offset",1.25]]])",
        manager);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "");
    EXPECT_EQ(missing.datum.models().size(), 0u);
}

TEST(WktVerticalTransformation, HorizontalReferenceFromTheTree)
{
    struct reference_case {
        const char* legend;
        bool datum_in_manager;
        const char* transform; // %s: the VERT_CS
        bool ok;
        const char* message;
        int32_t model_datum_index;
        int32_t manager_datums;
    };
    const std::string geogcs_added = std::string(R"(TRANSFORM["",)") + vertical_etrs89_geogcs + ",";
    const reference_case cases[] = {
        {"a VERT_CS only refers to datum 0", true, R"(TRANSFORM["",%s,PARAM_MT["Geoid_Height_Model",)"
                                                   R"(PARAMETER["geoid_model_file","g.gtx"],)"
                                                   R"(PARAMETER["interpolation_method","bilinear"]]])",
         true, "", 0, 2},
        {"a VERT_CS only in an empty manager", false,
         R"(TRANSFORM["",%s,PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1]]])", false,
         "No geographic CRS found - Vertical to vertical transformations are not currently supported. ", -1, 0},
        {"a childless GEOGCS the manager lacks", true,
         R"(TRANSFORM["",GEOGCS["Amersfoort"],%s,PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1]]])",
         false, "Vertical transformation referred to a non-existent horizontal CRS. ", -1, 2},
        {"a GEOGCS with children is added", false, "", true, "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        wkt_test::recording_manager manager = c.datum_in_manager ? vertical_two_datum_manager() : wkt_test::recording_manager();
        std::string text = c.transform;
        if (text.empty())
            text = geogcs_added + vertical_nap_vert_cs +
                   R"(,PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","g.gtx"],)"
                   R"(PARAMETER["interpolation_method","bilinear"]]])";
        else
            text.replace(text.find("%s"), 2, vertical_nap_vert_cs);
        const vertical_result r = build_vertical(text, manager);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(manager.datum_count(), c.manager_datums);
        if (!c.ok) {
            EXPECT_EQ(r.datum.models().size(), 0u);
            continue;
        }
        ASSERT_EQ(r.datum.models().size(), 1u);
        EXPECT_EQ(r.datum.models()[0].get()->model_datum_index(), c.model_datum_index);
        EXPECT_EQ(r.datum.models()[0].get()->model_datum_name(), manager.datum_name(c.model_datum_index));
        EXPECT_EQ(r.datum.models()[0].get()->ellipsoid(), manager.datum_at(c.model_datum_index)->ellipsoid());
    }
}

TEST(WktVerticalTransformation, ConcatenatedModelsAreAllTried)
{
    const std::string head = std::string(R"(TRANSFORM["",GEOGCS["WGS 84"],)") + vertical_nap_vert_cs + ",CONCAT_MT[";
    const char* const good_offset = R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",2]])";
    const char* const geoid = R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","EGM96"],)"
                              R"(PARAMETER["geoid_model_file","egm96_15.gtx"],)"
                              R"(PARAMETER["interpolation_method","bilinear"]])";
    {
        auto manager = vertical_two_datum_manager();
        const vertical_result both = build_vertical(head + geoid + "," + good_offset + "]]", manager);
        ASSERT_TRUE(both.ok) << both.message;
        EXPECT_EQ(both.datum.models().size(), 2u);
    }
    {
        // The first model fails; the second is still added, the whole fails.
        auto manager = vertical_two_datum_manager();
        const vertical_result first_fails = build_vertical(
            head + R"(PARAM_MT["Geoid_Height_Model",PARAMETER["interpolation_method","kriging"]],)" +
                good_offset + "]]",
            manager);
        EXPECT_FALSE(first_fails.ok);
        EXPECT_EQ(first_fails.message,
                  "Could not construct geoid object - file type or interpolation method not supported. ");
        ASSERT_EQ(first_fails.datum.models().size(), 1u);
        EXPECT_NE(dynamic_cast<const fixed_vertical_offset*>(first_fails.datum.models()[0].get()), nullptr);
    }
}

TEST(WktVerticalTransformation, FailuresAndTheirMessages)
{
    struct failure_case {
        const char* legend;
        const char* text;
        const char* message;
    };
    const failure_case cases[] = {
        {"not a TRANSFORM", R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1]])",
         "Vertical transformation not of type transform. "},
        {"no children", R"(TRANSFORM["x"])", "No elements in vertical transformation. "},
        {"an empty CONCAT_MT", R"(TRANSFORM["",GEOGCS["WGS 84"],CONCAT_MT[]])",
         "No models in concat_mt list of vertical transformation. "},
        {"a model PARAM_MT without name", R"(TRANSFORM["",GEOGCS["WGS 84"],PARAM_MT[PARAMETER["dx",1]]])",
         "Vertical model does not have enough parameters."},
        {"a CONCAT_MT of something else", R"(TRANSFORM["",GEOGCS["WGS 84"],CONCAT_MT[PARAMETER["x",1]]])",
         "Vertical model not of type param_mt."},
        {"an unknown interpolation",
         R"(TRANSFORM["",GEOGCS["WGS 84"],PARAM_MT["Geoid_Height_Model",PARAMETER["interpolation_method","x"]]])",
         "Could not construct geoid object - file type or interpolation method not supported. "},
        // The geoid factory finds no prototype for a grid without interpolation.
        {"a gtx grid without interpolation",
         R"(TRANSFORM["",GEOGCS["WGS 84"],PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","g.gtx"],)"
         R"(PARAMETER["file_format","gtx"]]])",
         "Could not construct geoid object - file type or interpolation method not supported. "},
        {"two VERT_CS and no horizontal CRS",
         R"(TRANSFORM["",VERT_CS["a"],VERT_CS["b"],PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1]]])",
         "No geographic CRS found - Vertical to vertical transformations are not currently supported. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        auto manager = vertical_two_datum_manager();
        const vertical_result r = build_vertical(c.text, manager);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.datum.models().size(), 0u);
    }
}

TEST(WktVerticalTransformation, OnlyAValidAuthorityIsKept)
{
    auto manager = vertical_two_datum_manager();
    // The later, unusable AUTHORITY clears the one before.
    const vertical_result r = build_vertical(
        R"(TRANSFORM["t",GEOGCS["WGS 84"],AUTHORITY["EPSG","5773"],)"
        R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1]],AUTHORITY["","12"]])",
        manager);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.datum.third_reference().name(), "t");
    EXPECT_EQ(r.datum.third_reference().get_authority().code(), -1);
}

TEST(WktGeoidModel, LocalModelsNamedByTheirFile)
{
    struct local_case {
        const char* text;
        int32_t kind;
        const char* reference;
        int32_t file_format;
        const char* file_unit;
        int32_t hvl_id;
    };
    const local_case cases[] = {
        {R"(PARAM_MT["gtx",PARAMETER["geoid_model_file","local.gtx"],PARAMETER["interpolation_method","bilinear"]])",
         11, "local.gtx", grid_format::gtx, "degrees", 0},
        {R"(PARAM_MT["zmt",PARAMETER["geoid_model_file","site.zmtvom"],PARAMETER["interpolation_method","tin"]])",
         11, "Local Geoid Height Model", grid_format::zmt, "metres", 900},
        // A model name makes it a named model: the set takes that name.
        {R"(PARAM_MT["gtx",PARAMETER["geoid_model_name","M"],PARAMETER["geoid_model_file","m.gtx"],)"
         R"(PARAMETER["interpolation_method","spline"],PARAMETER["model_datum_name","ETRS89"]])",
         11, "ETRS89", -2, "metres", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        object_builder builder;
        std::unique_ptr<geoid> out;
        int32_t kind = -1;
        std::string reference = "stale";
        ASSERT_TRUE(builder.build_geoid_model(node_of(c.text), out, kind, reference)) << builder.message_text();
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(reference, c.reference);
        if (c.file_format != -2) {
            EXPECT_EQ(out->file_format(), c.file_format);
        }
        EXPECT_EQ(out->file_unit_text(), c.file_unit);
        EXPECT_EQ(out->hvl_id(), c.hvl_id);
        EXPECT_EQ(out->vertical_unit().factor(), 1.0);
    }
}

TEST(WktGeoidModel, ModelFileFoundInTheGeoidFolder)
{
    const scoped_geoid_folder folder;
    folder.add_file("present.gtx");
    const char* const head = R"(PARAM_MT["Geoid_Height_Model",PARAMETER["interpolation_method","bilinear"],)";
    for (const char* file : {"present.gtx", "absent.gtx"}) {
        SCOPED_TRACE(file);
        object_builder builder;
        std::unique_ptr<geoid> out;
        int32_t kind = 0;
        std::string reference;
        ASSERT_TRUE(builder.build_geoid_model(
            node_of(std::string(head) + R"(PARAMETER["geoid_model_file",")" + file + R"("],UNIT["foot",0.3048]])"),
            out, kind, reference));
        EXPECT_EQ(out->model_file(), file);
        EXPECT_EQ(out->model_folder(), std::string(file) == "present.gtx" ? folder.folder() : "");
        EXPECT_EQ(out->vertical_unit().factor(), 0.3048);
    }
}

TEST(WktGeoidModel, RefusedNodes)
{
    for (const char* text : {R"(PARAMETER["geoid_model_file","g.gtx"])", R"(PARAM_MT[PARAMETER["a",1]])"}) {
        SCOPED_TRACE(text);
        object_builder builder;
        std::unique_ptr<geoid> out;
        int32_t kind = 5;
        std::string reference = "stale";
        EXPECT_FALSE(builder.build_geoid_model(node_of(text), out, kind, reference));
        EXPECT_EQ(builder.message_text(), "Geoid not of PARAM_MT type. ");
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(reference, "");
    }
}

TEST(WktGeoidModel, ParameterIds)
{
    const std::pair<const char*, int32_t> ids[] = {
        {"geoid_model_name", 1}, {"shift_model_name", 1},        {"geoid_model_file", 14},
        {"shift_model_file", 14}, {"file_format", 15},            {"file_type", 17},
        {"file_unit", 22},        {"interpolation_method", 18},   {"data_mask", 20},
        {"transformation_accuracy", 26}, {"hvl_id", 0},           {"model_datum_name", 7},
        {"ellipsoid", 7},         {"Ellipsoid", -1},              {"vertical_offset", -1},
    };
    for (const auto& [name, id] : ids)
        EXPECT_EQ(object_builder::grid_model_parameter_id(name), id) << name;
}

} // namespace

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;

TEST(WktVerticalTransformationBadInput, TextsThatAreNoVerticalTransform)
{
    struct bad_text_case {
        const char* legend;
        const char* text;
        const char* message;
    };
    const bad_text_case cases[] = {
        {"empty", "", "Vertical transformation not of type transform. "},
        {"unlexable", "TRANSFORM[\"x\",", "Vertical transformation not of type transform. "},
        {"a second root ignored", R"(GEOGCS["WGS 84"],TRANSFORM["",GEOGCS["WGS 84"]])",
         "Vertical transformation not of type transform. "},
        // A geographic offset read as a vertical model: no model comes of it.
        {"a horizontal method",
         R"(TRANSFORM["",GEOGCS["WGS 84"],PARAM_MT["geographic_offset_2d",PARAMETER["ex",1]]])",
         "Could not construct geoid object - file type or interpolation method not supported. "},
        {"a VERT_CS without name", R"(TRANSFORM["",GEOGCS["WGS 84"],VERT_CS[VERT_DATUM["d",2005]]])",
         "Not enough parameters in vertical_cs parameter list. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        auto manager = vertical_two_datum_manager();
        vertical_datum datum;
        object_builder builder;
        EXPECT_FALSE(builder.build_vertical_transformation(std::string(c.text), datum, manager));
        EXPECT_EQ(builder.message_text(), c.message);
        EXPECT_TRUE(datum.models().empty());
        EXPECT_EQ(manager.datum_count(), 2);
    }

    // Wrapped in brackets without keyword, the TRANSFORM is still found.
    auto manager = vertical_two_datum_manager();
    vertical_datum datum;
    object_builder builder;
    EXPECT_TRUE(builder.build_vertical_transformation(
        std::string(R"([TRANSFORM["",GEOGCS["WGS 84"],PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1]]]])"),
        datum, manager))
        << builder.message_text();
    EXPECT_EQ(datum.models().size(), 1u);
}

} // namespace
