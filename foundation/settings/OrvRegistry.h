#pragma once
// CORVRegistry: the settings provider over the registry (platform/registry),
// and static helpers for the suite's key scheme.
//
// Key scheme, relative to the root: "Software\ORV", the product folder and
// its version folder ("\KAVEX\8.0" for product 2), the area folder
// ("\Drivers" for area 3), then "\<first name>" when the first name is not
// empty and, only after it, "\<second name>" when that is not empty. Product
// 2, area 3 and "DrvA\Mb1" give Software\ORV\KAVEX\8.0\Drivers\DrvA\Mb1.
// An object constructed with a first name (even an empty one) keeps its
// values in the "\Settings" sub-key of that path; without one, in the path
// itself. GetKeyPath() never carries "\Settings".
//
//   CORVRegistry settings("orv-driver\\Mb1", 2, 3);    // current user
//   long level = 0;
//   if (!settings.Read("Log level", level)) settings.Write("Log level", 1L);
//
// The object creates its key (read and write) or, when that is refused, opens
// it for querying only; without a key every value operation gives 0.
// Registry failures are reported through results only. In a process that
// keeps busy changes (KeepBusyRegistryChanges), a key that could not be made
// and values that could not be written because another process held the
// store are kept and written later (the write gives 1); reads meanwhile give
// what the store holds. Objects are used by one thread at a time; the static
// helpers keep no state.
// (The frame-window bar-state helpers of the suite's desktop programs have
// no counterpart here: there are no frame windows in this port.)

#include "foundation/settings/SettingsProvider.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

// Product ids of the key scheme.
inline constexpr int kProductKavex7 = 1;
inline constexpr int kProductKavex8 = 2;  // the product this process belongs to
inline constexpr int kProductUtilities = 7;
inline constexpr int kProductHesker = 9;  // the suite kernel
inline constexpr int kProductKavex9 = 11;
// Area ids.
inline constexpr int kAreaCore = 1;
inline constexpr int kAreaDisplays = 2;
inline constexpr int kAreaDrivers = 3;
inline constexpr int kAreaProcessing = 4;
inline constexpr int kAreaUtilities = 5;
inline constexpr int kAreaCalibration = 6;
inline constexpr int kAreaImport = 7;
inline constexpr int kAreaExport = 8;

// A version text split into four numbers ("8.0" gives 8, 0, 0, 0; parts that
// cannot be read stay 0), compared part by part.
struct VersionNumber {
    std::string text;
    std::vector<std::int32_t> parts;

    VersionNumber() : parts(4, 0) {}
    explicit VersionNumber(const std::string& versionText) { Assign(versionText); }
    VersionNumber& operator=(const std::string& versionText) {
        Assign(versionText);
        return *this;
    }
    void Assign(const std::string& versionText);
    bool operator<(const VersionNumber& other) const;
    bool operator<(const std::string& otherText) const { return *this < VersionNumber(otherText); }
};

class CORVRegistry : public ISettingsProvider {
public:
    using RegistryKey = Orv::Platform::RegistryKey;

    // The key of the product and area.
    CORVRegistry(int product, int area, const RegistryKey& root = RegistryKey::CurrentUser(), bool use32BitView = false);
    // A component: name (null: none) and its "\Settings" key.
    CORVRegistry(const char* name, int product, int area, const RegistryKey& root = RegistryKey::CurrentUser(),
                 bool use32BitView = false);
    CORVRegistry(const char* name1, const char* name2, int product, int area,
                 const RegistryKey& root = RegistryKey::CurrentUser(), bool use32BitView = false);
    ~CORVRegistry() override;
    CORVRegistry(const CORVRegistry&) = delete;
    CORVRegistry& operator=(const CORVRegistry&) = delete;

    // Stores names (null: none), product and area, builds the key path and
    // opens the key; 1 when a key is open.
    int Open(const char* name1, const char* name2, int product, int area,
             const RegistryKey& root = RegistryKey::CurrentUser(), bool use32BitView = false);
    bool IsOpen() const { return key_.IsOpen(); }
    const RegistryKey& Key() const { return key_; }
    // First name, then "\" and the second name when that is not empty.
    std::string GetName() const;
    int GetProduct() const { return product_; }
    int GetArea() const { return area_; }
    // Deletes one value of the open key.
    int DeleteValue(const std::string& name);

    // ---- ISettingsProvider
    int Write(const std::string& name, std::uint8_t value) override;
    int Write(const std::string& name, std::int16_t value) override;
    int Write(const std::string& name, std::int32_t value) override;
    int Write(const std::string& name, const CByteArray& bytes) override;
    int Write(const std::string& name, const void* data, std::uint32_t length) override;
    int Write(const std::string& name, const char* text) override;
    int Write(const std::string& name, const std::string& text) override;
    int Write(const std::string& name, double value) override;
    int Write(const std::string& name, float value) override;
    int Write(const std::string& name, std::uint32_t value) override;
    int Write(const std::string& name, unsigned long value) override;
    int Write(const std::string& name, long value) override;
    int Write(const std::string& name, bool value) override;
    int Write(const std::string& name, char value) override;

    int Read(const std::string& name, std::uint8_t& out, std::uint8_t defaultValue) override;
    int Read(const std::string& name, std::int16_t& out, std::int16_t defaultValue) override;
    int Read(const std::string& name, std::int32_t& out, std::int32_t defaultValue) override;
    int Read(const std::string& name, std::string& out, const char* defaultText) override;
    int Read(const std::string& name, double& out, double defaultValue) override;
    int Read(const std::string& name, float& out, float defaultValue) override;
    int Read(const std::string& name, std::uint32_t& out, std::uint32_t defaultValue) override;
    int Read(const std::string& name, unsigned long& out, unsigned long defaultValue) override;
    int Read(const std::string& name, long& out, long defaultValue) override;
    int Read(const std::string& name, bool& out, bool defaultValue) override;
    int Read(const std::string& name, char& out, char defaultValue) override;

    int Read(const std::string& name, std::uint8_t& out) override;
    int Read(const std::string& name, std::int16_t& out) override;
    int Read(const std::string& name, std::int32_t& out) override;
    int Read(const std::string& name, CByteArray& bytes) override;
    int Read(const std::string& name, void* buffer, std::uint32_t length) override;
    int Read(const std::string& name, std::string& out) override;
    int Read(const std::string& name, double& out) override;
    int Read(const std::string& name, float& out) override;
    int Read(const std::string& name, std::uint32_t& out) override;
    int Read(const std::string& name, unsigned long& out) override;
    int Read(const std::string& name, long& out) override;
    int Read(const std::string& name, bool& out) override;
    int Read(const std::string& name, char& out) override;

    std::string GetKeyPath() const override { return keyPath_; }
    std::int32_t DeleteKey(const std::string& keyName) override;

    // ---- the key scheme
    static std::string GetProductFolder(int product);
    static std::string GetProductVersionFolder(int product);
    static std::string GetAreaFolder(int area);
    static std::string BuildKeyPath(const char* name1, const char* name2, int product, int area);
    // Product, version and area folders, without "Software\ORV".
    static std::string GetProductAreaPath(int product, int area);
    // 1 when the key path (without "\Settings") opens for querying below the current user.
    static int KeyExists(const char* name, int product, int area);

    // ---- key trees
    // Deletes the key at subKey below root with everything in it; 1010
    // (ERROR_BADKEY) for an empty path; else the system error number, 0 on success.
    static std::int32_t DeleteKeyTree(const RegistryKey& root, const std::string& subKey);
    // Deletes the component's whole tree below the current user.
    static void DeleteSettings(const char* name, int product, int area);
    static void DeleteSettings(const char* name1, const char* name2, int product, int area);
    // Deletes one value of the component's key path (not of its "\Settings").
    static int DeleteSettingsValue(const char* name1, const char* name2, const std::string& valueName, int product,
                                   int area);
    // Copies the source provider's tree into the destination's, below the
    // sub-key name (an empty name: into the destination key itself). Equal
    // key paths copy nothing: 1 for an empty name, else 0.
    static int CopySettings(const ISettingsProvider& source, const ISettingsProvider& destination,
                            const std::string& subKeyName);
    // Copies the values and sub-keys of source into destParent\name (made
    // when missing). When source is destParent itself, its sub-key of that
    // name (the copy) is not copied again. The system error number, 0 on success.
    static std::int32_t CopyKeyTree(const RegistryKey& source, const RegistryKey& destParent, const std::string& name);
    // Product 2 only: copies the product-1 tree to "8.0" when the current user
    // has settings of product 1 and none of product 2.
    static void MigrateProductSettings(int product);

    // ---- single values anywhere
    static int ReadKeyString(const RegistryKey& root, const std::string& subKey, const std::string& valueName,
                             std::string& out);
    static int ReadKeyValue(const RegistryKey& root, const std::string& subKey, const std::string& valueName,
                            void* buffer, std::uint32_t length);

    // ---- the suite kernel's folders ("ORV_HESKER2_DATA", "ORV_HESKER2_PATH" of product 9)
    static int ReadHeskerDataFolder(std::string& out);  // local machine only
    // Current user, then local machine, then its 32-bit view.
    static int GetHeskerDataFolder(std::string& out);
    static int GetHeskerPath(std::string& out);
    // Written for the local machine and the current user; 1 when either write succeeded.
    static int SetHeskerDataFolder(const std::string& text);
    static int SetHeskerPath(const std::string& text);

    // ---- installations and releases
    // The "InstallDir" of the highest version at least `lowest` and below
    // `upper` (either may be empty) of product 10; empty when none. Throws
    // std::runtime_error for any other product.
    static std::string GetInstallDir(int product, const std::string& lowest, const std::string& upper);
    // The release text of a product: its "Release Version" below the local
    // machine's Software\ORV\<product>\<version> (this object then holds that
    // key), else the running program's ProductVersion and FileVersion. With
    // show, the result is reported on standard error (there are no message
    // boxes here). 1 when a release text was found.
    int GetProductVersionInfo(const std::string& productText, const std::string& versionText, std::string* out,
                              bool show);

private:
    int WriteBytes(const std::string& name, std::uint32_t type, const void* data, std::uint32_t size);
    int ReadBytes(const std::string& name, void* data, std::uint32_t size);
    template <class T>
    int ReadPlain(const std::string& name, T& out);
    template <class T>
    int ReadWithDefault(const std::string& name, T& out, T defaultValue);

    RegistryKey key_;
    RegistryKey root_;       // what the key was opened from
    std::string openPath_;   // and its path there
    std::uint32_t view_ = 0;
    bool madeLater_ = false;  // the key could not be made: its store was held
    std::string keyPath_;
    std::string name2_;
    std::string name1_;
    int product_ = 0;
    int area_ = 0;
};
