/*
 * Keeps a raw-data file's naming settings and removes the file if it stayed empty; construction
 * and destruction both go through Reset, which closes before it restores the defaults.
 */
#include "devices/imagenex_d1p/RawDataLogger.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

CRawDataLogger::CRawDataLogger() { Reset(); }

CRawDataLogger::~CRawDataLogger() { Reset(); }

void CRawDataLogger::Reset() {
    // Comes first because Close finds the empty file to remove through filePath_, which is cleared
    // below.
    Close();
    mode_ = kDefaultMode;
    counter_ = counter2_ = counter3_ = 0;
    folder_.clear();
    filePath_.clear();
    extension_ = kDefaultExtension;
    namePattern_ = kDefaultNamePattern;
}

void CRawDataLogger::Close() {
    if (open_ && file_) std::fclose(file_);
    file_ = nullptr;
    open_ = false;
    DeleteIfEmpty();
}

void CRawDataLogger::SetFilePath(const char* path) {
    if (!path) throw std::invalid_argument("CRawDataLogger::SetFilePath: no path");
    filePath_ = path;
}

void CRawDataLogger::DeleteIfEmpty() {
    if (filePath_.empty()) return;
    std::error_code error;
    if (!std::filesystem::exists(filePath_, error)) return;
    const auto size = std::filesystem::file_size(filePath_, error);
    if (error || size == 0) std::filesystem::remove(filePath_, error);
}
