/*
 * Lifts a file's read-only attribute for the lifetime of an object and opens files with other
 * writers shut out; the lift has to come before the open, which asks for write access.
 */
#include "project/file/ProjectFileAccess.h"

#include "foundation/files/FileHelpers.h"

namespace Orv::Project {

ReadOnlyLift::ReadOnlyLift(const std::string& path) : path_(path) {
    std::uint32_t attributes = 0;
    if (GetFileAttributes(path_, attributes) && (attributes & kFileAttributeReadOnly) != 0)
        restore_ = SetReadOnly(path_, false);
}

ReadOnlyLift::~ReadOnlyLift() {
    if (restore_) SetReadOnly(path_, true);
}

std::unique_ptr<DiskFile> OpenDenyingWriters(const std::string& path) {
    try {
        return std::make_unique<DiskFile>(path, DiskFile::Mode::ReadWriteDenyWrite);
    } catch (const FileError& error) {
        ReportFileError(error);
        return nullptr;
    }
}

}  // namespace Orv::Project
