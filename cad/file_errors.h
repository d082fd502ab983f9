#pragma once
// File errors shared by the drawing readers and writers and the geodesy loaders.
// Header-only so that any library can raise them without linking the CAD code.

#include <stdexcept>
#include <string>

namespace Hvl {

// A file could not be opened for reading or writing. The text is "cannot open " + path.
class file_open_error : public std::runtime_error {
public:
    explicit file_open_error(const std::string& path) : std::runtime_error("cannot open " + path), path_(path) {}
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// Reading an opened file failed. The text is "cannot read from " + path.
class file_read_error : public std::runtime_error {
public:
    explicit file_read_error(const std::string& path) : std::runtime_error("cannot read from " + path), path_(path) {}
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

} // namespace Hvl
