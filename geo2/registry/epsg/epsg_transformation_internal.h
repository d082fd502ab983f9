// What the registry's transformation writers share: the operation row and
// the parameter value rows of one EPSG operation, unit conversion through
// the unit table, and the parameters the reverse direction leaves alone.
#pragma once

#include "geo2/registry/epsg/epsg_registry.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace Hvl::geo2::epsg_detail
{

// The magnitude of a transformation code (a negative code names the reverse
// of the positive one); 0, the code of nothing, for the one negative number
// that has no positive counterpart.
inline epsg_code code_magnitude(epsg_code code)
{
    return code == std::numeric_limits<epsg_code>::min() ? 0 : std::llabs(code);
}

inline constexpr const char no_transform_found[] = "No transform found. ";

struct operation_row {
    std::string name; // identifier form in the registry's identifier mode
    epsg_code source = 0;
    epsg_code target = 0;
    epsg_code area = 0;
    epsg_code method = 0;
    double accuracy = 0.0; // metres, 0 when the dataset has none
};

struct parameter_row {
    epsg_code code = 0;
    double value = 0.0;
    std::string file; // empty for a number; the installed name of a grid
    epsg_code unit = 0;
    bool backward = false; // the installed grid runs from the operation's target to its source
};

// The statement of the text on the connection (null on failure) and the
// result of preparing it; a null connection gives SQLITE_MISUSE.
statement_handle prepare_on(sqlite3* connection, const std::string& sql, int& result);
// The transformation's row; false when there is none (a failing prepare is
// reported in last_error).
bool read_operation(epsg_registry& registry, epsg_code code, operation_row& row);
// The operation's parameter value rows in the order SQLite gives them, a
// grid file under the name proj-data installs it as; false when the
// statement cannot be prepared.
bool read_parameters(epsg_registry& registry, epsg_code code, std::vector<parameter_row>& rows);
// value × factor(from) / factor(to) when both units are loaded and differ;
// to 0 keeps the value.
double to_unit(const epsg_registry& registry, double value, epsg_code from, epsg_code to);
// Quantities turn sign in the reverse direction; epochs (1047, 1049), the
// interpolation CRS code (1048) and the evaluation point (8617, 8618, 8667)
// do not.
bool reverses_with_direction(epsg_code parameter);
// The unit a Helmert-family parameter is written in; 0 keeps its own.
epsg_code helmert_parameter_unit(epsg_code parameter);
// PARAMETER["transformation_accuracy",a],
std::string accuracy_parameter(const epsg_registry& registry, double accuracy);
// The operation row and its parameter rows, of a method the registry names.
bool read_transformation(epsg_registry& registry, epsg_code code, operation_row& row,
                         std::vector<parameter_row>& parameters);
// Opening, the two CRS texts (TOWGS84 false, naming 0) and the method element.
std::string transformation_head(epsg_registry& registry, int mode, const std::string& name, epsg_code first,
                                epsg_code second, const std::string& method_name, std::string* err);
// "TRANSFORM[" (mode 0) or "GEOGTRAN[", the quoted name and ",".
std::string transformation_opening(int mode, const std::string& name);
// "PARAM_MT[" quoted name "," (mode 0) or "METHOD[" quoted name "],".
std::string method_element(int mode, const std::string& name);
// The parameter table; in mode 0 then the accuracy, the method authority and
// the bracket that closes PARAM_MT.
std::string parameters_and_method_end(epsg_registry& registry, const parameter_map& table, int mode,
                                      double accuracy, epsg_code method, std::string* err);
// Empty text: "No transform found. " and empty; otherwise the text closed by
// the operation's authority.
std::string finished_transformation(std::string text, epsg_code code, std::string* err);
inline void append_message(std::string* err, const char* message)
{
    if (err != nullptr)
        *err += message;
}

} // namespace Hvl::geo2::epsg_detail
