// The fixed table of hydrographic vertical reference levels (tidal levels
// and mean sea level): id, name and abbreviation; the ids of the levels the
// EPSG dataset knows are their vertical datum codes. It writes the VERT_CS
// of a vertical CRS on a level, the dataset's own when it has one for the
// unit and direction, else one built around the level.
#pragma once

#include "geo2/registry/registry_instance.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2::predefined {

struct vertical_level {
    int64_t id = 0;
    std::string name;
    std::string abbreviation;
    bool is_epsg = false; // the id is an EPSG vertical datum code
};

class vertical_level_table {
public:
    // The registry is not owned; it is used under its mutex.
    explicit vertical_level_table(guarded_registry registry);

    size_t size() const { return levels_.size(); }
    // std::out_of_range past the end.
    const vertical_level& at(size_t index) const { return levels_.at(index); }
    const vertical_level* find_by_id(uint32_t id) const;
    // Name or abbreviation, exact (case-sensitive); the first in table order.
    const vertical_level* find(const std::string& text) const;
    // 0 all levels, 1 ids of 1024 or more, 2 EPSG levels; others none.
    std::vector<std::string> names(int selection) const;
    std::vector<std::string> abbreviations(int selection) const;

    // Empty when no level matches.
    std::string vertical_crs_wkt(const std::string& level, int64_t unit_code, bool height, bool identifier_form,
                                 const std::string& location, int32_t first_year, int32_t year_count) const;
    std::string vertical_crs_name(const std::string& name, int64_t unit_code, bool height, bool identifier_form,
                                  const std::string& location, int32_t first_year, int32_t year_count) const;

private:
    template <class Field>
    std::vector<std::string> select(int selection, Field field) const;

    guarded_registry registry_;
    std::vector<vertical_level> levels_;
};

// The process-wide table, on the shared registry, made on the first call.
vertical_level_table* vertical_level_table_instance();
std::unique_ptr<vertical_level_table> make_vertical_level_table();

} // namespace Hvl::geo2::predefined
