// What the catalogue and transform manager tests share: a temporary folder
// for the catalogue, user and export files, a catalogue over the test
// registry in it, and the file texts as the catalogue writes them.
#pragma once

#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cattest {

namespace fs = std::filesystem;

class temporary_folder {
public:
    temporary_folder()
    {
        std::string pattern = (fs::temp_directory_path() / "hvl-catalogue-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            path_ = made;
    }
    ~temporary_folder()
    {
        std::error_code error;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path_, error);
    }
    temporary_folder(const temporary_folder&) = delete;
    temporary_folder& operator=(const temporary_folder&) = delete;

    std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline const std::string& header() 
{
    static const std::string text = "<Hollowmire Coordinate System File Version - Version 1.000000>\n";
    return text;
}

// The registry's text of a code on one line, as the catalogue files it.
inline std::string one_line(int64_t code) { return Hvl::geo2::wkt::wkt_object(mgrtest::crs_wkt(code)).to_wkt(false); }

inline const std::vector<int64_t>& common_codes()
{
    static const std::vector<int64_t> codes = [] {
        std::vector<int64_t> out = {4267, 4269, 4326, 4258};
        for (int zone = 1; zone <= 60; ++zone) {
            out.push_back(32600 + zone);
            out.push_back(32700 + zone);
        }
        for (int64_t code : {5041, 5042, 3395, 3031, 32661})
            out.push_back(code);
        return out;
    }();
    return codes;
}

// A catalogue over the test registry with its three files in the folder; a
// catalogue file of no entries when the test wrote none.
inline std::unique_ptr<Hvl::geo2::CrsCatalogue> make_catalogue(const temporary_folder& folder,
                                                              const Hvl::geo2::predefined::geoid_model_store* store =
                                                                  nullptr)
{
    if (!fs::exists(folder.file("hm_coords.wkt")))
        write_file(folder.file("hm_coords.wkt"), header());
    return std::make_unique<Hvl::geo2::CrsCatalogue>(mgrtest::guarded_registry(), store,
                                                     folder.file("hm_coords.wkt"), folder.file("user_coords.dat"),
                                                     folder.file("hm_user_coords.dat"));
}

} // namespace cattest
