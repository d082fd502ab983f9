// The one EPSG transformation between two CRS: passes of falling minimum
// overlap with the area of interest, the most accurate candidate of the
// first pass that has one winning (a pass's candidates, ranked, are there
// for callers that choose per position); and the vertical offset between two
// vertical CRS. A candidate must meet the area of interest and, when it
// shifts by grid files, have them installed: anything else would move the
// points by a transformation that does not hold there, or not at all.
#include "geo2/objects/settings_source.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_registry_internal.h"
#include "geo2/registry/epsg/epsg_transformation_internal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

namespace Hvl::geo2 {

namespace {

using epsg_detail::code_column;

constexpr double no_candidate = 1000000.0;
constexpr double unknown_accuracy = 999.0;
constexpr double own_area_bonus = 999.0;

const epsg_code_set& method_selection(int selection)
{
    switch (selection) {
    case 1:
        return accepted_method_codes();
    case 2:
        return helmert_method_codes();
    default:
        return parametric_method_codes();
    }
}

} // namespace

epsg_code epsg_registry::find_transformation(epsg_code source, epsg_code target, epsg_code area, int selection,
                                             std::string& version)
{
    // The last pass takes any overlap at all; a transformation of a
    // neighbouring region that misses the area is no candidate.
    for (const double minimum : {1.0, 0.75, 0.25, 0.0}) {
        const epsg_code code = find_transformation_for_overlap(source, target, area, selection, version, minimum);
        if (code != 0)
            return code;
    }
    return 0;
}

epsg_code epsg_registry::find_transformation_either_way(epsg_code source, epsg_code target, epsg_code area,
                                                        int selection, std::string& version)
{
    const epsg_code code = find_transformation(source, target, area, selection, version);
    return code != 0 ? code : find_transformation(target, source, area, selection, version);
}

epsg_code epsg_registry::find_transformation_for_overlap(epsg_code source, epsg_code target, epsg_code area,
                                                         int selection, std::string& version,
                                                         double minimum_overlap)
{
    const std::vector<transformation_candidate> candidates =
        transformation_candidates(source, target, area, selection, minimum_overlap);
    if (candidates.empty())
        return 0;
    version = candidates.front().version;
    return candidates.front().code;
}

std::vector<epsg_registry::transformation_candidate>
epsg_registry::transformation_candidates(epsg_code source, epsg_code target, epsg_code area, int selection,
                                         double minimum_overlap)
{
    std::vector<transformation_candidate> candidates;
    if (source == 0 && target == 0)
        return candidates;
    const epsg_code_set methods = method_selection(selection);
    std::string sql = "SELECT coord_op_code,coord_tfm_version,coord_op_accuracy,area_of_use_code,"
                      "coord_op_method_code,deprecated FROM epsg_coordoperation WHERE coord_op_type='transformation'";
    bool complete = false;
    if (source != 0) {
        const auto partner = rotation_target_table_.find(source);
        if (partner != rotation_target_table_.end()) {
            sql += " AND (source_crs_code=" + std::to_string(source) + " OR source_crs_code=" +
                   std::to_string(partner->second) + ") AND target_crs_code=" + std::to_string(target) + ";";
            complete = true;
        } else {
            sql += " AND source_crs_code=" + std::to_string(source);
        }
    }
    if (!complete)
        sql += target != 0 ? " AND target_crs_code=" + std::to_string(target) + ";" : std::string(";");
    const statement_handle statement(prepare(sql));
    if (!statement)
        return candidates;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        sqlite3_stmt* row = statement.get();
        const epsg_code code = code_column(row, 0);
        if (code == 0)
            continue;
        // A deprecated transformation has a replacement (or a fault): never a candidate.
        if (sqlite3_column_int(row, 5) != 0)
            continue;
        double accuracy = sqlite3_column_double(row, 2);
        if (accuracy == 0.0)
            accuracy = unknown_accuracy;
        const epsg_code row_area = code_column(row, 3);
        if (!(area_overlap_ratio(area, row_area) > minimum_overlap))
            continue;
        const epsg_code method = code_column(row, 4);
        if (methods.count(method) == 0)
            continue;
        if (grid_method_codes().count(method) != 0 && !transformation_grids_installed(code))
            continue;
        double score = accuracy;
        if (row_area == area && area != 0)
            score = accuracy - own_area_bonus;
        if (score < no_candidate)
            candidates.push_back({code, row_area, score, column_text(row, 1)});
    }
    // Stable: of equal scores the earlier row stays first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const transformation_candidate& a, const transformation_candidate& b) {
                         return a.score < b.score;
                     });
    return candidates;
}

bool epsg_registry::transformation_grids_installed(epsg_code code, std::string* missing)
{
    std::vector<epsg_detail::parameter_row> parameters;
    if (!epsg_detail::read_parameters(*this, std::llabs(code), parameters))
        return false;
    bool installed = true;
    const auto settings = current_settings();
    for (const epsg_detail::parameter_row& p : parameters) {
        // The grid loaders look a file name up in every data directory.
        if (p.file.empty() || !settings->find_file_in_any_directory(p.file).empty())
            continue;
        installed = false;
        if (missing)
            *missing += (missing->empty() ? "" : ", ") + p.file;
    }
    return installed;
}

bool epsg_registry::vertical_offset_between(epsg_code source, epsg_code target, epsg_code& code, double& offset)
{
    if (db_handle_ == nullptr)
        return false;
    double best = no_candidate;
    const auto search = [&](epsg_code from, epsg_code to, int sign) {
        const statement_handle statement(
            prepare("SELECT coord_op_code,coord_op_accuracy FROM epsg_coordoperation WHERE source_crs_code=" +
                    std::to_string(from) + " AND target_crs_code=" + std::to_string(to) +
                    " AND coord_op_method_code=9616;"));
        while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
            double accuracy = sqlite3_column_double(statement.get(), 1);
            if (accuracy == 0.0)
                accuracy = unknown_accuracy;
            if (accuracy < best) {
                best = accuracy;
                code = sign * code_column(statement.get(), 0);
            }
        }
    };
    search(source, target, 1);
    search(target, source, -1);
    if (code == 0)
        return false;
    bool read = false;
    const statement_handle statement(
        prepare("SELECT parameter_value,uom_code FROM epsg_coordoperationparamvalue WHERE coord_op_code=" +
                std::to_string(std::llabs(code)) + ";"));
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        double value = sqlite3_column_double(statement.get(), 0);
        const epsg_code unit_code = code_column(statement.get(), 1);
        unit_of_measure unit;
        if (unit_code != 9001 && unit_by_code(unit_code, unit))
            value *= unit.factor();
        if (code < 0)
            value = -value;
        offset = value;
        read = true;
    }
    return read;
}

} // namespace Hvl::geo2
