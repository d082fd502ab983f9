// EPSG transformations that carry heights as WKT text: geoid models (a grid
// file with its format, in the keys of the library's geoid model texts) and
// the fixed vertical offset, the only one of them that can be reversed.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/epsg/epsg_transformation_internal.h"

#include <cstdlib>

namespace Hvl::geo2
{

namespace
{

using namespace epsg_detail;

// Writes the WKT of one stored operation that carries heights. The operation row and its
// parameters are read first; then the text grows in a fixed order: opening, method, grid file
// parameters, remaining parameters and the two CRS texts. A negative code asks for the reverse
// direction, which only the fixed offset method honours. The mode decides how parameters are named
// and how grid files are written. If the operation, its parameters or its method name is not
// found, the text is still empty when it reaches finished_transformation.
constexpr epsg_code vertical_offset_method = 9616;
constexpr epsg_code vertical_offset_parameter = 8603;

// The grid format by the file's ending, compared as stored: "WW15MGH.GRD"
// is NGA's text grid, not a Surfer grid, so a capital ending names nothing.
std::string geoid_file_format(const std::string& file)
{
    static const std::pair<const char*, const char*> formats[] = {
        {".bin", "LLDLLD"}, {".byn", "NRCan"}, {".grd", "DSBB"}, {".gtx", "GTX"}};
    for (const auto& [ending, format] : formats) {
        const std::string e(ending);
        // A name shorter than the ending is ruled out first, so the start position cannot wrap
        // around.
        if (file.size() >= e.size() && file.compare(file.size() - e.size(), e.size(), e) == 0)
            return format;
    }
    return std::string();
}

} // namespace

std::string epsg_registry::transformation_wkt_with_grid_files(epsg_code code, int mode,
                                                              bool geographic_2d_source, std::string* err)
{
    double sign = code < 0 ? -1.0 : 1.0;
    const epsg_code positive = epsg_detail::code_magnitude(code);
    std::string text;
    operation_row row;
    std::vector<parameter_row> parameters;
    if (read_operation(*this, positive, row)) {
        if (geographic_2d_source) {
            // Looks for the 2D CRS derived from the operation's source CRS. If there is none, the
            // original source stays in the row and the text is still written, with a message in
            // err.
            const epsg_code code_2d = select_code(
                "source_geogcrs_code", row.source, "coord_ref_sys_code", "epsg_coordinatereferencesystem",
                "coord_ref_sys_kind='geographic 2D' AND coord_ref_sys_code<32767");
            if (code_2d != 0)
                row.source = code_2d;
            else
                append_message(err, "No corresponding geographic 2d CRS was found. ");
        }
        const auto method_name_entry = method_name_table_.find(row.method);
        if (read_parameters(*this, positive, parameters) && method_name_entry != method_name_table_.end()) {
            text = transformation_opening(mode, row.name);
            std::string method_name = identifier_form(std::string(), method_name_entry->second, 0);
            if (method_name.find("Geographic3D_to") != std::string::npos)
                method_name = "Geoid_Height_Model";
            else if (row.method == vertical_offset_method)
                method_name = "Fixed_Height_Offset";
            // Any other method drops the minus sign here, before the parameters and CRS texts are
            // written, so that both keep the stored order. The caller learns of it only through
            // err.
            if (row.method != vertical_offset_method) {
                if (sign < 0)
                    append_message(err, "Not Reversible. Original order used. ");
                sign = 1.0;
            }
            text += method_element(mode, method_name);
            parameter_map table;
            std::string file_format;
            for (const parameter_row& p : parameters) {
                if (p.file.empty()) {
                    const auto identifier = parameter_identifier_table_.find(p.code);
                    if (identifier == parameter_identifier_table_.end())
                        continue;
                    std::string name = identifier->second;
                    double value = p.value;
                    const bool offset = p.code == vertical_offset_parameter;
                    if (offset) {
                        name = "vertical_offset";
                        value = to_unit(*this, value, p.unit, 9001);
                    }
                    if (mode == 0) {
                        const auto alias = parameter_alias_table_.find(name);
                        if (alias != parameter_alias_table_.end())
                            name = alias->second;
                    }
                    // The value is already converted to unit 9001, so reversing only flips the
                    // sign: an offset of 0.5 is stored as -0.5 for a negative code. Other
                    // parameters keep their value.
                    table[name] = offset ? value * sign : value;
                } else if (mode == 1) {
                    // In this mode the file name itself is the key, and 0.0 only fills the value
                    // slot.
                    table[p.file] = 0.0;
                } else {
                    const std::string format = geoid_file_format(p.file);
                    if (format.empty())
                        append_message(err, "File format unknown. ");
                    else
                        file_format = format;
                    text += "PARAMETER[" + quoted("geoid_model_file") + "," + quoted(p.file) + "],";
                }
            }
            // Written once after the loop, however many files there are, with the last format
            // recognised. Without a known format the file parameter stands alone, without format
            // and interpolation method.
            if (!file_format.empty()) {
                text += "PARAMETER[" + quoted("file_format") + "," + quoted(file_format) + "],";
                text += "PARAMETER[" + quoted("interpolation_method") + "," + quoted("spline") + "],";
            }
            text += parameters_and_method_end(*this, table, mode, row.accuracy, row.method, err);
            // The reversed offset also swaps the CRS pair, to match the flipped sign: the stored
            // target is written first.
            text += crs_wkt(sign < 0 ? row.target : row.source, false, 0, err) + ",";
            text += crs_wkt(sign < 0 ? row.source : row.target, false, 0, err) + ",";
        }
    }
    return finished_transformation(text, positive, err);
}

} // namespace Hvl::geo2
