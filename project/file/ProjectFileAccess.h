#pragma once
// How the file services open a project file given by its path: a read-only
// file is made writable for the while, and it is opened so that other
// openers may read but not write it.

#include "project/file/BinaryFile.h"

#include <memory>
#include <string>

namespace Orv::Project {

// Reads the file's attributes; a read-only file is made writable and made
// read-only again when the object goes, whatever way the caller leaves. A
// file whose attributes cannot be read is left alone.
class ReadOnlyLift {
public:
    explicit ReadOnlyLift(const std::string& path);
    ~ReadOnlyLift();
    ReadOnlyLift(const ReadOnlyLift&) = delete;
    ReadOnlyLift& operator=(const ReadOnlyLift&) = delete;

private:
    std::string path_;
    bool restore_ = false;
};

// The file opened for reading and writing, other writers denied; null after
// the standard report of the file error.
std::unique_ptr<DiskFile> OpenDenyingWriters(const std::string& path);

}  // namespace Orv::Project
