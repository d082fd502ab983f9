// Makes working geoid objects from grid model parameters: chooses the
// prototype (bilinear or spline grid, or TIN) from the interpolation, the
// file format or the model file name, gives the clone the parameters,
// replaces an older PRO drawing by its converted zmt file, finds a bare
// model file in the geoid data folders and builds the shift definition.
// One process-wide instance, created on first use and by destroy removed;
// both under a lock, so a use racing the library's start or end is safe.
#pragma once

#include "geo2/grids/vertical_models.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace Hvl::geo2 {

class geoid_factory {
public:
    // The factory with the prototypes "bilinear", "spline" and "tin".
    static geoid_factory& instance();
    // Deletes the factory; the next instance() builds a fresh one.
    static void destroy();

    // Stores a clone under the name, replacing one stored before.
    void register_prototype(const std::string& name, const geoid& prototype);
    void clear_prototypes();
    void register_default_prototypes();
    // Exactly this name, case included; null when none.
    const geoid* find_prototype(const std::string& name) const;
    // A clone for the name in lower case, "pro" standing for "tin"; null when none.
    std::unique_ptr<geoid> make_geoid(const std::string& name) const;
    // The configured geoid with its shift definition built; null for a
    // model id of -1 or parameters that name no prototype.
    std::unique_ptr<geoid> create(const grid_model_item& parameters) const;

    // A model file ending in ".pro" (in any case) becomes the ".zmtvom" file
    // of the same path, and the model folder is cleared; a file format of
    // "pro" becomes "zmt", another format stays; true when so.
    static bool rewrite_pro_model_file(grid_model_item& parameters);

private:
    geoid_factory();

    std::unordered_map<std::string, std::unique_ptr<geoid>> prototypes_;
};

void register_prototype(const std::string& name, const geoid& prototype);
void clear_prototypes();
std::unique_ptr<geoid> create_geoid(const grid_model_item& parameters);

} // namespace Hvl::geo2
