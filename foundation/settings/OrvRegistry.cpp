/*
 * Keeps program settings as registry values below "Software\ORV", in keys named by product,
 * version, area and up to two free names. An object holds one open key, chosen by Open, and its
 * typed Read and Write calls come down to a few raw functions that work on that key. Open also
 * remembers root, path and view, so that a write can reach the key by its path while another
 * process holds the registry store. The static functions open keys of their own and copy, delete
 * or look up settings without an object. Typed calls return 1 or 0, the key tree functions a
 * registry error code.
 */
#include "foundation/settings/OrvRegistry.h"

#include "foundation/files/FileVersion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

using namespace Orv::Platform;

namespace {

constexpr const char* kMakerKey = "Software\\ORV";
// Part of the stored format: a byte array is two values, and one written under another suffix
// could no longer be read.
constexpr const char* kByteArraySizeSuffix = "-size of bytearray";
constexpr std::uint32_t kTextBufferSize = 260;
constexpr std::size_t kKeyNameBuffer = 256;
constexpr std::size_t kCopyNameBuffer = 261;
constexpr std::uint32_t kCopyDataStart = 1024;
constexpr int kCopyTries = 3;
// The one sibling product whose installation folder is looked up.
constexpr int kInstallDirProduct = 10;
constexpr const char* kInstallDirProductFolder = "Survey Server";

// The folder starts with its backslash, so path parts are joined by plain concatenation. The
// version becomes a folder name with one decimal.
struct ProductEntry {
    int id;
    const char* folder;
    float version;
};

// Products 3 to 6 and 8 are sibling products of the suite.
constexpr ProductEntry kProducts[] = {
    {1, "\\KAVEX", 7.0f},     {2, "\\KAVEX", 8.0f},     {3, "\\Planner", 2.0f},    {4, "\\Reporter", 1.1f},
    {5, "\\Viewer", 1.0f},    {6, "\\Converter", 1.0f}, {7, "\\Utilities", 1.0f},  {8, "\\Inspector", 2.0f},
    {9, "\\Hesker", 2.0f},    {11, "\\Kavex", 9.0f},
};

// Null for an id that is not in the table; the path functions turn that into an empty part instead
// of failing.
const ProductEntry* FindProduct(int product) {
    for (const ProductEntry& entry : kProducts)
        if (entry.id == product) return &entry;
    return nullptr;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal is given no end for the second text. Only
    // the letters A to Z are folded, independent of the locale.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The text of a value read through a 260-byte buffer, cut at its first zero.
bool QueryText(const RegistryKey& key, const std::string& name, std::string& out) {
    // `out` is assigned only after a successful query, so a failed read leaves the caller's text
    // unchanged. The length is bounded by the returned size because a stored text need not end
    // with a zero.
    char buffer[kTextBufferSize] = {};
    std::uint32_t size = kTextBufferSize;
    if (key.QueryValue(name, nullptr, buffer, &size) != ERROR_SUCCESS) return false;
    out.assign(buffer, strnlen(buffer, size));
    return true;
}

int ReadKeyStringInView(const RegistryKey& root, const std::string& subKey, const std::string& valueName,
                        std::string& out, bool use32BitView) {
    RegistryKey key;
    // Asks for no more than the right to query values, so a key the user may not change can still
    // be read. A missing key and a missing value both give 0.
    const std::uint32_t rights = KEY_QUERY_VALUE | (use32BitView ? KEY_WOW64_32KEY : 0);
    if (root.OpenKey(subKey, rights, key) != ERROR_SUCCESS) return 0;
    return QueryText(key, valueName, out) ? 1 : 0;
}

int FindKernelText(const std::string& valueName, std::string& out) {
    const std::string path = CORVRegistry::BuildKeyPath(nullptr, nullptr, kProductHesker, 0);
    // The first hit wins: the user's own value hides the machine's, and the machine's 32-bit view
    // is asked last. When all three fail, `out` keeps its old text.
    return ReadKeyStringInView(RegistryKey::CurrentUser(), path, valueName, out, false) ||
                   ReadKeyStringInView(RegistryKey::LocalMachine(), path, valueName, out, false) ||
                   ReadKeyStringInView(RegistryKey::LocalMachine(), path, valueName, out, true)
               ? 1
               : 0;
}

int SetKernelText(const std::string& valueName, const std::string& text) {
    int written = 0;
    // Both roots are tried whatever the first one gives, and one success is enough for a result of
    // 1. FindKernelText looks in both, so a value that only the user's root accepted is still
    // found.
    for (const RegistryKey& root : {RegistryKey::LocalMachine(), RegistryKey::CurrentUser()}) {
        try {
            CORVRegistry kernel(kProductHesker, 0, root);
            if (kernel.Write(valueName, text)) written = 1;
        } catch (...) {
            // A failing root must not keep the other one from being written.
        }
    }
    return written;
}

}  // namespace

// ---- VersionNumber ---------------------------------------------------------------

void VersionNumber::Assign(const std::string& versionText) {
    // An integer, then three times one separator and an integer; what cannot
    // be read stays 0.
    text = versionText;
    parts.assign(4, 0);
    std::istringstream in(versionText);
    for (std::size_t i = 0; i < 4; ++i) {
        char separator = 0;
        // Any single character counts as the separator, so "9.0.1-3" gives 9, 0, 1, 3. Reading
        // stops at the first part that is not a number and the parts before it are kept.
        if (i > 0 && !in.get(separator)) break;
        std::int32_t value = 0;
        if (!(in >> value)) break;
        parts[i] = value;
    }
}

bool VersionNumber::operator<(const VersionNumber& other) const {
    // The parts compare as numbers, not as text, so 2.9 comes before 2.10.
    return std::lexicographical_compare(parts.begin(), parts.end(), other.parts.begin(), other.parts.end());
}

// ---- construction ------------------------------------------------------------------

CORVRegistry::CORVRegistry(int product, int area, const RegistryKey& root, bool use32BitView) {
    // The result of Open is not reported by a constructor. If no key could be opened or promised
    // for later, the object stays usable and its reads and writes return 0.
    Open(nullptr, nullptr, product, area, root, use32BitView);
}

CORVRegistry::CORVRegistry(const char* name, int product, int area, const RegistryKey& root, bool use32BitView) {
    Open(name, nullptr, product, area, root, use32BitView);
}

CORVRegistry::CORVRegistry(const char* name1, const char* name2, int product, int area, const RegistryKey& root,
                           bool use32BitView) {
    Open(name1, name2, product, area, root, use32BitView);
}

CORVRegistry::~CORVRegistry() { key_.Close(); }

int CORVRegistry::Open(const char* name1, const char* name2, int product, int area, const RegistryKey& root,
                       bool use32BitView) {
    // Open may be called again on the same object; the former key is let go before the members
    // describe the new one.
    key_.Close();
    name1_ = name1 ? name1 : "";
    name2_ = name2 ? name2 : "";
    product_ = product;
    area_ = area;
    keyPath_ = BuildKeyPath(name1, name2, product, area);
    // A first name adds the level "Settings", even when that name is empty, although BuildKeyPath
    // leaves empty names out. keyPath_ stays without this level, so the two paths differ.
    const std::string openPath = name1 ? keyPath_ + "\\Settings" : keyPath_;
    const std::uint32_t view = use32BitView ? KEY_WOW64_32KEY : 0;
    // Root, path and view are kept because WriteBytes may have to reach the key by its path
    // instead of through key_.
    root_ = root;
    openPath_ = openPath;
    view_ = view;
    madeLater_ = false;
    const bool keeping = RegistryKeepsBusyChanges();
    // A store just found held is not waited for again: an existing key opens
    // without a change, a missing one is made later.
    std::int32_t rc = ERROR_SUCCESS;
    if (keeping && (RegistryStoreHeld(RegistryStorePath()) || KeptRegistryChanges() > 0)) {
        // A missing key cannot be made while the store is held, so it is reported as busy and
        // takes the branch below that puts off its making.
        rc = root.OpenKey(openPath, KEY_READ | KEY_WRITE | view, key_);
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_BUSY;
    } else {
        rc = root.CreateKey(openPath, KEY_READ | KEY_WRITE | view, key_);
    }
    if (rc == ERROR_BUSY && keeping) {
        // Another process holds the store: the key is made with the first
        // value written, once the store lets it.
        madeLater_ = true;
    } else if (rc != ERROR_SUCCESS) {
        // Where the key may not be made or changed it is still read.
        if (root.OpenKey(openPath, KEY_QUERY_VALUE | view, key_) != ERROR_SUCCESS) key_.Close();
    }
    // A result of 1 may stand for a key opened for reading only, on which writes can still be
    // refused. A result of 0 may stand for a key to be made later, on which WriteBytes already
    // works.
    return key_.IsOpen() ? 1 : 0;
}

std::string CORVRegistry::GetName() const { return name2_.empty() ? name1_ : name1_ + "\\" + name2_; }

int CORVRegistry::DeleteValue(const std::string& name) {
    // Needs the open key: while the key is still to be made, nothing is deleted and the result is
    // 0.
    if (!key_) return 0;
    return key_.DeleteValue(name) == ERROR_SUCCESS ? 1 : 0;
}

std::int32_t CORVRegistry::DeleteKey(const std::string& keyName) {
    // The name is a full path below the current user's root, not relative to the key this object
    // has open.
    return DeleteKeyTree(RegistryKey::CurrentUser(), keyName);
}

// ---- raw access -------------------------------------------------------------------------

int CORVRegistry::WriteBytes(const std::string& name, std::uint32_t type, const void* data, std::uint32_t size) {
    // Without an open key a write goes on only if Open has put off making the key.
    if (!key_ && !madeLater_) return 0;
    if (key_ && !RegistryKeepsBusyChanges()) return key_.SetValue(name, type, data, size) == ERROR_SUCCESS ? 1 : 0;
    // Through the key's path, so that a change kept for later stays in order
    // with the others.
    return root_.SetValueWhenFree(openPath_, KEY_READ | KEY_WRITE | view_, name, type, data, size) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CORVRegistry::ReadBytes(const std::string& name, void* data, std::uint32_t size) {
    if (!key_) return 0;
    // The query replaces this copy with the stored length, which is then dropped. A value shorter
    // than asked for therefore counts as read, and ReadPlain relies on that.
    std::uint32_t got = size;
    return key_.QueryValue(name, nullptr, data, &got) == ERROR_SUCCESS ? 1 : 0;
}

// The variable's own bytes are the buffer: a shorter value replaces only its head.
template <class T>
int CORVRegistry::ReadPlain(const std::string& name, T& out) {
    // Working on a copy keeps `out` untouched when the read fails. If only the byte 05 is stored
    // for an int32 that held 0x11223344, a little-endian machine gives 0x11223305.
    unsigned char buffer[sizeof(T)];
    std::memcpy(buffer, &out, sizeof(T));
    if (!ReadBytes(name, buffer, sizeof(T))) return 0;
    std::memcpy(&out, buffer, sizeof(T));
    return 1;
}

template <class T>
int CORVRegistry::ReadWithDefault(const std::string& name, T& out, T defaultValue) {
    // The default is used only when the read fails. A stored value that is too short still counts
    // as read and mixes with what `out` held before the call.
    if (Read(name, out)) return 1;
    out = defaultValue;
    return 0;
}

// ---- writers ---------------------------------------------------------------------------

int CORVRegistry::Write(const std::string& name, std::uint8_t value) { return WriteBytes(name, REG_BINARY, &value, 1); }
// The byte counts are part of the stored format: the Read overload of the same type asks for the
// same width.
int CORVRegistry::Write(const std::string& name, std::int16_t value) { return WriteBytes(name, REG_BINARY, &value, 2); }
int CORVRegistry::Write(const std::string& name, std::int32_t value) { return WriteBytes(name, REG_BINARY, &value, 4); }
int CORVRegistry::Write(const std::string& name, std::uint32_t value) { return WriteBytes(name, REG_BINARY, &value, 4); }
int CORVRegistry::Write(const std::string& name, double value) { return WriteBytes(name, REG_BINARY, &value, 8); }
int CORVRegistry::Write(const std::string& name, float value) { return WriteBytes(name, REG_BINARY, &value, 4); }
int CORVRegistry::Write(const std::string& name, char value) { return WriteBytes(name, REG_BINARY, &value, 1); }

int CORVRegistry::Write(const std::string& name, bool value) {
    // Stored as a byte of 0 or 1, so the format does not depend on how the compiler represents a
    // bool.
    const std::uint8_t byte = value ? 1 : 0;
    return WriteBytes(name, REG_BINARY, &byte, 1);
}

int CORVRegistry::Write(const std::string& name, unsigned long value) {
    // The width of long differs between platforms, but the stored number has 32 bits. A value that
    // does not fit, such as 4294967296, is refused instead of being cut to 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
    const std::uint32_t number = static_cast<std::uint32_t>(value);
    return WriteBytes(name, REG_DWORD, &number, 4);
}

int CORVRegistry::Write(const std::string& name, long value) {
    // The same rule for signed numbers: outside -2147483648 to 2147483647 nothing is written.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return 0;
    const std::int32_t number = static_cast<std::int32_t>(value);
    return WriteBytes(name, REG_DWORD, &number, 4);
}

int CORVRegistry::Write(const std::string& name, const std::string& text) {
    // The terminating zero is stored too, so the size plus 1 has to fit 32 bits; at 4294967295 the
    // sum would wrap to 0.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return 0;
    return WriteBytes(name, REG_SZ, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

// Null is written as an empty text. The explicit std::string selects the text overload; passing
// the pointer on would call this function again without end.
int CORVRegistry::Write(const std::string& name, const char* text) { return Write(name, std::string(text ? text : "")); }

int CORVRegistry::Write(const std::string& name, const void* data, std::uint32_t length) {
    return WriteBytes(name, REG_BINARY, data, length);
}

int CORVRegistry::Write(const std::string& name, const CByteArray& bytes) {
    // The cast to long selects the overload that stores a REG_DWORD, which is how Read fetches the
    // count. The limit 0x7FFFFFFF is the largest count that overload accepts.
    Write(name + kByteArraySizeSuffix, static_cast<long>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)));
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return 0;
    return Write(name, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// ---- plain readers -------------------------------------------------------------------

int CORVRegistry::Read(const std::string& name, std::uint8_t& out) { return ReadPlain(name, out); }
int CORVRegistry::Read(const std::string& name, std::int16_t& out) { return ReadPlain(name, out); }
int CORVRegistry::Read(const std::string& name, std::int32_t& out) { return ReadPlain(name, out); }
int CORVRegistry::Read(const std::string& name, std::uint32_t& out) { return ReadPlain(name, out); }
int CORVRegistry::Read(const std::string& name, double& out) { return ReadPlain(name, out); }
int CORVRegistry::Read(const std::string& name, float& out) { return ReadPlain(name, out); }
int CORVRegistry::Read(const std::string& name, char& out) { return ReadPlain(name, out); }

int CORVRegistry::Read(const std::string& name, bool& out) {
    // Starts from the current value because ReadPlain seeds its buffer with it. Any stored byte
    // other than 0 reads as true.
    std::uint8_t byte = out ? 1 : 0;
    if (!ReadPlain(name, byte)) return 0;
    out = byte != 0;
    return 1;
}

int CORVRegistry::Read(const std::string& name, unsigned long& out) {
    // Goes through 32 bits to match the stored width; reading straight into a 64-bit long would
    // leave its upper half with old content.
    std::uint32_t number = static_cast<std::uint32_t>(out);
    if (!ReadPlain(name, number)) return 0;
    out = number;
    return 1;
}

int CORVRegistry::Read(const std::string& name, long& out) {
    // The signed 32-bit step keeps the sign: a stored -1 is widened to -1, not to 4294967295.
    std::int32_t number = static_cast<std::int32_t>(out);
    if (!ReadPlain(name, number)) return 0;
    out = number;
    return 1;
}

int CORVRegistry::Read(const std::string& name, void* buffer, std::uint32_t length) {
    return ReadBytes(name, buffer, length);
}

// Texts are read back as they were written (UTF-8): no code-page round trip.
int CORVRegistry::Read(const std::string& name, std::string& out) {
    // The key is tested here because QueryText queries it directly and does not pass through
    // ReadBytes.
    if (!key_) return 0;
    return QueryText(key_, name, out) ? 1 : 0;
}

int CORVRegistry::Read(const std::string& name, CByteArray& bytes) {
    // Both values written by the byte array overload of Write are needed. The query without a
    // buffer asks only for the stored size, against which the count is checked.
    long count = 0;
    std::uint32_t stored = 0;
    // A count that the stored bytes do not hold is damaged data; sizing the
    // array to it could exhaust memory.
    if (!Read(name + kByteArraySizeSuffix, count) || count < 0 || !key_ ||
        key_.QueryValue(name, nullptr, nullptr, &stored) != ERROR_SUCCESS || static_cast<unsigned long>(count) > stored) {
        // The array is emptied here, so old content cannot be taken for the stored bytes.
        bytes.clear();
        return 0;
    }
    // From here on the count lies between 0 and the stored size.
    bytes.assign(static_cast<std::size_t>(count), 0);
    return Read(name, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// ---- readers with a default ----------------------------------------------------------

int CORVRegistry::Read(const std::string& name, std::uint8_t& out, std::uint8_t d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, std::int16_t& out, std::int16_t d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, std::int32_t& out, std::int32_t d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, double& out, double d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, float& out, float d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, std::uint32_t& out, std::uint32_t d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, unsigned long& out, unsigned long d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, long& out, long d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, bool& out, bool d) { return ReadWithDefault(name, out, d); }
int CORVRegistry::Read(const std::string& name, char& out, char d) { return ReadWithDefault(name, out, d); }

int CORVRegistry::Read(const std::string& name, std::string& out, const char* defaultText) {
    if (Read(name, out)) return 1;
    // A null default gives an empty text.
    out = defaultText ? defaultText : "";
    return 0;
}

// ---- the key scheme ----------------------------------------------------------------------

std::string CORVRegistry::GetProductFolder(int product) {
    const ProductEntry* entry = FindProduct(product);
    return entry ? entry->folder : "";
}

std::string CORVRegistry::GetProductVersionFolder(int product) {
    const ProductEntry* entry = FindProduct(product);
    if (!entry) return "";
    char text[32];
    // One decimal hides the inexact float: 1.1f is about 1.10000002 and gives "\1.1". Changing a
    // version in the table changes the key in which its settings are looked for.
    std::snprintf(text, sizeof text, "\\%.1lf", static_cast<double>(entry->version));
    return text;
}

std::string CORVRegistry::GetAreaFolder(int area) {
    // An area without a case adds no level, so its settings lie directly in the product's version
    // key.
    switch (area) {
        case kAreaCore: return "\\Core";
        case kAreaDisplays: return "\\Displays";
        case kAreaDrivers: return "\\Drivers";
        case kAreaProcessing: return "\\Processing";
        case kAreaUtilities: return "\\Utilities";
        case kAreaCalibration: return "\\Calibration";
        case kAreaImport: return "\\Import";
        case kAreaExport: return "\\Export";
        default: return "";
    }
}

std::string CORVRegistry::GetProductAreaPath(int product, int area) {
    // Each part brings its own backslash or is empty: product 11 with the driver area gives
    // "\Kavex\9.0\Drivers".
    return GetProductFolder(product) + GetProductVersionFolder(product) + GetAreaFolder(area);
}

std::string CORVRegistry::BuildKeyPath(const char* name1, const char* name2, int product, int area) {
    // The second name counts only after a non-empty first one. Names "A" and "B" for product 9 in
    // the driver area give "Software\ORV\Hesker\2.0\Drivers\A\B". An unknown product adds neither
    // folder nor version.
    std::string path = std::string(kMakerKey) + GetProductAreaPath(product, area);
    if (name1 && *name1) {
        path += "\\";
        path += name1;
        if (name2 && *name2) {
            path += "\\";
            path += name2;
        }
    }
    return path;
}

int CORVRegistry::KeyExists(const char* name, int product, int area) {
    // Opens the key without making it, unlike a constructor, and looks only at the current user. A
    // key that may not be queried also counts as absent.
    RegistryKey key;
    return RegistryKey::CurrentUser().OpenKey(BuildKeyPath(name, nullptr, product, area), KEY_QUERY_VALUE, key) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

// ---- key trees ----------------------------------------------------------------------------

std::int32_t CORVRegistry::DeleteKeyTree(const RegistryKey& root, const std::string& subKey) {
    // An empty name would stand for the root itself, and the whole tree below it would go.
    if (subKey.empty()) return ERROR_BADKEY;
    RegistryKey key;
    if (const std::int32_t rc = root.OpenKey(subKey, KEY_DELETE | KEY_ENUMERATE_SUB_KEYS, key); rc != ERROR_SUCCESS)
        return rc;
    // The children go first, since a registry key that still has subkeys cannot be deleted. Index
    // 0 is asked for each time because a deleted child moves the others down; a rising index would
    // skip some. An error ends the loop, as the same child would otherwise come up again, and what
    // was deleted by then stays deleted.
    for (;;) {
        std::string child;
        const std::int32_t rc = key.EnumKey(0, child, kKeyNameBuffer);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return rc;
        if (const std::int32_t sub = DeleteKeyTree(key, child); sub != ERROR_SUCCESS) return sub;
    }
    // The key's own handle is closed before the key is removed through its parent.
    key.Close();
    return root.DeleteKey(subKey);
}

void CORVRegistry::DeleteSettings(const char* name, int product, int area) {
    // The result is dropped, so settings that do not exist are no error for the caller.
    DeleteKeyTree(RegistryKey::CurrentUser(), BuildKeyPath(name, nullptr, product, area));
}

void CORVRegistry::DeleteSettings(const char* name1, const char* name2, int product, int area) {
    DeleteKeyTree(RegistryKey::CurrentUser(), BuildKeyPath(name1, name2, product, area));
}

int CORVRegistry::DeleteSettingsValue(const char* name1, const char* name2, const std::string& valueName, int product,
                                      int area) {
    RegistryKey key;
    if (RegistryKey::CurrentUser().OpenKey(BuildKeyPath(name1, name2, product, area), KEY_SET_VALUE, key) !=
        ERROR_SUCCESS)
        return 0;
    return key.DeleteValue(valueName) == ERROR_SUCCESS ? 1 : 0;
}

int CORVRegistry::CopySettings(const ISettingsProvider& source, const ISettingsProvider& destination,
                               const std::string& subKeyName) {
    const std::string sourcePath = source.GetKeyPath();
    const std::string destinationPath = destination.GetKeyPath();
    // With equal paths nothing is copied: that counts as done when no subkey is named and as a
    // failure when one is.
    if (sourcePath == destinationPath) return subKeyName.empty() ? 1 : 0;
    const RegistryKey user = RegistryKey::CurrentUser();
    RegistryKey from, to;
    if (user.OpenKey(sourcePath, KEY_READ, from) != ERROR_SUCCESS) return 0;
    // The destination has to exist already; only the subkey in it is made, by CopyKeyTree.
    if (user.OpenKey(destinationPath, KEY_ALL_ACCESS, to) != ERROR_SUCCESS) return 0;
    return CopyKeyTree(from, to, subKeyName) == ERROR_SUCCESS ? 1 : 0;
}

std::int32_t CORVRegistry::CopyKeyTree(const RegistryKey& source, const RegistryKey& destParent,
                                       const std::string& name) {
    RegistryKey destination;
    // An existing destination is merged into: values of the same name are overwritten, others
    // stay. The first error ends the copy and leaves what was copied so far.
    if (const std::int32_t rc = destParent.CreateKey(name, KEY_ALL_ACCESS, destination); rc != ERROR_SUCCESS)
        return rc;

    // One buffer serves the values of this key and only grows.
    std::vector<unsigned char> data(kCopyDataStart);
    for (std::uint32_t index = 0;; ++index) {
        std::string valueName;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        // Set to "more data" so that the loop below runs at least once.
        std::int32_t rc = ERROR_MORE_DATA;
        for (int attempt = 0; attempt < kCopyTries && rc == ERROR_MORE_DATA; ++attempt) {
            // The call overwrites the size, so it is set anew for each try. A value of 5000 bytes
            // fails with the first 1024, reports 5000 and fits on the second try. The third allows
            // for a value that grows in between; after that the error is returned.
            size = static_cast<std::uint32_t>(data.size());
            rc = source.EnumValue(index, valueName, kCopyNameBuffer, &type, data.data(), &size);
            if (rc == ERROR_MORE_DATA && size > data.size()) data.resize(size);
        }
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return rc;
        if (const std::int32_t set = destination.SetValue(valueName, type, data.data(), size); set != ERROR_SUCCESS)
            return set;
    }

    // A key copied into itself must not copy its own copy.
    const bool intoItself = source.IsSameKey(destParent);
    for (std::uint32_t index = 0;; ++index) {
        std::string child;
        const std::int32_t rc = source.EnumKey(index, child, kCopyNameBuffer);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
        // The destination was made before this enumeration, so it can turn up among the source's
        // own children. Without the skip the recursion would not end. Registry names ignore case,
        // hence the comparison without it.
        if (intoItself && EqualsNoCase(child, name)) continue;
        RegistryKey sub;
        if (const std::int32_t open = source.OpenKey(child, KEY_READ, sub); open != ERROR_SUCCESS) return open;
        if (const std::int32_t copy = CopyKeyTree(sub, destination, child); copy != ERROR_SUCCESS) return copy;
    }
}

void CORVRegistry::MigrateProductSettings(int product) {
    if (product != kProductKavex8) return;
    // Settings are taken over only while the newer product has no key yet, so existing ones are
    // not overwritten. Constructing a CORVRegistry for that product under the current user makes
    // the key, so the migration has to run before that.
    if (KeyExists(nullptr, kProductKavex8, 0) || !KeyExists(nullptr, kProductKavex7, 0)) return;
    const RegistryKey user = RegistryKey::CurrentUser();
    RegistryKey from, parent;
    if (user.OpenKey(BuildKeyPath(nullptr, nullptr, kProductKavex7, 0), KEY_READ, from) != ERROR_SUCCESS) return;
    if (user.OpenKey(std::string(kMakerKey) + GetProductFolder(kProductKavex8), KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                     parent) != ERROR_SUCCESS)
        return;
    // CopyKeyTree wants a child name, so the leading backslash is dropped: "\8.0" becomes "8.0".
    // Its result is not reported.
    CopyKeyTree(from, parent, GetProductVersionFolder(kProductKavex8).substr(1));
}

// ---- single values ----------------------------------------------------------------------------

int CORVRegistry::ReadKeyString(const RegistryKey& root, const std::string& subKey, const std::string& valueName,
                                std::string& out) {
    return ReadKeyStringInView(root, subKey, valueName, out, false);
}

int CORVRegistry::ReadKeyValue(const RegistryKey& root, const std::string& subKey, const std::string& valueName,
                               void* buffer, std::uint32_t length) {
    RegistryKey key;
    if (root.OpenKey(subKey, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return 0;
    // The stored length is not passed on; after a shorter value the caller's remaining bytes keep
    // their content.
    std::uint32_t size = length;
    return key.QueryValue(valueName, nullptr, buffer, &size) == ERROR_SUCCESS ? 1 : 0;
}

int CORVRegistry::ReadHeskerDataFolder(std::string& out) {
    // Asks only the machine's key in the default view, unlike GetHeskerDataFolder, which tries the
    // user's key first and the 32-bit view last.
    return ReadKeyString(RegistryKey::LocalMachine(), BuildKeyPath(nullptr, nullptr, kProductHesker, 0),
                         "ORV_HESKER2_DATA", out);
}

int CORVRegistry::GetHeskerDataFolder(std::string& out) { return FindKernelText("ORV_HESKER2_DATA", out); }
int CORVRegistry::GetHeskerPath(std::string& out) { return FindKernelText("ORV_HESKER2_PATH", out); }
int CORVRegistry::SetHeskerDataFolder(const std::string& text) { return SetKernelText("ORV_HESKER2_DATA", text); }
int CORVRegistry::SetHeskerPath(const std::string& text) { return SetKernelText("ORV_HESKER2_PATH", text); }

// ---- installations and releases ------------------------------------------------------------------

std::string CORVRegistry::GetInstallDir(int product, const std::string& lowest, const std::string& upper) {
    if (product != kInstallDirProduct)
        throw std::runtime_error("This function is not yet implemented for the passed product");
    const std::string productKey = std::string("SOFTWARE\\ORV\\") + kInstallDirProductFolder;
    RegistryKey key;
    if (RegistryKey::LocalMachine().OpenKey(productKey, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, key) !=
        ERROR_SUCCESS)
        return {};
    // The lower limit is also the starting best. If no installed version qualifies it stays, and
    // opening its key below then decides whether a folder is found.
    VersionNumber best(lowest);
    std::string version;
    for (std::uint32_t index = 0; key.EnumKey(index, version, kKeyNameBuffer) == ERROR_SUCCESS; ++index) {
        const VersionNumber candidate(version);
        // With an empty lower limit the first version under the upper one is taken as the start.
        // Later ones replace the best unless they are lower, so the highest wins whatever the
        // order of the keys.
        if (!best.text.empty() && !EqualsNoCase(version, best.text) && candidate < best) continue;
        // The upper limit is exclusive. For "2.0" to "3.0" with 1.9, 2.1, 2.10 and 3.0 installed,
        // 1.9 and 3.0 drop out and 2.10 is chosen.
        if (!upper.empty() && !(candidate < upper)) continue;
        best = version;
    }
    if (best.text.empty()) return {};
    RegistryKey installed;
    if (key.OpenKey(best.text, KEY_QUERY_VALUE, installed) != ERROR_SUCCESS) return {};
    char buffer[256] = {};
    std::uint32_t size = sizeof buffer;
    if (installed.QueryValue("InstallDir", nullptr, buffer, &size) != ERROR_SUCCESS) return {};
    // The length is bounded by the returned size, as the stored text may lack its terminating
    // zero.
    return std::string(buffer, strnlen(buffer, size));
}

int CORVRegistry::GetProductVersionInfo(const std::string& productText, const std::string& versionText,
                                        std::string* out, bool show) {
    std::string release;
    // The object's own key is given up, because Read works on key_ and is used here for the
    // release text. Afterwards key_ is the machine's release key or closed, so Open has to be
    // called before the object is used for settings again.
    key_.Close();
    const std::string path = std::string(kMakerKey) + "\\" + productText + "\\" + versionText;
    if (RegistryKey::LocalMachine().OpenKey(path, KEY_QUERY_VALUE, key_) == ERROR_SUCCESS)
        Read("Release Version", release, "");
    else
        key_.Close();

    if (release.empty()) {
        try {
            VersionResourceReader reader;
            reader.Open("");
            std::string productVersion, fileVersion;
            reader.GetValue("ProductVersion", productVersion);
            reader.GetValue("FileVersion", fileVersion);
            // Without a product version the release stays empty and the function returns 0. A
            // missing file version alone is filled in, so "9.0" becomes "9.0.0000.00.00.0".
            if (!productVersion.empty())
                release = productVersion + "." + (fileVersion.empty() ? std::string("0000.00.00.0") : fileVersion);
        } catch (...) {
            // The program's own version is only a fallback.
        }
    }

    if (show) {
        std::fprintf(stderr, "%s: Product: %s\nVersion: %s\nProduct Release Version: %s\n",
                     release.empty() ? "Warning" : "Information", productText.c_str(), versionText.c_str(),
                     release.empty() ? "[NOT FOUND]" : release.c_str());
    }
    // The caller's text is replaced on failure too, then with an empty one; a null pointer asks
    // only for the result.
    if (out) *out = release;
    return release.empty() ? 0 : 1;
}
