// The project information file "hvl.project" of a project folder: a small
// XML file with the project's descriptive keys, shared by every application
// of the suite. Its keys are elements at document level (no root element);
// elements this class does not know survive a save unchanged.
//
// Texts are UTF-8, as they stand in the file. The file is never overwritten
// when it cannot be parsed.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Hvl {

class ProjectInformation {
public:
    // Reads the file at once; a missing file reads as empty.
    explicit ProjectInformation(const std::u16string& path);
    // Saves first when a key was changed.
    ~ProjectInformation();
    ProjectInformation(const ProjectInformation&) = delete;
    ProjectInformation& operator=(const ProjectInformation&) = delete;

    std::optional<std::string> GetDescription() const;
    std::optional<std::string> GetUser() const;
    std::optional<std::string> GetSurveyType() const;
    std::optional<std::string> GetCrsWkt() const;
    std::optional<std::string> GetCreationApp() const;
    std::optional<double> GetCreationDateTime() const;
    std::optional<std::string> GetLastOpenedApp() const;
    std::optional<double> GetLastOpenedDateTime() const;
    std::optional<std::string> GetJobNumber() const;
    // How survey-line lengths and KP are measured ("0" on the earth, "1" on
    // the grid); absent in a project that never chose.
    std::optional<std::string> GetDistanceReference() const;

    // Storing a text the key already holds changes nothing; any other text
    // marks the key for the next save.
    void SetDescription(const std::string& value);
    void SetUser(const std::string& value);
    void SetSurveyType(const std::string& value);
    void SetCrsWkt(const std::string& value);
    void SetCreationApp(const std::string& value);
    void SetLastOpenedApp(const std::string& value);
    void SetJobNumber(const std::string& value);
    void SetDistanceReference(const std::string& value);

    // The "version" the file held when last read, 0 when absent.
    int GetVersion() const;
    // True when the last read or write failed (a malformed or unreadable
    // file, or one that could not be written).
    bool Failed() const;

    // Merges the changed keys into the file as it is now and writes it with a
    // "version" of at least 100. False, with the file untouched, when the file
    // on disk cannot be parsed; false as well when it cannot be written.
    bool Save();

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

} // namespace Hvl
