/*
 * Serves two separate kinds of resources: fixed texts looked up by number, and byte blocks
 * registered at run time under a type and number. Text requests go through a binary search of a
 * constant table, whose order is checked at compile time, and an unknown number yields a visible
 * placeholder instead of an error. The formatting function builds on that lookup and fills one
 * argument into the text. Byte blocks live in one process-wide map behind a mutex, and must be
 * registered before they can be found. The text table needs no lock because it never changes.
 */
#include "platform/resources/ProductResources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

namespace Orv::Platform {
namespace {

// One row of the text table. The pointer refers to a string literal, so it stays valid for the
// whole run and nothing has to free it.
struct Entry {
    unsigned id;
    const char* text;
};

// Sorted by id.
constexpr std::array kTable{
    // Position quality types 0..15 (15 lives at 20016).
    Entry{20000, "Quality type 0"},
    Entry{20001, "Quality type 1"},
    Entry{20002, "Quality type 2"},
    Entry{20003, "Quality type 3"},
    Entry{20004, "Quality type 4"},
    Entry{20005, "Quality type 5"},
    Entry{20006, "Quality type 6"},
    Entry{20007, "Quality type 7"},
    Entry{20008, "Quality type 8"},
    Entry{20009, "Quality type 9"},
    Entry{20010, "Quality type 10"},
    Entry{20011, "Quality type 11"},
    Entry{20012, "Quality type 12"},
    Entry{20013, "Quality type 13"},
    Entry{20014, "Quality type 14"},
    Entry{20016, "Quality type 15"},
    // Precision classes (20062 and 20064 lie between the used classes).
    Entry{20060, "Precision class 4"},
    Entry{20061, "Precision class 3"},
    Entry{20062, "Precision class 2-3"},
    Entry{20063, "Precision class 2"},
    Entry{20064, "Precision class 1-2"},
    Entry{20065, "Precision class 1"},
    Entry{20066, "Precision class 0"},
    // Tide strategies and resource codes.
    Entry{20082, "Disabled"},
    Entry{20100, "Gauge"},
    Entry{20101, "File"},
    Entry{20115, "Mean Water Level Model"},
    Entry{20151, "Resource code 0"},
    Entry{20154, "Unknown"},
    Entry{20157, "Resource code -1"},
    Entry{20461, "None"},
    Entry{20464, "Closest"},
    Entry{20465, "Computed"},
    Entry{20466, "Resource code 2"},
    Entry{20467, "Resource code 3"},
    Entry{20468, "Resource code 4"},
    Entry{20469, "Resource code 5"},
    Entry{20470, "Resource code 6"},
    Entry{20471, "Resource code 7"},
    Entry{20472, "Resource code 8"},
    Entry{20473, "Resource code 9"},
    Entry{20474, "Resource code 10"},
    Entry{20482, "Resource code 12"},
    Entry{20484, "Resource code 11"},
    Entry{20496, "Resource code 13"},
    // Code texts of the project file services.
    Entry{42167, "Code B1"},
    Entry{42168, "Code B2"},
    Entry{42170, "Code B3"},
    // Labels and values of the geodetic set-up's parameter rows.
    Entry{42177, "No Height Model"},
    Entry{42178, "Unit Factor"},
    Entry{42179, "Datum Role"},
    Entry{42180, "Inverse Flattening"},
    Entry{42181, "Datum Name"},
    Entry{42182, "Datum Model"},
    Entry{42183, "Semi-Major Axis"},
    Entry{42184, "Semi-Minor Axis"},
    Entry{42185, "Ellipsoid Name"},
    Entry{42213, "Target Datum"},
    Entry{42215, "Coordinate Frame"},
    Entry{42216, "Shift Name"},
    Entry{42218, "Datum Shift"},
    Entry{42220, "Shift Model"},
    Entry{42221, "Position Vector"},
    Entry{42222, "Rotation Origin"},
    Entry{42223, "Rotation Convention"},
    Entry{42224, "Scale"},
    Entry{42226, "Rotation X"},
    Entry{42227, "Origin X"},
    Entry{42228, "Translation X"},
    Entry{42229, "Rotation Y"},
    Entry{42230, "Origin Y"},
    Entry{42231, "Translation Y"},
    Entry{42232, "Rotation Z"},
    Entry{42233, "Origin Z"},
    Entry{42234, "Translation Z"},
    Entry{42236, "Survey Datum"},
    Entry{42329, "Code C2"},
    Entry{42333, "Code C1"},
    Entry{42337, "Code C3"},
    Entry{42339, "Code C4"},
    Entry{42347, "The header definitions block is missing in the file '%s'."},
    Entry{42348, "The header definitions in the file '%s' hold a record of unexpected size."},
    Entry{42351, "Code A1"},
    Entry{42352, "Code A2"},
    Entry{42353, "Code A3"},
    // Projection and local grid types.
    Entry{42446, "No Local Grid"},
    Entry{42447, "Cassini-Soldner"},
    Entry{42448, "Equirectangular (Spherical Earth)"},
    Entry{42449, "Projection Type 24"},
    Entry{42450, "Hotine Oblique Mercator (Variant A)"},
    Entry{42451, "Lambert Conic Conformal (One Standard Parallel)"},
    Entry{42452, "Lambert Conic Conformal (Two Standard Parallels)"},
    Entry{42453, "Transverse Mercator (South Orientated)"},
    Entry{42454, "No Map Projection"},
    Entry{42455, "Lambert Conic Conformal (1SP West Orientated)"},
    Entry{42456, "Lambert Conic Conformal (2SP Belgium)"},
    Entry{42457, "Lambert Conic Conformal (2SP Michigan)"},
    Entry{42458, "Mercator"},
    Entry{42459, "New Zealand Map Grid"},
    Entry{42460, "Hotine Oblique Mercator (Variant B)"},
    Entry{42461, "Plate Carree (Spherical Earth)"},
    Entry{42462, "RD Oblique Stereographic"},
    Entry{42463, "Lambert Azimuthal Equal Area"},
    Entry{42464, "Albers Equal Area"},
    Entry{42465, "Projection Type 25"},
    Entry{42466, "American Polyconic"},
    Entry{42467, "Projection Type 26"},
    Entry{42468, "Stereographic"},
    Entry{42469, "Tangent Plane"},
    Entry{42470, "Transverse Mercator (North Orientated)"},
    Entry{42471, "Transverse Mercator"},
    Entry{42472, "Universal Transverse Mercator (North Hemisphere)"},
    Entry{42473, "Universal Transverse Mercator (South Hemisphere)"},
    Entry{42474, "User Defined Projection"},
    Entry{42623, "About Origin"},
    Entry{42710, "No Datum Model"},
    // Empty model selection lists.
    Entry{42718, "No height model available"},
    Entry{42719, "Not Used"},
    Entry{42721, "Not Defined"},
    Entry{42756, "No model files available"},
    Entry{42806, "None"},
    Entry{42808, "Other"},
    Entry{42820, "The history of the file '%s' could not be updated."},
    Entry{42841, "Local Grid (Point and Azimuth)"},
    Entry{42842, "Local Grid (Two Common Points)"},
    Entry{42843, "Local Grid (Parameters Only)"},
    Entry{42844, "Projection Type 27"},
    Entry{42850, "Reference Epoch"},
    Entry{42851, "Epoch"},
    Entry{42852, "Alternative Epoch"},
    Entry{42854, "Prime Meridian"},
    Entry{43010, "No height model files available"},
    Entry{43011, "No height datum model available"},
    Entry{43012, "No geoid height model available"},
    Entry{43013, "No height level model available"},
    Entry{43320, "Other"},
};

// Compares each neighbouring pair at compile time. Equal ids fail as well as descending ones, so a
// duplicate number cannot slip into the table.
constexpr bool Sorted() {
    for (std::size_t i = 1; i < kTable.size(); ++i) {
        if (kTable[i - 1].id >= kTable[i].id) return false;
    }
    return true;
}
// The binary search in Find relies on this order; a row added in the wrong place stops the build
// rather than making some ids unfindable.
static_assert(Sorted(), "the resource table must be sorted by id");

// Returns the row for an id, or null when the table has none. Ids have gaps, so null is a normal
// result.
const Entry* Find(unsigned id) {
    // Yields the first row whose id is not below the one sought, which may be a different id:
    // 20015 lands on the row for 20016.
    auto it = std::lower_bound(kTable.begin(), kTable.end(), id,
                               [](const Entry& e, unsigned key) { return e.id < key; });
    // The end test must come first, since an id above 43320 gives the end iterator, which may not
    // be dereferenced. The id test then turns the 20015 case into null.
    return (it != kTable.end() && it->id == id) ? &*it : nullptr;
}

}  // namespace

// Lets a caller tell a real text from the placeholder that KRES_GetString returns for an unknown
// id.
bool HasResourceString(unsigned id) { return Find(id) != nullptr; }

// Never fails for an unknown id: 20015 gives "[missing text 20015]". The result is a copy that the
// caller owns.
std::string KRES_GetString(unsigned id) {
    if (const Entry* e = Find(id)) return e->text;
    return "[missing text " + std::to_string(id) + "]";
}

std::string LoadResourceString(unsigned id) { return KRES_GetString(id); }

// Replaces each %s with the same argument and each %% with a single percent sign. For example,
// 42820 with "a.dat" gives "The history of the file 'a.dat' could not be updated." An unknown id
// yields the placeholder text, without the argument.
std::string FormatResourceString(unsigned id, std::string_view argument) {
    const std::string format = LoadResourceString(id);
    std::string out;
    out.reserve(format.size() + argument.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        // The length test keeps the look at the next character inside the text, so a percent sign
        // at the very end is copied as it is.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                // The argument goes straight to the output and is not scanned again, so a file
                // name containing %s or %% appears unchanged.
                out.append(argument);
                // Skips the second character of the pair; the loop's own increment skips the
                // first.
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
        }
        // Ordinary characters land here, and so does a percent sign followed by anything other
        // than s or another percent sign: "%d" stays "%d".
        out.push_back(format[i]);
    }
    return out;
}

namespace {

// The registered byte blocks, keyed by upper-cased type and number. Every access to the map holds
// the mutex.
struct TypedResources {
    std::mutex mutex;
    std::map<std::pair<std::string, std::uint16_t>, std::vector<std::uint8_t>> entries;
};

// Built on first use, with initialisation that the language makes thread-safe, so a registration
// made during another file's static initialisation still finds a constructed map.
TypedResources& Typed() {
    static TypedResources resources;
    return resources;
}

// Makes type names match without regard to case: "Model" and "MODEL" with the same id give one
// key. Registering and finding must both go through here, or their keys would differ. The type is
// taken by value, so the caller's string is untouched.
std::pair<std::string, std::uint16_t> KeyOf(std::string type, std::uint16_t id) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {std::move(type), id};
}

}  // namespace

// Takes over the bytes; a second registration under the same type and id replaces the first.
void RegisterResource(const std::string& type, std::uint16_t id, std::vector<std::uint8_t> bytes) {
    TypedResources& r = Typed();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries[KeyOf(type, id)] = std::move(bytes);
}

// Drops the registered blocks only; the built-in texts remain. Copies already handed out by
// FindResource stay valid.
void RemoveResources() {
    TypedResources& r = Typed();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries.clear();
}

// An absent resource gives nullopt, whereas one registered with no bytes gives an empty vector, so
// callers should test the optional and not the size.
std::optional<std::vector<std::uint8_t>> FindResource(const std::string& type, std::uint16_t id) {
    TypedResources& r = Typed();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.entries.find(KeyOf(type, id));
    if (found == r.entries.end()) return std::nullopt;
    // Copies the bytes while the lock is still held, so a later replacement or removal on another
    // thread cannot affect the result.
    return found->second;
}

}  // namespace Orv::Platform
