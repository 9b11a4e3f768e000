#pragma once
// The model data objects: the source a geoid or level model answers heights
// from. CGeoidData holds what every source shares (path, scale, offset,
// no-data value, the grid file's layout and the grid box) and fails every
// operation; CGeoidDLL answers from an entry of a plug-in library; CGeoidFile
// holds the model file open; CGeoidCoef is a file source without behaviour.
//
// Objects are created closed. The owner closes an open object before
// deleting it: destruction frees nothing but what the file object closes.

#include "project/file/BinaryFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Open flags of the model files.
inline constexpr unsigned kGeoidOpenRead = 0x0000;
inline constexpr unsigned kGeoidOpenWrite = 0x0001;
inline constexpr unsigned kGeoidOpenShareExclusive = 0x0010;
inline constexpr unsigned kGeoidOpenShareDenyWrite = 0x0020;
inline constexpr unsigned kGeoidOpenCreate = 0x1000;
inline constexpr unsigned kGeoidOpenText = 0x4000;
inline constexpr unsigned kGeoidOpenBinary = 0x8000;

// Filled by a failed file open when the caller passes one.
using GeoidFileException = std::optional<Orv::Project::FileError>;

inline constexpr double kGeoidNoValue = -999.0;

class CGeoidData {
public:
    explicit CGeoidData(std::string path = {});
    // Scale, offset, no-data value, the eight integers and the box of `other`.
    CGeoidData(std::string path, const CGeoidData& other);
    CGeoidData(const CGeoidData&) = delete;
    CGeoidData& operator=(const CGeoidData&) = delete;
    virtual ~CGeoidData() = default;

    virtual int OpenExclusive(GeoidFileException* exception, unsigned flags);
    virtual int OpenCreate(GeoidFileException* exception, unsigned flags);
    virtual int OpenShared(GeoidFileException* exception, unsigned flags);
    virtual void Abort();
    virtual void Close();
    virtual int IsOpen() const;

    // A raw model value finished for a query with the subtracted reference r:
    // exactly -999 stays -999; else offset + (scale == 0 ? v : v * scale) - r,
    // -999 when that is not finite.
    double ApplyValueRule(double value, double reference) const;

    std::string path;
    double scale = 1.0;  // 0: values are not scaled
    double offset = 0.0;
    double noDataValue = kGeoidNoValue;
    std::int32_t formatCode = 0;
    std::int32_t storageOrder = 0;
    std::int32_t originCorner = 0;
    std::int32_t valueType = 0;  // 0 float32, 1 float64, 2 int32, 3 int16
    std::int32_t byteOrder = 0;  // -1: stored with the other byte order
    std::int32_t nodeCount = 0;
    std::int32_t nodes1 = 0;
    std::int32_t nodes2 = 0;
    double min1 = 0.0;
    double max1 = 0.0;
    double step1 = 0.0;
    double min2 = 0.0;
    double max2 = 0.0;
    double step2 = 0.0;

protected:
    // Scale, offset, no-data value and format code to byte order of `other`.
    void CopyValueLayout(const CGeoidData& other);
    // The three counts and the box of `other`.
    void CopyGridShape(const CGeoidData& other);
};

// Heights from a plug-in entry `extern "C" double f(axis-1, axis-2, 0.0)`,
// loaded from the plug-in folder alone.
class CGeoidDLL : public CGeoidData {
public:
    using HeightEntry = double (*)(double, double, double);

    CGeoidDLL(std::string path, std::string entryName);
    // The value layout of `other` (not its counts or box).
    CGeoidDLL(std::string path, std::string entryName, const CGeoidData& other);

    // Loading: the library, then the entry; both flags ignored. 1 when the
    // entry was found; a missing entry leaves the library loaded.
    int OpenExclusive(GeoidFileException* exception, unsigned flags) override;
    int OpenCreate(GeoidFileException* exception, unsigned flags) override;
    int OpenShared(GeoidFileException* exception, unsigned flags) override;
    // Unloading.
    void Abort() override;
    void Close() override;
    int IsOpen() const override;

    // The entry's value at (a, b) through the value rule; only while open.
    double GetHeight(double a, double b, double reference) const;

    const std::string& EntryName() const { return entryName_; }
    // Another entry of the loaded library; null while closed or when missing.
    using AnyEntry = void (*)();
    AnyEntry FindEntry(const std::string& name) const;

private:
    int Load();
    void Unload();

    std::string entryName_;
    HeightEntry entry_ = nullptr;
    void* library_ = nullptr;
};

// A model file held open for reading values on demand.
class CGeoidFile : public CGeoidData {
public:
    explicit CGeoidFile(std::string path = {});
    // The value layout of `other` (not its counts or box).
    CGeoidFile(std::string path, const CGeoidData& other);

    // Read, flags OR share-exclusive.
    int OpenExclusive(GeoidFileException* exception, unsigned flags) override;
    // Create for writing, flags OR create OR write OR share-exclusive.
    int OpenCreate(GeoidFileException* exception, unsigned flags) override;
    // Read, flags OR share-deny-write.
    int OpenShared(GeoidFileException* exception, unsigned flags) override;
    void Abort() override;
    void Close() override;
    int IsOpen() const override;

    // The open file; null while closed.
    Orv::Project::BinaryFile* File() const { return file_.get(); }
    // The flags the file was opened with.
    unsigned OpenFlags() const { return openFlags_; }

protected:
    // Opens `path` with the flags; 0 (the record filled) when it cannot be opened.
    int OpenFile(GeoidFileException* exception, unsigned flags);

private:
    std::unique_ptr<Orv::Project::BinaryFile> file_;
    unsigned openFlags_ = 0;
};

// A coefficient file source: nothing of its own.
class CGeoidCoef : public CGeoidFile {
public:
    explicit CGeoidCoef(std::string path = {}) : CGeoidFile(std::move(path)) {}
    CGeoidCoef(std::string path, const CGeoidData& other) : CGeoidFile(std::move(path), other) {}
};
