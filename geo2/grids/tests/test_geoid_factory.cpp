// The geoid factory: which geoid a parameter set gives, the PRO rewrite
// with the look-up in the geoid data folders, prototypes and destroy.
#include "cad/zmt_writer.h"
#include "geo2/grids/drawing_loaders.h"
#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/grids/tin_height_operation.h"
#include "grids_test_support.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{

using namespace gridtest;
using namespace Hvl::geo2;

struct factory_case {
    const char* what;
    int32_t interpolation, format;
    const char* file;
    const std::type_info* expected; // null: no geoid
};

TEST(GeoidFactory, TheParametersChooseThePrototype)
{
    const factory_case cases[] = {
        {"spline whatever the format", interpolation::spline, 20, "model.zmtvom", &typeid(geoid_grid_spline)},
        {"bilinear", interpolation::bilinear, 9, "egm.gtx", &typeid(geoid_grid_bilinear)},
        {"zmt format", interpolation::none, 20, "model", &typeid(geoid_tin)},
        {"pro format", interpolation::none, 19, "", &typeid(geoid_tin)},
        {"gtx without interpolation", interpolation::none, 9, "egm.gtx", nullptr},
        {"zmt file only", interpolation::none, -1, "a.ZMT", &typeid(geoid_tin)},
        {"nothing", interpolation::none, -1, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid_model_parameters p;
        p.set_interpolation(c.interpolation, false);
        if (c.format >= 0)
            p.set_file_format(c.format, false);
        if (*c.file)
            p.set_model_file(c.file, false);
        const std::unique_ptr<geoid> g = create_geoid(p);
        if (!c.expected) {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(typeid(*g), *c.expected);
        EXPECT_NE(g->shift(), nullptr); // built by the factory
    }
    grid_model_parameters without_id(grid_model_parameters::without_model_id);
    without_id.set_interpolation(interpolation::bilinear, false);
    EXPECT_EQ(create_geoid(without_id), nullptr);
}

TEST(GeoidFactory, AProDrawingBecomesItsZmtFileInTheGeoidFolder)
{
    scratch_folder folder("geoid_factory");
    write_file(folder.file("NLGEO.zmtvom"), {0});
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        auto settings = std::make_shared<test_settings>();
        if (held)
            settings->folders[1] = folder.path().string();
        scoped_settings scope(settings);
        grid_model_parameters p;
        p.set_model_file_path("/old/place", false);
        p.set_model_file("NLGEO.PRO", false);
        const std::unique_ptr<geoid> g = create_geoid(p);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(typeid(*g), typeid(geoid_tin));
        EXPECT_EQ(g->model_file(), "NLGEO.zmtvom");
        EXPECT_EQ(g->model_folder(), held ? folder.path().string() + "/" : ""); // stored with its separator
        EXPECT_EQ(dynamic_cast<const shift_tin&>(*g->shift()).model_file(), g->model_file_path_in());
    }
    // A model of format "pro" becomes a zmt model: its file is a zmt file,
    // which the PRO reader would refuse.
    {
        Hvl::cad::group root;
        auto layer = std::make_unique<Hvl::cad::group>();
        layer->string_attributes[Hvl::cad::four_cc("name")] = "GEOIDPOINTS";
        auto& mesh = layer->add_triangle_mesh();
        mesh.points = {{0, 0, 1}, {100, 0, 1}, {0, 100, 1}};
        mesh.add_triangle(0, 1, 2);
        root.children.push_back(std::move(layer));
        const std::string bytes = Hvl::zmt::write_zmt_string(root);
        write_file(folder.file("NLGEO.zmtvom"), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        zmt::zmt_loader().register_loader();
        pro::pro_loader().register_loader();
        auto settings = std::make_shared<test_settings>();
        settings->folders[1] = folder.path().string();
        scoped_settings scope(settings);
        grid_model_parameters p;
        p.set_model_file("NLGEO.pro", false);
        p.set_file_format(grid_format::pro, false);
        const std::unique_ptr<geoid> g = create_geoid(p);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->file_format(), grid_format::zmt);
        const std::unique_ptr<operation> op = g->create_operation();
        const auto* tin = dynamic_cast<const tin_height_operation*>(op.get());
        ASSERT_NE(tin, nullptr);
        EXPECT_TRUE(tin->tin().has_triangles());
        loader_registry::instance().register_builtin_grid_loaders();
    }
    grid_model_parameters other;
    other.set_model_file("model.pro", false);
    other.set_file_format(grid_format::gtx, false);
    EXPECT_TRUE(geoid_factory::rewrite_pro_model_file(other));
    EXPECT_EQ(other.file_format(), grid_format::gtx); // another format stays
    grid_model_parameters q;
    q.set_model_file("dir/model.pro.gtx", false);
    EXPECT_FALSE(geoid_factory::rewrite_pro_model_file(q));
    EXPECT_EQ(q.model_file(), "dir/model.pro.gtx");
}

TEST(GeoidFactory, PrototypesByNameAndAfterDestroy)
{
    geoid_factory& f = geoid_factory::instance();
    for (const char* name : {"PRO", "Tin", "tin"}) {
        const auto g = f.make_geoid(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(typeid(*g), typeid(geoid_tin));
    }
    EXPECT_EQ(f.find_prototype("Tin"), nullptr);
    EXPECT_NE(f.find_prototype("tin"), nullptr);
    EXPECT_EQ(f.make_geoid(""), nullptr);

    register_prototype("", geoid_grid_bilinear());
    grid_model_parameters gtx;
    gtx.set_file_format(9, false);
    const auto g = create_geoid(gtx);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(typeid(*g), typeid(geoid_grid_bilinear));
    clear_prototypes();
    EXPECT_EQ(f.find_prototype("bilinear"), nullptr);

    geoid_factory::destroy();
    grid_model_parameters spline;
    spline.set_interpolation(interpolation::spline, false);
    const auto fresh = create_geoid(spline);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(typeid(*fresh), typeid(geoid_grid_spline));
    EXPECT_EQ(geoid_factory::instance().find_prototype(""), nullptr);
}

TEST(GeoidModel, UpdateKeepsTheGeoidOfTheSameModelId)
{
    grid_model_parameters p;
    p.set_hvl_id(12, false);
    p.set_interpolation(interpolation::bilinear, false);
    geoid_model model(p, "NAP", 3);
    ASSERT_NE(model.get_geoid(), nullptr);
    EXPECT_EQ(model.model_id(), 12);
    const geoid* before = model.get_geoid();
    p.set_model_file("other.gtx", false);
    model.update_geoid(p);
    EXPECT_EQ(model.get_geoid(), before);
    EXPECT_EQ(model.geoid_model_file(), "");
    p.set_hvl_id(13, false);
    model.update_geoid(p);
    ASSERT_NE(model.get_geoid(), nullptr);
    EXPECT_EQ(model.model_id(), 13);
    EXPECT_EQ(model.geoid_model_file(), "other.gtx");
}

} // namespace
