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

// The ceiling a score must stay below to be kept, and the starting "best" in
// vertical_offset_between, so that the first row with a lower accuracy figure replaces it.
constexpr double no_candidate = 1000000.0;
// Stands in for an accuracy of 0, in metres. Taken literally, 0 would rank a row without a stated
// accuracy ahead of those that state one.
constexpr double unknown_accuracy = 999.0;
// Taken off the score when the row's area of use is the area asked for. As large as
// unknown_accuracy, it brings such a row to 0 even without a stated accuracy, still ahead of a 1 m
// row from another area.
constexpr double own_area_bonus = 999.0;

// Maps the callers' selection number to the set of method codes they accept. Values other than 1
// and 2, 0 included, fall to the parametric methods.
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

// Runs the whole search once per threshold and stops at the first pass with a result, so overlap
// outranks accuracy across passes. A 5 m candidate overlapping 0.8 wins in the 0.75 pass over a 1
// m candidate overlapping 0.3, which would first qualify in the 0.25 pass. Returns 0 when no pass
// finds one, with version left as it was.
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

// The opposite direction is tried only after all four passes of the direct one have failed, so a
// direct match with little overlap still beats a better reverse one. The code is returned as
// stored in both cases, without a sign to tell which direction matched.
epsg_code epsg_registry::find_transformation_either_way(epsg_code source, epsg_code target, epsg_code area,
                                                        int selection, std::string& version)
{
    const epsg_code code = find_transformation(source, target, area, selection, version);
    return code != 0 ? code : find_transformation(target, source, area, selection, version);
}

namespace {

// The CRS of the CRS's datum that a transformation may run between:
// geographic 2D and 3D and geocentric, the CRS itself first.
std::vector<epsg_code> datum_crs_codes(epsg_registry& registry, epsg_code crs)
{
    // The CRS itself is in the list before the query runs, so a failing query or a CRS without a
    // datum still leaves one usable entry.
    std::vector<epsg_code> codes{crs};
    int result = 0;
    const statement_handle statement = epsg_detail::prepare_on(
        registry.connection(),
        "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_kind IN "
        "('geographic 2D','geographic 3D','geocentric') AND deprecated=0 AND datum_code=(SELECT datum_code FROM "
        "epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" +
        std::to_string(crs) + ") ORDER BY coord_ref_sys_code;",
        result);
    if (result != SQLITE_OK)
        registry.report_error(result, nullptr, std::string());
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        const epsg_code code = code_column(statement.get(), 0);
        // Already at the front; a second entry would make the caller search the same pairs twice.
        if (code != crs)
            codes.push_back(code);
    }
    return codes;
}

} // namespace

// Widens the search to other CRS on the same two datums, but only when the direct pair gives
// nothing. On success from and to name the CRS the returned transformation really runs between,
// which may differ from source and target, so the caller has to bridge those differences itself.
epsg_code epsg_registry::find_transformation_between_datums(epsg_code source, epsg_code target, epsg_code area,
                                                            int selection, std::string& version, epsg_code& from,
                                                            epsg_code& to)
{
    from = source;
    to = target;
    if (const epsg_code code = find_transformation(source, target, area, selection, version))
        return code;
    // A 0 is an open end to find_transformation above, but it has no datum to widen to.
    if (source == 0 || target == 0 || source == target)
        return 0;
    const std::vector<epsg_code> sources = datum_crs_codes(*this, source);
    const std::vector<epsg_code> targets = datum_crs_codes(*this, target);
    // The passes of find_transformation; within one, the best score over
    // every pair, the earlier pair on a tie.
    for (const double minimum : {1.0, 0.75, 0.25, 0.0}) {
        const transformation_candidate* best = nullptr;
        std::vector<transformation_candidate> kept;
        std::vector<std::pair<epsg_code, epsg_code>> pairs;
        for (const epsg_code s : sources)
            for (const epsg_code t : targets) {
                // The direct pair has already failed in every pass above.
                if (s == source && t == target)
                    continue;
                std::vector<transformation_candidate> found =
                    transformation_candidates(s, t, area, selection, minimum);
                if (found.empty())
                    continue;
                // Candidates come sorted by score, so the first is the pair's best in this pass.
                // kept and pairs grow together and share an index.
                kept.push_back(found.front());
                pairs.emplace_back(s, t);
            }
        // Starts only once kept is complete: best points into the vector, and a later push_back
        // could move its elements.
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (!best || kept[i].score < best->score) {
                best = &kept[i];
                from = pairs[i].first;
                to = pairs[i].second;
            }
        if (best) {
            version = best->version;
            return best->code;
        }
    }
    from = source;
    to = target;
    return 0;
}

// Finds a concatenated operation whose steps chain between the two CRS. steps receives the step
// codes in the order to apply from source to target, negative where a step runs in reverse; the
// returned code is the operation's own, unsigned. The first usable operation wins, without a
// ranking by accuracy. On 0, steps is empty.
epsg_code epsg_registry::find_concatenated_operation(epsg_code source, epsg_code target, epsg_code area,
                                                     std::vector<epsg_code>& steps)
{
    steps.clear();
    if (source == 0 || target == 0 || source == target)
        return 0;
    const std::string s = std::to_string(source);
    const std::string t = std::to_string(target);
    std::vector<std::pair<epsg_code, bool>> operations;
    {
        const statement_handle statement(prepare(
            "SELECT coord_op_code,area_of_use_code,source_crs_code FROM epsg_coordoperation WHERE "
            "coord_op_type='concatenated operation' AND deprecated=0 AND ((source_crs_code=" +
            s + " AND target_crs_code=" + t + ") OR (source_crs_code=" + t + " AND target_crs_code=" + s + "));"));
        while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
            sqlite3_stmt* row = statement.get();
            // The flag records whether the operation is stored in the direction asked for.
            // Operations that do not overlap the area are dropped here.
            if (area_overlap_ratio(area, code_column(row, 1)) > 0.0)
                operations.emplace_back(code_column(row, 0), code_column(row, 2) == source);
        }
    }
    const epsg_code_set& methods = parametric_method_codes();
    for (const auto& [code, forward] : operations) {
        std::vector<epsg_code> path;
        {
            const statement_handle statement(
                prepare("SELECT single_operation_code FROM epsg_coordoperationpath WHERE concat_operation_code=" +
                        std::to_string(code) + " ORDER BY op_path_step;"));
            while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
                path.push_back(code_column(statement.get(), 0));
        }
        // Each step from the CRS the one before it reached, forward or in reverse.
        epsg_code at = forward ? source : target;
        bool usable = !path.empty();
        // Walks the path in its stored direction, even when the opposite one is wanted, and signs
        // each step in place. With stored steps 10 (A to B) and 20 (C to B), starting at A, 10
        // leads to B; 20 has B as its target, so it becomes -20 and leads to C.
        for (epsg_code& step : path) {
            epsg_detail::operation_row row;
            // One step that is not a plain transformation, or whose method is outside the
            // parametric set, rules out the whole operation.
            if (!usable || !epsg_detail::read_operation(*this, step, row) || methods.count(row.method) == 0) {
                usable = false;
                break;
            }
            if (row.source == at) {
                at = row.target;
            } else if (row.target == at) {
                at = row.source;
                step = -step;
            } else {
                usable = false;
            }
        }
        // The chain must also end at the operation's far end, not merely link up step by step.
        if (!usable || at != (forward ? target : source))
            continue;
        // Undoing a chain means undoing its last step first. The walked path 10, -20 from A to C
        // becomes 20, -10 from C to A.
        if (!forward) {
            std::reverse(path.begin(), path.end());
            for (epsg_code& step : path)
                step = -step;
        }
        steps = std::move(path);
        return code;
    }
    return 0;
}

// Accepts a signed code, since a reversed transformation shares the row of the positive one. area
// and name are untouched when false is returned.
bool epsg_registry::operation_area_and_name(epsg_code code, epsg_code& area, std::string& name)
{
    const statement_handle statement(
        prepare("SELECT area_of_use_code,coord_op_name FROM epsg_coordoperation WHERE coord_op_code=" +
                std::to_string(epsg_detail::code_magnitude(code)) + ";"));
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return false;
    area = code_column(statement.get(), 0);
    name = column_text(statement.get(), 1);
    return true;
}

// Writes the transformation with the caller's two CRS in place of the row's own, for pairs that
// merely share its datums. The CRS travel through the members written_source_ and written_target_,
// which transformation_wkt_by_code reads in place of the row's. For code -5 they are set swapped,
// and the reverse writing swaps them back, so the text still runs from source to target.
std::string epsg_registry::transformation_wkt_between(epsg_code code, epsg_code source, epsg_code target)
{
    // The writers put the row's source first, its target first in reverse.
    written_source_ = code < 0 ? target : source;
    written_target_ = code < 0 ? source : target;
    std::string text;
    try {
        text = transformation_wkt_by_code(code, 0, nullptr);
    } catch (...) {
        // The members outlive this call; left set, they would replace the CRS of the next
        // transformation written by code.
        written_source_ = written_target_ = 0;
        throw;
    }
    written_source_ = written_target_ = 0;
    return text;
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

// Collects the transformations that pass every filter, best score first, for one overlap
// threshold. Either end may be 0 to leave it open, but not both. An empty result also covers a
// statement that could not be prepared.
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
        // A source with an entry in the rotation table also accepts rows that start at its partner
        // CRS. This branch writes the target condition and the closing semicolon itself, hence the
        // flag.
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
        // SQLite reads a NULL as 0.0 here, so a missing accuracy and a stored 0 are treated alike.
        double accuracy = sqlite3_column_double(row, 2);
        if (accuracy == 0.0)
            accuracy = unknown_accuracy;
        const epsg_code row_area = code_column(row, 3);
        // The comparison is strict, so in the 0.0 pass a row without overlap is still rejected.
        // Written as a negation, it also rejects a ratio that is not a number.
        if (!(area_overlap_ratio(area, row_area) > minimum_overlap))
            continue;
        const epsg_code method = code_column(row, 4);
        if (methods.count(method) == 0)
            continue;
        // Comes after the cheaper filters because it runs another query and looks for files in the
        // data directories.
        if (grid_method_codes().count(method) != 0 && !transformation_grids_installed(code))
            continue;
        double score = accuracy;
        // Without the test for 0, a search with no area given could award the bonus to a row that
        // has none either.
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

// True when every grid file the operation names can be found, which includes an operation that
// names none; false when its parameters cannot be read. File names are those read_parameters
// gives, so a renamed grid is looked up under its installed name. The loop goes on after the first
// gap so that missing, when given, lists all absent files.
bool epsg_registry::transformation_grids_installed(epsg_code code, std::string* missing)
{
    std::vector<epsg_detail::parameter_row> parameters;
    if (!epsg_detail::read_parameters(*this, epsg_detail::code_magnitude(code), parameters))
        return false;
    bool installed = true;
    const auto settings = current_settings();
    for (const epsg_detail::parameter_row& p : parameters) {
        // The grid loaders look a file name up in every data directory.
        if (p.file.empty() || !settings->find_file_in_any_directory(p.file).empty())
            continue;
        installed = false;
        // Appends to what the string already holds, with a comma between entries.
        if (missing)
            *missing += (missing->empty() ? "" : ", ") + p.file;
    }
    return installed;
}

// False also when the parameters cannot be read, so a caller cannot tell that case from a grid
// running forward.
bool epsg_registry::transformation_grid_backward(epsg_code code)
{
    std::vector<epsg_detail::parameter_row> parameters;
    if (!epsg_detail::read_parameters(*this, epsg_detail::code_magnitude(code), parameters))
        return false;
    return std::any_of(parameters.begin(), parameters.end(),
                       [](const epsg_detail::parameter_row& p) { return p.backward; });
}

// Picks the most accurate method 9616 row between the two CRS in either direction, then reads its
// value as an offset from source to target. code is negative when the row is stored the other way
// round. It must be 0 on entry, since it is written only when a row is found and is then tested
// for 0.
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
            // Strictly less, and the stored direction is searched first, so a reverse row needs a
            // better accuracy to win, not an equal one.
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
                std::to_string(epsg_detail::code_magnitude(code)) + ";"));
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        double value = sqlite3_column_double(statement.get(), 0);
        const epsg_code unit_code = code_column(statement.get(), 1);
        unit_of_measure unit;
        // Scales the value by its unit's factor; 9001 needs no conversion, and a unit that cannot
        // be looked up leaves the value as stored.
        if (unit_code != 9001 && unit_by_code(unit_code, unit))
            value *= unit.factor();
        // A row stored from target to source with 0.5 gives an offset of -0.5 from source to
        // target.
        if (code < 0)
            value = -value;
        offset = value;
        read = true;
    }
    // Still false when the chosen operation has no parameter row; code is set by then, but offset
    // is not.
    return read;
}

} // namespace Hvl::geo2
