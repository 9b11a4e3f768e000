/*
 * Puts three kinds of height source behind one set of open, close and is-open calls: a base whose
 * opens all fail, one that calls a function in a plug-in library, and one that holds a disk file.
 * A source is built closed and has to be opened before it can answer. The constructors that take
 * another object copy its value layout; the base one adds the grid shape. Plug-in heights end in
 * ApplyValueRule, the step that scales, shifts and subtracts the reference.
 */
#include "legacy_geodesy/geoid/GeoidData.h"

#include "foundation/system/SystemInfo.h"
#include "platform/PlugInLibrary.h"

#include <cmath>
#include <utility>

// ---- CGeoidData ----

CGeoidData::CGeoidData(std::string path) : path(std::move(path)) {}

CGeoidData::CGeoidData(std::string path, const CGeoidData& other) : path(std::move(path)) {
    CopyValueLayout(other);
    CopyGridShape(other);
}

void CGeoidData::CopyValueLayout(const CGeoidData& other) {
    scale = other.scale;
    offset = other.offset;
    noDataValue = other.noDataValue;
    formatCode = other.formatCode;
    storageOrder = other.storageOrder;
    originCorner = other.originCorner;
    valueType = other.valueType;
    byteOrder = other.byteOrder;
}

void CGeoidData::CopyGridShape(const CGeoidData& other) {
    nodeCount = other.nodeCount;
    nodes1 = other.nodes1;
    nodes2 = other.nodes2;
    min1 = other.min1;
    max1 = other.max1;
    step1 = other.step1;
    min2 = other.min2;
    max2 = other.max2;
    step2 = other.step2;
}

int CGeoidData::OpenExclusive(GeoidFileException*, unsigned) { return 0; }
int CGeoidData::OpenCreate(GeoidFileException*, unsigned) { return 0; }
int CGeoidData::OpenShared(GeoidFileException*, unsigned) { return 0; }
void CGeoidData::Abort() {}
void CGeoidData::Close() {}
int CGeoidData::IsOpen() const { return 0; }

// The sentinel is tested before any arithmetic, so a missing value is neither scaled nor shifted.
// With scale 0.001, offset 0.5 and reference 2, a raw 45000 gives 0.5 + 45 - 2 = 43.5.
double CGeoidData::ApplyValueRule(double value, double reference) const {
    if (value == kGeoidNoValue) return kGeoidNoValue;
    const double height = offset + (scale == 0.0 ? value : value * scale) - reference;
    // A value or factor beyond double range gives no height, never NaN or an infinity.
    return std::isfinite(height) ? height : kGeoidNoValue;
}

// ---- CGeoidDLL ----

CGeoidDLL::CGeoidDLL(std::string path, std::string entryName)
    : CGeoidData(std::move(path)), entryName_(std::move(entryName)) {}

CGeoidDLL::CGeoidDLL(std::string path, std::string entryName, const CGeoidData& other)
    : CGeoidData(std::move(path)), entryName_(std::move(entryName)) {
    CopyValueLayout(other);
}

int CGeoidDLL::Load() {
    // A second load without a close would lose the first handle.
    Unload();
    if (path.empty()) return 0;
    library_ = Orv::Platform::LoadPlugInLibrary(path, GetPlugInFolder());
    if (!library_ || entryName_.empty()) return 0;
    // The cast is unchecked: the entry must really take three doubles and return one. When it is
    // missing, library_ stays set, so FindEntry still works while IsOpen gives 0.
    entry_ = reinterpret_cast<HeightEntry>(Orv::Platform::FindPlugInEntry(library_, entryName_));
    return entry_ ? 1 : 0;
}

// Load also comes here on a fresh object, so the null handle must be acceptable to
// FreePlugInLibrary. Clearing entry_ keeps GetHeight from calling into a library that is gone.
void CGeoidDLL::Unload() {
    Orv::Platform::FreePlugInLibrary(library_);
    library_ = nullptr;
    entry_ = nullptr;
}

int CGeoidDLL::OpenExclusive(GeoidFileException*, unsigned) { return Load(); }
int CGeoidDLL::OpenCreate(GeoidFileException*, unsigned) { return Load(); }
int CGeoidDLL::OpenShared(GeoidFileException*, unsigned) { return Load(); }
void CGeoidDLL::Abort() { Unload(); }
void CGeoidDLL::Close() { Unload(); }
CGeoidDLL::AnyEntry CGeoidDLL::FindEntry(const std::string& name) const {
    if (!library_ || name.empty()) return nullptr;
    return reinterpret_cast<AnyEntry>(Orv::Platform::FindPlugInEntry(library_, name));
}

int CGeoidDLL::IsOpen() const { return library_ && entry_ ? 1 : 0; }

double CGeoidDLL::GetHeight(double a, double b, double reference) const {
    if (!entry_) return kGeoidNoValue;
    return ApplyValueRule(entry_(a, b, 0.0), reference);
}

// ---- CGeoidFile ----

CGeoidFile::CGeoidFile(std::string path) : CGeoidData(std::move(path)) {}

CGeoidFile::CGeoidFile(std::string path, const CGeoidData& other) : CGeoidData(std::move(path)) {
    CopyValueLayout(other);
}

int CGeoidFile::OpenFile(GeoidFileException* exception, unsigned flags) {
    if (path.empty()) return 0;
    using Orv::Project::DiskFile;
    DiskFile::Mode mode = DiskFile::Mode::Read;
    // Create is tested before write because OpenCreate sets both bits; the other order would open
    // with ReadWrite. The share bits do not influence the mode.
    if (flags & kGeoidOpenCreate)
        mode = DiskFile::Mode::Create;
    else if (flags & kGeoidOpenWrite)
        mode = DiskFile::Mode::ReadWrite;
    try {
        file_ = std::make_unique<DiskFile>(path, mode);
    } catch (const Orv::Project::FileError& error) {
        // The constructor throws before the assignment, so a file from an earlier open would still
        // be held here. The reset makes a failed open leave the object closed.
        file_.reset();
        if (exception) exception->emplace(error);
        return 0;
    }
    openFlags_ = flags;
    return 1;
}

int CGeoidFile::OpenExclusive(GeoidFileException* exception, unsigned flags) {
    return OpenFile(exception, flags | kGeoidOpenShareExclusive);
}

int CGeoidFile::OpenCreate(GeoidFileException* exception, unsigned flags) {
    return OpenFile(exception, flags | kGeoidOpenCreate | kGeoidOpenWrite | kGeoidOpenShareExclusive);
}

int CGeoidFile::OpenShared(GeoidFileException* exception, unsigned flags) {
    return OpenFile(exception, flags | kGeoidOpenShareDenyWrite);
}

void CGeoidFile::Abort() {
    // Closing never reports: the descriptor is released whatever happens.
    file_.reset();
    openFlags_ = 0;
}

void CGeoidFile::Close() {
    file_.reset();
    openFlags_ = 0;
}

int CGeoidFile::IsOpen() const { return file_ ? 1 : 0; }
