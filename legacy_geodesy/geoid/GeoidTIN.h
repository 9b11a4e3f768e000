#pragma once
// CGeoidTIN: the model data object of the TIN models. geo2's TIN readers load
// a kgf vertical offset model or an engine project; the object keeps the
// definition that read the file and the TIN height operation made from it,
// and answers heights and triangle indices. No exception of geo2 leaves it.

#include <cstdint>
#include <memory>
#include <string>

#include "legacy_geodesy/geoid/GeoidData.h"

namespace Orv::geo2 {
class operation;
class shift_tin;
class shift_kgf;
class shift_pro;
class tin_height_operation;
}  // namespace Orv::geo2

class CGeoidTIN : public CGeoidFile {
public:
    explicit CGeoidTIN(std::string path = {});
    ~CGeoidTIN() override;

    // 40 "tin" (read by nothing), 41 "pro", 42 "kgf" and "kgfvom", else -1.
    static std::int32_t FormatFromPath(const std::string& path);

    int OpenShared(GeoidFileException* exception, unsigned flags) override;
    void Abort() override;
    void Close() override;
    int IsOpen() const override;

    // The format code stays that of the path, so a closed TIN opens again.
    bool ReleaseTin();
    bool ReadModel();
    bool ReadKgf(const std::string& file, bool report);
    bool ReadPro(const std::string& file, bool report);
    double GetHeight(double x, double y, double reference);
    std::int32_t GetTriangleIndex(double x, double y);

    std::int32_t TriangleCount() const { return triangleCount_; }
    const Orv::geo2::tin_height_operation* Operation() const { return operation_.get(); }

protected:
    // The definition's operation maker (a seam for tests); may throw.
    virtual void MakeOperation(const Orv::geo2::shift_tin& definition, std::unique_ptr<Orv::geo2::operation>& out);

private:
    template <class Loader, class Definition>
    bool Read(const std::string& file, bool report, std::unique_ptr<Definition>& definition);

    std::int32_t triangleCount_ = 0;
    std::unique_ptr<Orv::geo2::shift_kgf> kgf_;
    std::unique_ptr<Orv::geo2::shift_pro> pro_;
    std::unique_ptr<Orv::geo2::tin_height_operation> operation_;
};
