#include "infrastructure/fs_path.h"

#include "foundation/TextUtils.h"

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace
{

// The library of the system these paths come from takes "\" as a separator
// too; here it is an ordinary character, so turn it into "/" first.
fs::path ToPath(const std::string& text)
{
    std::string native = text;
    std::replace(native.begin(), native.end(), '\\', '/');
    return fs::path(native);
}

} // namespace

bool FsIsDirectory(const std::string& path)
{
    boost::system::error_code error;
    bool result = fs::is_directory(ToPath(path), error);
    return !error && result;
}

bool FsExists(const std::string& path)
{
    boost::system::error_code error;
    bool result = fs::exists(ToPath(path), error);
    return !error && result;
}

bool FsCreateDirectories(const std::string& path)
{
    boost::system::error_code error;
    bool result = fs::create_directories(ToPath(path), error);
    return !error && result;
}

std::string FsGetFileName(const std::string& path)
{
    return ToPath(path).filename().string();
}

std::string FsGetParentPath(const std::string& path)
{
    return ToPath(path).parent_path().string();
}

std::string FsRemoveExtension(const std::string& path)
{
    return ToPath(path).replace_extension().string();
}

std::string FsGetCurrentPath()
{
    return fs::current_path().string();
}

std::string FsMakeRelative(const std::string& path, const std::string& base, bool allowParentSteps)
{
    std::string relative = fs::relative(ToPath(path), ToPath(base)).string();
    if (relative.empty())
        return path;
    if (!allowParentSteps && relative.size() >= 3 && relative.compare(0, 2, "..") == 0)
        return path;
    return relative;
}

std::string NormalizeDotSegments(const std::string& path)
{
    // Compiled once; afterwards only read, from any thread.
    static const boost::regex leading(R"(^(\.[\\/]+)+)", boost::regex::perl);
    // The trailing run has to begin a segment: otherwise the last dot of ".."
    // or of a name such as "file." would go, and "a/.." would turn into "a/.".
    static const boost::regex trailing(R"((?<![^\\/])(\.[\\/]+)*\.[\\/]*$)", boost::regex::perl);
    std::string text = boost::regex_replace(path, leading, "");
    return boost::regex_replace(text, trailing, "");
}

bool FsIsPathInside(const std::string& path, const std::string& folder)
{
    fs::path inner = ToPath(NormalizeDotSegments(path)).lexically_normal();
    std::string outerText = NormalizeDotSegments(folder);
    if (!outerText.empty() && (outerText.back() == '/' || outerText.back() == '\\'))
        outerText.pop_back();
    fs::path outer = ToPath(outerText).lexically_normal();

    std::vector<fs::path> innerParts(inner.begin(), inner.end());
    // "a/b/" names the folder a/b itself: its trailing "." (or empty) element
    // is no step further inside.
    if (!innerParts.empty() && (innerParts.back() == "." || innerParts.back().empty()))
        innerParts.pop_back();
    std::size_t index = 0;
    for (const fs::path& part : outer) {
        if (index >= innerParts.size() || innerParts[index] != part)
            return false;
        ++index;
    }
    return innerParts.size() > index;
}

namespace
{

void FindFiles(std::vector<std::string>& files, const fs::path& folder, const boost::regex& expression,
               bool recursive, bool fullPath)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (recursive && fs::is_directory(entry.status())) {
            FindFiles(files, entry.path(), expression, recursive, fullPath);
            continue;
        }
        if (!fs::is_regular_file(entry.status()))
            continue;
        // The whole path has to match, so a pattern accounts for the folder.
        const std::string text = entry.path().string();
        if (boost::regex_match(text, expression))
            files.push_back(fullPath ? text : entry.path().filename().string());
    }
}

} // namespace

bool FsFindFiles(std::vector<std::string>& files, const std::string& folder, const std::string& pattern,
                 bool recursive, bool fullPath)
{
    const fs::path root = ToPath(folder);
    boost::system::error_code error;
    fs::file_status status = fs::status(root, error);
    if (status.type() == fs::status_error || status.type() == fs::file_not_found)
        return false;
    const std::size_t before = files.size();
    // A "\" of the pattern is a separator, as in the joined path it is
    // matched against.
    std::string wildcard = pattern;
    std::replace(wildcard.begin(), wildcard.end(), '\\', '/');
    const boost::regex expression(WildcardToRegex(wildcard), boost::regex::perl | boost::regex::icase);
    FindFiles(files, root, expression, recursive, fullPath);
    return files.size() > before;
}

bool FsFindFilesInFolders(std::vector<std::string>& files, const std::vector<std::string>& folders,
                          const std::string& pattern, bool recursive, bool fullPath, bool stopAtFirstHit)
{
    std::size_t before = files.size();
    for (const std::string& folder : folders)
        if (FsFindFiles(files, folder, pattern, recursive, fullPath) && stopAtFirstHit)
            break;
    return files.size() > before;
}

bool FsCopyFileFromFolders(const std::string& fileName, const std::vector<std::string>& folders,
                           const std::string& targetFolder)
{
    for (const std::string& folder : folders) {
        fs::path source = ToPath(folder) / ToPath(fileName);
        boost::system::error_code error;
        if (!fs::is_regular_file(source, error) || error)
            continue;
        fs::copy_file(source, ToPath(targetFolder) / ToPath(fileName), fs::copy_options::none, error);
        return !error;
    }
    return false;
}
