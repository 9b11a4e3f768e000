/*
 * Loads a triangle network from a file whose extension picks the reader, then answers heights and
 * triangle indices for points in it. Opening runs through ReadModel into the shared template Read,
 * which stores the definition, the operation made from it and the triangle count; queries work on
 * the operation alone. Releasing clears all of these, and a failed read ends in the same closed
 * state.
 */
#include "legacy_geodesy/geoid/GeoidTIN.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/logging/KLog.h"
#include "geo2/grids/TinLoader.h"
#include "geo2/grids/TinShift.h"
#include "geo2/grids/pro/ProLoader.h"
#include "legacy_geodesy/shifts/FileLookup.h"

using Orv::geo2::tin_height_operation;

// The parameter has been moved into the base, so the body must read the member through this->path;
// the bare name would be the moved-from string.
CGeoidTIN::CGeoidTIN(std::string path) : CGeoidFile(std::move(path)) { formatCode = FormatFromPath(this->path); }

// Defaulted here because the header only forward declares the types the unique_ptr members delete.
CGeoidTIN::~CGeoidTIN() = default;

std::int32_t CGeoidTIN::FormatFromPath(const std::string& path) {
    const std::string extension = LowerFileNameExtension(path);
    if (extension == "tin") return 40;
    if (extension == "pro") return 41;
    if (extension == "kgf" || extension == "kgfvom") return 42;
    return -1;
}

int CGeoidTIN::OpenShared(GeoidFileException*, unsigned) { return ReadModel() ? 1 : 0; }
void CGeoidTIN::Abort() { ReleaseTin(); }
void CGeoidTIN::Close() { ReleaseTin(); }
int CGeoidTIN::IsOpen() const { return operation_ && triangleCount_ > 0 ? 1 : 0; }

bool CGeoidTIN::ReleaseTin() {
    operation_.reset();
    kgf_.reset();
    pro_.reset();
    triangleCount_ = 0;
    // Kept from the path: with the code of an empty name a closed TIN could
    // never be read again, and a model reusing this object would fail.
    formatCode = FormatFromPath(path);
    return true;
}

bool CGeoidTIN::ReadModel() {
    switch (formatCode) {
        case 42: return ReadKgf(path, false);
        case 41: return ReadPro(path, false);
        default: return false;
    }
}

bool CGeoidTIN::ReadKgf(const std::string& file, bool report) {
    return Read<Orv::geo2::kgf::kgf_loader>(file, report, kgf_);
}

bool CGeoidTIN::ReadPro(const std::string& file, bool report) {
    return Read<Orv::geo2::pro::pro_loader>(file, report, pro_);
}

void CGeoidTIN::MakeOperation(const Orv::geo2::shift_tin& definition, std::unique_ptr<Orv::geo2::operation>& out) {
    definition.new_operation(out);
}

template <class Loader, class Definition>
bool CGeoidTIN::Read(const std::string& file, bool report, std::unique_ptr<Definition>& definition) {
    // The old model goes before the new file is checked, so a missing file leaves the object
    // closed, not on its former data.
    if (triangleCount_ > 0) ReleaseTin();
    if (file.empty()) return false;
    std::error_code ec;
    // With the error_code overload a file system error counts as "not a regular file" and does not
    // throw outside the try block.
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (report) KLog::LogEx(1, KLog::Error, "Could not read file %s", file.c_str());
        return false;
    }
    try {
        Loader().register_prototype();
        definition = std::make_unique<Definition>();
        definition->set_file_name(file);
        std::unique_ptr<Orv::geo2::operation> made;
        MakeOperation(*definition, made);
        if (auto* tin = dynamic_cast<tin_height_operation*>(made.get())) {
            // Ownership moves only after the cast succeeds; an operation of another kind stays in
            // made and is deleted with it.
            made.release();
            operation_.reset(tin);
            if (operation_->model.has_triangles()) {
                triangleCount_ = static_cast<std::int32_t>(operation_->model.triangles.size());
                return true;
            }
        }
    } catch (...) {
    }
    // Reached by a wrong operation kind, a TIN without triangles and any exception; it also drops
    // the definition stored halfway.
    ReleaseTin();
    return false;
}

double CGeoidTIN::GetHeight(double x, double y, double reference) {
    if (!operation_) return kGeoidNoValue;
    try {
        auto& tin = operation_->model;
        if (!tin.has_triangles()) return kGeoidNoValue;
        Orv::vertex<double> p{x, y, 0.0};
        if (!tin.prepare(p)) return kGeoidNoValue;
        Orv::vertex<double> shifted{};
        tin.apply(shifted, p);
        // The sign is turned: a shift of 12.5 goes into the value rule as -12.5. Subtracting from
        // 0.0 keeps a zero shift from becoming -0.0.
        return ApplyValueRule(0.0 - shifted.z, reference);
    } catch (...) {
        return kGeoidNoValue;
    }
}

std::int32_t CGeoidTIN::GetTriangleIndex(double x, double y) {
    if (!operation_ || triangleCount_ <= 0) return -1;
    try {
        auto& tin = operation_->model;
        if (!tin.has_triangles()) return -1;
        Orv::vertex<double> p{x, y, 0.0};
        if (!tin.prepare(p)) return -1;
        return tin.current_index;
    } catch (...) {
        return -1;
    }
}
