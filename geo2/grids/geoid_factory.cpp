#include "geo2/grids/geoid_factory.h"

#include "geo2/objects/settings_source.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>

#include <filesystem>
#include <locale>
#include <mutex>

namespace Hvl::geo2 {

namespace {

// The data directory kind of the geoid models.
constexpr int32_t geoid_directory = 1;

// Recursive: creating the factory registers its prototypes through it.
std::recursive_mutex& factory_mutex()
{
    // Never destroyed: the process-wide catalogue's destructor, which runs
    // in the static destruction at exit, destroys the factory through it.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

std::unique_ptr<geoid_factory>& factory_slot()
{
    // Never destroyed either, for the same reason.
    static auto* factory = new std::unique_ptr<geoid_factory>;
    return *factory;
}

std::string lower(const std::string& text) { return boost::algorithm::to_lower_copy(text, std::locale()); }

} // namespace

geoid_factory::geoid_factory()
{
    prototypes_.rehash(8);
    prototypes_.max_load_factor(1.0F);
    register_default_prototypes();
}

geoid_factory& geoid_factory::instance()
{
    const std::lock_guard<std::recursive_mutex> lock(factory_mutex());
    auto& slot = factory_slot();
    if (!slot)
        slot.reset(new geoid_factory());
    return *slot;
}

void geoid_factory::destroy()
{
    const std::lock_guard<std::recursive_mutex> lock(factory_mutex());
    factory_slot().reset();
}

void geoid_factory::register_prototype(const std::string& name, const geoid& prototype)
{
    const std::lock_guard<std::recursive_mutex> lock(factory_mutex());
    prototypes_[name] = prototype.clone();
}

void geoid_factory::clear_prototypes()
{
    const std::lock_guard<std::recursive_mutex> lock(factory_mutex());
    prototypes_.clear();
    prototypes_.rehash(8);
}

void geoid_factory::register_default_prototypes()
{
    clear_prototypes();
    register_prototype("bilinear", geoid_grid_bilinear());
    register_prototype("spline", geoid_grid_spline());
    register_prototype("tin", geoid_tin());
}

const geoid* geoid_factory::find_prototype(const std::string& name) const
{
    const std::lock_guard<std::recursive_mutex> lock(factory_mutex());
    const auto found = prototypes_.find(name);
    return found == prototypes_.end() ? nullptr : found->second.get();
}

std::unique_ptr<geoid> geoid_factory::make_geoid(const std::string& name) const
{
    std::string key = lower(name);
    if (key == "pro")
        key = "tin";
    const std::lock_guard<std::recursive_mutex> lock(factory_mutex());
    const geoid* prototype = find_prototype(key);
    return prototype ? prototype->clone() : nullptr;
}

std::unique_ptr<geoid> geoid_factory::create(const grid_model_item& parameters) const
{
    if (!parameters.has_hvl_id())
        return nullptr;
    std::string name = parameters.interpolation_name();
    if (name.empty() && parameters.is_parameter_set(gm_file_format)) {
        const std::string format = lower(parameters.file_format_name());
        if (boost::algorithm::contains(format, "zmt") || boost::algorithm::contains(format, "pro"))
            name = "tin";
    }
    if (name.empty() && parameters.is_parameter_set(gm_model_file)) {
        const std::string file = lower(parameters.model_file());
        if (boost::algorithm::contains(file, ".zmtvom") || boost::algorithm::contains(file, ".zmt") ||
            boost::algorithm::contains(file, ".pro"))
            name = "tin";
    }
    std::unique_ptr<geoid> g = make_geoid(name);
    if (!g)
        return nullptr;
    static_cast<grid_model_item&>(*g) = parameters;
    const bool rewrote = rewrite_pro_model_file(*g);
    if (rewrote || (g->is_parameter_set(gm_model_file) && !g->is_parameter_set(gm_model_folder))) {
        const std::string folder = current_settings()->find_file_directory(g->model_file(), geoid_directory);
        if (!folder.empty())
            g->set_parameter_text(gm_model_folder, folder, false);
    }
    g->rebuild();
    return g;
}

bool geoid_factory::rewrite_pro_model_file(grid_model_item& parameters)
{
    const std::string file = parameters.model_file();
    if (file.empty() || !boost::algorithm::iends_with(file, ".pro"))
        return false;
    parameters.set_parameter_text(gm_model_file, std::filesystem::path(file).replace_extension(".zmtvom").string(),
                                  false);
    parameters.set_parameter_text(gm_model_folder, "", false);
    // The rewritten file is a zmt file: the TIN operation picks its loader
    // by the format's name, so a kept "pro" would hand it to the PRO reader.
    if (parameters.file_format() == grid_format::pro)
        parameters.set_file_format(grid_format::zmt, false);
    return true;
}

void register_prototype(const std::string& name, const geoid& prototype)
{
    geoid_factory::instance().register_prototype(name, prototype);
}

void clear_prototypes() { geoid_factory::instance().clear_prototypes(); }

std::unique_ptr<geoid> create_geoid(const grid_model_item& parameters)
{
    // Under the factory's lock: a destroy() on another thread waits until
    // the clone stands on its own.
    const std::lock_guard<std::recursive_mutex> lock(factory_mutex());
    return geoid_factory::instance().create(parameters);
}

} // namespace Hvl::geo2
