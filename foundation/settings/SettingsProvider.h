#pragma once
// ISettingsProvider: typed reading and writing of named settings, without the
// caller knowing where they live (CORVRegistry, foundation/settings/OrvRegistry.h,
// keeps them in the registry).
//
// Results are 1 for success and 0 for failure. Each kind is stored with a
// fixed registry type and size, told apart by the C++ type of the value:
//
//   std::uint8_t, bool, char          REG_BINARY, 1 byte (three one-byte kinds)
//   std::int16_t                      REG_BINARY, 2 bytes
//   std::int32_t, std::uint32_t       REG_BINARY, 4 bytes (two 32-bit binary kinds)
//   float / double                    REG_BINARY, 4 / 8 bytes
//   unsigned long, long               REG_DWORD (the first and second number kinds);
//                                     they hold 32-bit values: a value outside
//                                     uint32 / int32 is refused (0, nothing written)
//   std::string, const char*          REG_SZ, the bytes and a terminating zero
//   pointer and length                REG_BINARY of that length
//   CByteArray                        REG_DWORD count under name + "-size of bytearray"
//                                     and REG_BINARY bytes under the name
//
// Texts are stored as given (UTF-8 in this port) and read back unchanged; a
// text is read through a 260-byte buffer, so one of 260 bytes or more cannot
// be read. Readers do not look at the stored type: a reader asks for as many
// bytes as its kind holds and succeeds whenever the stored data fit, so a
// shorter value fills only the head of the variable. Readers with a default
// store the default and return 0 when the plain read fails; they write nothing.

#include "foundation/bytes/ByteArray.h"

#include <cstdint>
#include <string>

// The system's window placement record (44 bytes).
struct WindowPlacement {
    std::uint32_t length = 0;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 0;
    std::int32_t minPosition[2] = {};
    std::int32_t maxPosition[2] = {};
    std::int32_t normalPosition[4] = {};  // left, top, right, bottom
};
static_assert(sizeof(WindowPlacement) == 44, "window placement record is 44 bytes");

// A window placement followed by five values of the caller's (64 bytes).
struct DisplaySettings {
    WindowPlacement placement;
    std::int32_t values[5] = {};
};
static_assert(sizeof(DisplaySettings) == 64, "display settings record is 64 bytes");

class ISettingsProvider {
public:
    virtual ~ISettingsProvider() = default;

    // ---- writers
    virtual int Write(const std::string& name, std::uint8_t value) = 0;
    virtual int Write(const std::string& name, std::int16_t value) = 0;
    virtual int Write(const std::string& name, std::int32_t value) = 0;
    virtual int Write(const std::string& name, const CByteArray& bytes) = 0;
    virtual int Write(const std::string& name, const void* data, std::uint32_t length) = 0;
    virtual int Write(const std::string& name, const char* text) = 0;
    virtual int Write(const std::string& name, const std::string& text) = 0;
    virtual int Write(const std::string& name, double value) = 0;
    virtual int Write(const std::string& name, float value) = 0;
    virtual int Write(const std::string& name, std::uint32_t value) = 0;
    virtual int Write(const std::string& name, unsigned long value) = 0;
    virtual int Write(const std::string& name, long value) = 0;
    virtual int Write(const std::string& name, bool value) = 0;
    virtual int Write(const std::string& name, char value) = 0;
    // Sets the length field to 44 and writes the record as "Window".
    virtual int WriteWindowPlacement(WindowPlacement& placement);
    // Sets the first field to 44 and writes the 64 bytes as "Display Registry Settings".
    virtual int WriteDisplaySettings(DisplaySettings& settings);

    // ---- readers with a default
    virtual int Read(const std::string& name, std::uint8_t& out, std::uint8_t defaultValue) = 0;
    virtual int Read(const std::string& name, std::int16_t& out, std::int16_t defaultValue) = 0;
    virtual int Read(const std::string& name, std::int32_t& out, std::int32_t defaultValue) = 0;
    virtual int Read(const std::string& name, std::string& out, const char* defaultText) = 0;
    virtual int Read(const std::string& name, double& out, double defaultValue) = 0;
    virtual int Read(const std::string& name, float& out, float defaultValue) = 0;
    virtual int Read(const std::string& name, std::uint32_t& out, std::uint32_t defaultValue) = 0;
    virtual int Read(const std::string& name, unsigned long& out, unsigned long defaultValue) = 0;
    virtual int Read(const std::string& name, long& out, long defaultValue) = 0;
    virtual int Read(const std::string& name, bool& out, bool defaultValue) = 0;
    virtual int Read(const std::string& name, char& out, char defaultValue) = 0;

    // ---- plain readers (the output keeps its value when the read fails)
    virtual int Read(const std::string& name, std::uint8_t& out) = 0;
    virtual int Read(const std::string& name, std::int16_t& out) = 0;
    virtual int Read(const std::string& name, std::int32_t& out) = 0;
    // The count from name + "-size of bytearray", then that many bytes. Without
    // the count, or with a count the stored bytes do not hold, the array is
    // emptied and the result is 0.
    virtual int Read(const std::string& name, CByteArray& bytes) = 0;
    // Up to length bytes into the buffer.
    virtual int Read(const std::string& name, void* buffer, std::uint32_t length) = 0;
    virtual int Read(const std::string& name, std::string& out) = 0;
    virtual int Read(const std::string& name, double& out) = 0;
    virtual int Read(const std::string& name, float& out) = 0;
    virtual int Read(const std::string& name, std::uint32_t& out) = 0;
    virtual int Read(const std::string& name, unsigned long& out) = 0;
    virtual int Read(const std::string& name, long& out) = 0;
    virtual int Read(const std::string& name, bool& out) = 0;
    virtual int Read(const std::string& name, char& out) = 0;
    // Sets the length field to 44, then reads up to 44 bytes of "Window".
    virtual int ReadWindowPlacement(WindowPlacement& placement);
    // Sets the first field to 44, then reads up to 64 bytes of "Display Registry Settings".
    virtual int ReadDisplaySettings(DisplaySettings& settings);

    // The key path of the settings (without "\Settings").
    virtual std::string GetKeyPath() const = 0;
    // Deletes the key tree at that path below the current user's root; the
    // system error number, 0 on success.
    virtual std::int32_t DeleteKey(const std::string& keyName) = 0;
};
