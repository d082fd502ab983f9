// Reads the reference tables of tests/data: one case per line, numbers and
// words separated by blanks, '#' lines say how the values were made.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace projection_test {

inline std::vector<std::vector<std::string>> ReadReferenceRows(const std::string& fileName)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + fileName);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;)
            row.push_back(field);
        rows.push_back(std::move(row));
    }
    return rows;
}

inline std::vector<std::vector<double>> ReadReferenceNumbers(const std::string& fileName)
{
    std::vector<std::vector<double>> rows;
    for (const auto& row : ReadReferenceRows(fileName)) {
        std::vector<double> numbers;
        for (const auto& field : row)
            numbers.push_back(std::stod(field));
        rows.push_back(std::move(numbers));
    }
    return rows;
}

} // namespace projection_test
