#pragma once
// CRawDataLogger: a file logger of raw sonar data. The D1P handler holds
// three and never opens them; what they would write is not settled, so the
// class is only the file with its naming settings, closing and removing a
// file that stayed empty.

#include <cstdint>
#include <cstdio>
#include <string>

class CRawDataLogger {
public:
    struct MetaData {
        std::string texts[6];
        std::int32_t value = 0;
    };

    static constexpr std::int32_t kDefaultMode = 2;
    static constexpr const char* kDefaultExtension = "bin";
    static constexpr const char* kDefaultNamePattern = "#N - %d-%m-%Y - #C";

    CRawDataLogger();
    ~CRawDataLogger();
    CRawDataLogger(const CRawDataLogger&) = delete;
    CRawDataLogger& operator=(const CRawDataLogger&) = delete;

    // Close, then the settings back to their defaults.
    void Reset();
    // Closes an open file and removes the file at the path when it is empty
    // or its size cannot be read.
    void Close();
    // Throws std::invalid_argument for a null text.
    void SetFilePath(const char* path);

    bool IsOpen() const { return open_; }
    std::int32_t Mode() const { return mode_; }
    const std::string& FilePath() const { return filePath_; }
    const std::string& Folder() const { return folder_; }
    const std::string& Extension() const { return extension_; }
    const std::string& NamePattern() const { return namePattern_; }
    const MetaData& Meta() const { return meta_; }

private:
    void DeleteIfEmpty();

    std::FILE* file_ = nullptr;
    std::int32_t mode_ = kDefaultMode;
    std::int32_t counter_ = 0;
    bool open_ = false;
    std::int32_t counter2_ = 0;
    std::int32_t counter3_ = 0;
    std::string filePath_;
    std::string folder_;
    std::string extension_;
    std::string namePattern_;
    MetaData meta_;
};
