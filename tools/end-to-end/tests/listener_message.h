// One line the autopilot listener printed, taken apart: its format and
// its fields by name, and the cross-track error of an NMEA sentence.
#pragma once

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace end_to_end {

// One printed message: its format and its fields by name.
struct message {
    std::string format;
    std::map<std::string, std::string> fields;
};

inline message parse_line(const std::string& line)
{
    message m;
    size_t i = line.find(' ');
    m.format = line.substr(0, i);
    while (i != std::string::npos && i < line.size()) {
        const size_t start = i + 1;
        const size_t equals = line.find('=', start);
        if (equals == std::string::npos)
            break;
        const std::string name = line.substr(start, equals - start);
        std::string value;
        size_t end;
        if (equals + 1 < line.size() && line[equals + 1] == '"') {
            end = line.find('"', equals + 2);
            value = line.substr(equals + 2, end == std::string::npos ? std::string::npos : end - equals - 2);
            if (end != std::string::npos)
                ++end;
        } else {
            end = line.find(' ', equals + 1);
            value = line.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
        }
        m.fields[name] = value;
        i = end;
    }
    return m;
}

inline double number(const message& m, const std::string& name)
{
    const auto it = m.fields.find(name);
    if (it == m.fields.end() || it->second.empty())
        return NAN;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    return *end ? NAN : v;
}

inline double nmea_cross_track(const message& m)
{
    // Unit 1 (metres) by default; RMB carries no unit letter. Steer 'L' when
    // the vessel is right.
    const double magnitude = number(m, "xte_magnitude");
    const auto steer = m.fields.find("steer_direction");
    const auto unit = m.fields.find("xte_unit");
    if (steer == m.fields.end() || (unit != m.fields.end() && unit->second != "M"))
        return NAN;
    return steer->second == "L" ? magnitude : -magnitude;
}

} // namespace end_to_end
