#pragma once
// The project information file ("orv.project") that lies beside every project
// settings file: a small XML file describing the project for the suite's
// programs. Every value is the text of one element at the document's top
// level:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <user>jdoe</user>
//   <job_number>J-17</job_number>
//   <version>200</version>
//
// Values are optional texts. A save first reads the file again, writes only
// the values changed here and takes the others from the file, so that changes
// made elsewhere in the meantime survive. The file is replaced through a
// temporary file in the same folder, so an interrupted save or a second writer
// never leaves a truncated file behind.
//
//   Orv::Project::ProjectInfoFile info(u"/data/P1/orv.project");
//   if (auto user = info.GetUser()) ...;
//   info.SetJobNumber("J-17");     // "" removes the element
//   info.Save();                   // 1 when written
//
// Nothing here throws for a missing, unreadable or malformed file: a missing
// file loads as empty; a malformed one loads as failed (every value absent)
// and cannot be saved over, because a save starts with a load. Texts pass
// between the file and the caller as bytes, without conversion.

#include <memory>
#include <optional>
#include <string>

namespace Orv::Project {

// "orv.project"
std::string GetDefaultInfoFileName();

class ProjectInfoFile {
public:
    // Loads the file at the path (UTF-16).
    explicit ProjectInfoFile(const std::u16string& path);
    // Saves when a value was changed and not saved (the result is ignored).
    ~ProjectInfoFile();
    ProjectInfoFile(const ProjectInfoFile&) = delete;
    ProjectInfoFile& operator=(const ProjectInfoFile&) = delete;

    std::optional<std::string> GetDescription() const;
    std::optional<std::string> GetUser() const;
    std::optional<std::string> GetSurveyType() const;
    std::optional<std::string> GetCrsWkt() const;
    std::optional<std::string> GetJobNumber() const;

    // An empty text removes the value; a text equal to the present value
    // changes nothing.
    void SetDescription(const std::string& text);
    void SetUser(const std::string& text);
    void SetSurveyType(const std::string& text);
    void SetCrsWkt(const std::string& text);
    void SetJobNumber(const std::string& text);
    // The last application (product name and version) and now as the time.
    void SetLastOpened(const std::string& application);

    // 1 when the file was written, else 0 (nothing written).
    int Save();
    // Drops unsaved changes, so that the destructor writes nothing (for
    // callers unwinding after an error).
    void Discard();

    struct Record;  // defined in the .cpp (keeps the XML library out of this header)

private:
    std::unique_ptr<Record> record_;
};

}  // namespace Orv::Project
