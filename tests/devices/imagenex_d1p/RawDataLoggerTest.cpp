// The raw-data logger the D1P handler holds: its defaults, and closing
// removes a file left empty but keeps one with data.

#include "devices/imagenex_d1p/RawDataLogger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

TEST(RawDataLoggerTest, DefaultsAndClosing) {
    CRawDataLogger logger;
    EXPECT_FALSE(logger.IsOpen());
    EXPECT_EQ(logger.Mode(), 2);
    EXPECT_EQ(logger.Extension(), "bin");
    EXPECT_EQ(logger.NamePattern(), "#N - %d-%m-%Y - #C");
    EXPECT_THROW(logger.SetFilePath(nullptr), std::invalid_argument);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orv_raw_logger_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path empty = folder / "empty.bin";
    const std::filesystem::path full = folder / "full.bin";
    std::ofstream(empty.string()).close();
    std::ofstream(full.string()) << "ping";

    logger.SetFilePath(empty.string().c_str());
    logger.Close();
    EXPECT_FALSE(std::filesystem::exists(empty));
    logger.SetFilePath(full.string().c_str());
    logger.Reset();  // closes, then forgets the path
    EXPECT_TRUE(std::filesystem::exists(full));
    EXPECT_TRUE(logger.FilePath().empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
