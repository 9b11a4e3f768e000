#pragma once
// The engine's in-memory project and its file form. Everything of a project
// that a ".pro" file keeps lives in Project; the engine's operations
// (CadEngine.cpp) work on it and ProjectFile turns it into bytes and back.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Platform::CadEngine {

enum RecordType : std::int32_t {
    kPoint = 1,
    kPline = 3,
    kText = 4,
    kSet = 5,
    kTable = 7,
    kAttribute = 8,
    kBlock = 10,
};

bool IsRecordType(std::int32_t type);

enum class AttributeKind : std::uint8_t { kDouble = 0, kInt = 1, kString = 2 };

struct AttributeValue {
    AttributeKind kind = AttributeKind::kDouble;
    double real = 0;
    std::int32_t integer = 0;
    std::string text;
    bool operator==(const AttributeValue&) const = default;
};

// The values one record carries of one set: a raw buffer (the old sets) or
// named values.
struct RecordAttributes {
    bool raw = false;
    std::string buffer;
    std::map<std::string, AttributeValue> values;
    bool operator==(const RecordAttributes&) const = default;
};

struct Record {
    std::int32_t type = kPoint;
    std::int32_t layer = 0;
    std::int32_t view = 0;
    std::array<std::int32_t, 6> values{};
    std::string name;
    // POINT, TEXT position
    std::int32_t pointNumber = 0;
    double x = 0, y = 0, z = 0;
    bool hasLabel = false;
    std::array<double, 5> labelReals{};
    std::array<std::int32_t, 6> labelInts{};
    // SET
    std::vector<std::int32_t> vertices;
    double begStation = 0;
    // PLINE
    std::vector<std::array<double, 2>> controlPoints;
    std::array<double, 4> plineHeader{};
    // TEXT
    std::array<double, 4> textReals{};
    std::array<std::int32_t, 6> textInts{};
    std::string text;
    // BLOCK
    std::string blockName;
    std::array<std::int32_t, 5> blockInts{};
    std::array<double, 8> blockReals{};
    // TABLE, ATTRIBUTE
    std::string payload;
    // By set name.
    std::map<std::string, RecordAttributes> attributes;
    bool operator==(const Record&) const = default;
};

struct Layer {
    std::string name;
    std::array<double, 2> reals{};
    // colour, second colour, fifth, link, visible, locked, ninth, state, eleventh
    std::array<std::int32_t, 9> ints{};
    bool operator==(const Layer&) const = default;
};
enum LayerInt { kColour = 0, kColour2, kFifth, kLink, kVisible, kLocked, kNinth, kState, kEleventh };

struct Image {
    std::array<double, 4> reals{};
    std::array<std::int32_t, 2> ints{};
    std::string name;
    bool operator==(const Image&) const = default;
};

struct GridSettings {
    std::array<double, 4> reals{};
    std::int32_t on = 0;
    std::array<std::int32_t, 2> ints{};
    bool operator==(const GridSettings&) const = default;
};

struct Settings {
    std::array<double, 3> unitReals{1.0, 0.0, 0.0};
    std::array<std::int32_t, 3> unitInts{77, 0, 0};
    std::array<std::string, 6> unitTexts{};
    std::array<std::int32_t, 3> maxObjects{9999999, 9999999, 500};
    std::array<double, 3> linkReals{};
    std::array<std::int32_t, 10> linkInts{};
    std::array<std::string, 4> linkTexts{};
    std::array<double, 3> contourReals{};
    std::array<std::int32_t, 13> contourInts{};
    std::array<std::string, 3> contourTexts{};
    double displayReal = 0;
    std::array<std::int32_t, 14> displayInts{};
    std::array<GridSettings, 5> grids{};
    std::array<std::int32_t, 2> appVersion{};
    std::map<std::int32_t, std::int32_t> userSettings;
    bool operator==(const Settings&) const = default;
};

struct Project {
    std::vector<std::optional<Record>> slots;  // record n is slots[n - 1]
    std::vector<Layer> layers;
    std::int32_t currentLayer = 0;
    std::int32_t isolateOn = 0;
    std::int32_t isolateLayer = 0;
    Settings settings;
    std::vector<Image> images;

    Project();  // one layer, "0"
    std::int32_t HighestPointNumber() const;
};

inline constexpr std::int32_t kDbaseVersion = 702;
inline constexpr std::int32_t kEngineVersion = 702;
inline constexpr std::int32_t kFormatVersion = 1;
inline constexpr std::size_t kLayerNameMax = 16;
inline constexpr int kViews = 5;
inline constexpr std::size_t kUnitTextMax = 31;
inline constexpr std::size_t kSettingsTextMax = 255;
inline constexpr std::size_t kImageNameMax = 255;

// The twelve header values of a project as its file would hold them.
std::array<std::int32_t, 12> HeaderValues(const Project& project);

std::string SerializeProject(const Project& project);
// False on a short, oversized or inconsistent file; `out` is then unchanged.
bool ParseProject(std::string_view bytes, Project& out);
bool ParseProjectHeader(std::string_view bytes, std::array<std::int32_t, 12>& header);

// True when a and b are equal ignoring ASCII case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace Orv::Platform::CadEngine
