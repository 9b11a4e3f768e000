/*
 * Turns a numeric projection type and its parameter array into a ready projection, optionally with
 * a correction grid and wrapped in a local grid. Construct picks the class and hands over the
 * values peculiar to it; CreateProjection then sets the common parameters, calls Init, attaches
 * the grid and wraps last. That order matters, since Init works from values already set and the
 * wrapper takes ownership of the finished projection. The other two entry points only rearrange
 * arguments for CreateProjection.
 */
#include "legacy_geodesy/projections/ProjectionFactory.h"

#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/projections/LocalGrid.h"
#include "legacy_geodesy/projections/ProjAzimuthal.h"
#include "legacy_geodesy/projections/ProjConic.h"
#include "legacy_geodesy/projections/ProjMercator.h"
#include "legacy_geodesy/projections/ProjStereo.h"
#include "legacy_geodesy/projections/ProjTM.h"
#include "legacy_geodesy/shifts/EnGrid.h"
#include "legacy_geodesy/shifts/ShiftFiles.h"

#include <cstdint>

namespace {

// Named because the type is tested twice: to choose the class and to keep a correction grid away
// from it.
constexpr int kRdProjection = 14;

template <class P>
std::unique_ptr<P> Make(const CEllipsoid* ellipsoid) {
    // The ellipsoid is passed on as a borrowed pointer, so the caller keeps it alive as long as
    // the projection.
    return std::make_unique<P>(ellipsoid);
}

std::unique_ptr<ProjTM> TransverseMercator(const CEllipsoid* ellipsoid, int mode) {
    auto p = Make<ProjTM>(ellipsoid);
    p->SetMode(mode);
    return p;
}

std::unique_ptr<ProjLambert1> LambertOneParallel(const CEllipsoid* ellipsoid, int mode, const double* p) {
    auto lambert = Make<ProjLambert1>(ellipsoid);
    lambert->SetMode(mode);
    // Elements 0 to 4 of the array are the common parameters; 5 and 6 change meaning with the
    // type, here a standard parallel, for the oblique Mercator an azimuth and a skew.
    lambert->SetStandardParallel1(p[5]);
    return lambert;
}

std::unique_ptr<ProjLambert2> LambertTwoParallels(const CEllipsoid* ellipsoid, int mode, const double* p) {
    auto lambert = Make<ProjLambert2>(ellipsoid);
    lambert->SetMode(mode);
    lambert->SetStandardParallel1(p[5]);
    lambert->SetStandardParallel2(p[6]);
    return lambert;
}

std::unique_ptr<ProjOblMercator> ObliqueMercator(const CEllipsoid* ellipsoid, int mode, const double* p) {
    auto hotine = Make<ProjOblMercator>(ellipsoid);
    hotine->SetMode(mode);
    hotine->SetAzimuth(p[5]);
    hotine->SetRectifiedSkew(p[6]);
    return hotine;
}

// The class of the type code with its own values, before the common ones.
std::unique_ptr<CProjection> Construct(std::uint32_t type, const double* p, const CEllipsoid* ellipsoid) {
    // Several codes share a class and differ only in mode, and 3 and 4, like 15 and 16, give
    // identical results. A new code also needs the upper limit in CreateProjection raised.
    switch (type) {
    case 1: return TransverseMercator(ellipsoid, ProjTM::kUtmNorth);
    case 2: return TransverseMercator(ellipsoid, ProjTM::kUtmSouth);
    case 3:
    case 4: return TransverseMercator(ellipsoid, ProjTM::kNorthOrientated);
    case 23: return TransverseMercator(ellipsoid, ProjTM::kSouthOrientated);
    case 5: return LambertOneParallel(ellipsoid, ProjLambert1::kOneParallel, p);
    case 20: return LambertOneParallel(ellipsoid, ProjLambert1::kWestOrientated, p);
    case 6: return LambertTwoParallels(ellipsoid, ProjLambert2::kTwoParallels, p);
    case 21: return LambertTwoParallels(ellipsoid, ProjLambert2::kBelgium, p);
    case 22: return LambertTwoParallels(ellipsoid, ProjLambert2::kMichigan, p);
    case 7: return Make<ProjMercator>(ellipsoid);
    case 8: return Make<ProjCassini>(ellipsoid);
    case 9: return ObliqueMercator(ellipsoid, 1, p);
    case 13: return ObliqueMercator(ellipsoid, 0, p);
    case 10: {
        auto stereo = Make<ProjStereo>(ellipsoid);
        stereo->SetStandardParallel(p[5]);
        return stereo;
    }
    case 11: return Make<ProjNZMG>(ellipsoid);
    case 12: {
        auto tangent = Make<ProjTangent>(ellipsoid);
        tangent->SetPlaneHeight(p[5]);
        tangent->SetOrientation(p[6]);
        return tangent;
    }
    case kRdProjection: return Make<ProjRDNAPTRANS>(ellipsoid);
    case 15:
    case 16: {
        auto rectangular = Make<ProjRectangular>(ellipsoid);
        rectangular->SetReferenceLatitude(p[5]);
        rectangular->SetRadius(p[6]);
        return rectangular;
    }
    case 17: return Make<ProjPolyconic>(ellipsoid);
    case 18: {
        auto azimuthal = Make<ProjLambert>(ellipsoid);
        // The latitude of origin is read straight from the array, because SetParameters has not
        // run yet at this point.
        azimuthal->SetPolarAspect(p[0]);
        return azimuthal;
    }
    case 19: {
        auto albers = Make<ProjAlbers>(ellipsoid);
        albers->SetStandardParallels(p[5], p[6]);
        return albers;
    }
    default: return nullptr;
    }
}

}  // namespace

std::unique_ptr<CProjection> CreateProjection(int type, int localGridType, int correctionShiftCode,
                                              int correctionGridType, const double parameters[7],
                                              const double localGrid[12], const CEllipsoid* ellipsoid) {
    const auto code = static_cast<std::uint32_t>(type);
    // The unsigned cast lets one upper limit catch negative types too: -1 becomes 4294967295 and
    // is refused.
    if (code < 1 || code > 23 || parameters == nullptr) return nullptr;
    std::unique_ptr<CProjection> projection = Construct(code, parameters, ellipsoid);
    if (!projection) return nullptr;
    projection->SetParameters(parameters[0], parameters[1], parameters[2], parameters[3], parameters[4]);
    // Must follow both Construct and SetParameters, and precede the degeneracy test below, which
    // asks the initialised object.
    projection->Init();
    // Parallels that leave no cone would turn every conversion into NaN.
    if (const auto* albers = dynamic_cast<const ProjAlbers*>(projection.get()); albers && albers->IsDegenerate())
        return nullptr;

    // Both codes must be positive for a correction. If no definition file is named or its files
    // are absent, the projection is still returned, just uncorrected.
    if (type != kRdProjection && correctionShiftCode > 0 && correctionGridType > 0) {
        const std::string name = ShiftDefinitionFile(correctionShiftCode);
        if (!name.empty() && EnGridFilesExist(name)) {
            auto grid = std::make_unique<EnGrid>();
            grid->OpenPair(name, kEnGridNullValue, correctionGridType);
            // Attached before any wrapping, so the grid belongs to the inner projection and not to
            // the local grid around it.
            projection->SetCorrectionGrid(std::move(grid));
        }
    }

    // Without local grid values, or with another local grid type, the plain projection is the
    // result.
    if (localGrid == nullptr || (localGridType != kLocalGridPointAndAzimuth && localGridType != kLocalGridTwoPoints))
        return projection;
    // The wrapper now owns the projection, and the local variable is empty from here on.
    auto local = std::make_unique<CLocalGrid>(std::move(projection));
    // The twelve values are two blocks of six, elements 0 to 5 for the local side and 6 to 11 for
    // the global side.
    const double* site = localGrid;
    const double* grid = localGrid + 6;
    if (localGridType == kLocalGridPointAndAzimuth) {
        local->SetLocalPointAndAzimuth(site[0], site[1], site[2], site[3], site[4], site[5], 1.0);
        local->SetGlobalPointAndAzimuth(grid[0], grid[1], grid[2], grid[3], grid[4], grid[5], 1.0);
    } else {
        // Two points in each grid; the second point takes the first one's
        // height, so the height scale stays 1 (the sixth value is not read).
        local->SetLocalPoints(site[0], site[1], site[2], site[3], site[4], site[2]);
        local->SetGlobalPoints(grid[0], grid[1], grid[2], grid[3], grid[4], grid[2]);
    }
    // Runs only once both sides are set; the inner projection had its own Init earlier.
    local->Init();
    return local;
}

std::unique_ptr<CProjection> CreateProjectionFromSetup(const GeodeticSetup& setup, const CEllipsoid* ellipsoid) {
    // The setup's two-dimensional array is passed as twelve consecutive values. That pointer is
    // not null, so the local grid type alone decides whether a wrapper is made.
    return CreateProjection(setup.projectionType, setup.localGridType, setup.correctionCode, setup.correctionCode2,
                            setup.projection, &setup.localGrid[0][0], ellipsoid);
}

std::unique_ptr<CProjection> CreateProjectionNoCorrection(int type, int localGridType, const double parameters[7],
                                                          const double localGrid[12], const CEllipsoid* ellipsoid) {
    // The zero codes fail the greater-than-zero tests, so no shift files are looked up, while a
    // local grid is still applied.
    return CreateProjection(type, localGridType, 0, 0, parameters, localGrid, ellipsoid);
}
