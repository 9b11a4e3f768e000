#include "legacy_geodesy/shifts/DatumShift.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/RecordBytes.h"
#include "legacy_geodesy/shifts/ShiftPoints.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <ostream>
#include <string>

namespace {

using RecordBytes::ReadField;

using Matrix3 = double[3][3];

void Multiply(const Matrix3& a, const Matrix3& b, Matrix3& product) {
    Matrix3 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::memcpy(product, result, sizeof result);
}

void AxisRotation(int axis, double angle, Matrix3& m) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = r == k ? 1.0 : 0.0;
    m[i][i] = c;
    m[i][j] = -s;
    m[j][i] = s;
    m[j][j] = c;
}

void Apply(const Matrix3& m, const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

// `in` without its ellipsoid's datum-grid correction, as cartesian on that
// ellipsoid, through the shift's CartesianToCartesian (called virtually);
// false for a point without an ellipsoid or one the shift left alone.
bool ShiftUncorrected(CDatumShift& shift, const CGeographicPoint& in, CCartesianPoint& shifted) {
    const CEllipsoid* ellipsoid = in.GetEllipsoid();
    if (ellipsoid == nullptr) return false;
    CGeographicPoint plain(in);
    plain.ApplyDatumGrid(false);
    CCartesianPoint cartesian(ellipsoid);
    ellipsoid->GeographicToCartesian(plain, cartesian);
    shift.CartesianToCartesian(cartesian, shifted);
    return shifted.GetEllipsoid() != nullptr;
}

// A shifted point as geographic on its ellipsoid, with that ellipsoid's
// datum-grid correction applied.
CGeographicPoint CorrectedGeographicOf(const CCartesianPoint& shifted) {
    CGeographicPoint result = ShiftPoints::GeographicOf(shifted);
    result.ApplyDatumGrid(true);
    return result;
}

const char* NameOf(const CEllipsoid* ellipsoid) {
    const char* name = ellipsoid ? ellipsoid->GetName() : nullptr;
    return name ? name : "";
}

}  // namespace

CDatumShift::CDatumShift() = default;
CDatumShift::~CDatumShift() = default;

int CDatumShift::InitFromSetup(const GeodeticSetup*) { return 0; }
int CDatumShift::AcceptDatumCode(int) { return 0; }
int CDatumShift::Prepare() { return 0; }
void CDatumShift::SetContext(void*) {}
void CDatumShift::GridToGeographic(const CProjectedPoint&, CGeographicPoint&) {}
void CDatumShift::GeographicToGrid(const CGeographicPoint&, CProjectedPoint&) {}

int CDatumShift::SideOf(const CEllipsoid* ellipsoid) const {
    if (ellipsoid == nullptr) return 0;
    if (ellipsoid == from) return 1;
    if (ellipsoid == to) return -1;
    return 0;
}

void CDatumShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) {
    CCartesianPoint shifted = ShiftPoints::Unshifted();
    if (ShiftUncorrected(*this, in, shifted)) ShiftPoints::Store(in, CorrectedGeographicOf(shifted), out);
}

void CDatumShift::GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out) {
    CCartesianPoint shifted = ShiftPoints::Unshifted();
    if (ShiftUncorrected(*this, in, shifted)) ShiftPoints::Store(in, shifted, out);
}

void CDatumShift::CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out) {
    CCartesianPoint shifted = ShiftPoints::Unshifted();
    CartesianToCartesian(in, shifted);
    if (shifted.GetEllipsoid() != nullptr) ShiftPoints::Store(in, CorrectedGeographicOf(shifted), out);
}

void CDatumShift::CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) {
    const int side = SideOf(in.GetEllipsoid());
    if (side == 0) return;
    double r[3];
    if (side > 0) {
        const double d[3] = {in.X() - origin[0], in.Y() - origin[1], in.Z() - origin[2]};
        Apply(matrix, d, r);
        for (int i = 0; i < 3; ++i) r[i] = scale * r[i] + translation[i] + origin[i];
    } else {
        if (inverseReady == 0) ComputeInverse();
        const double d[3] = {in.X() - inverseOrigin[0], in.Y() - inverseOrigin[1], in.Z() - inverseOrigin[2]};
        Apply(inverseMatrix, d, r);
        for (int i = 0; i < 3; ++i) r[i] = inverseScale * r[i] + inverseTranslation[i] + inverseOrigin[i];
    }
    ShiftPoints::CopyName(in, out);
    out.SetEllipsoid(OtherSide(side));
    out.Set(r[0], r[1], r[2]);
}

void CDatumShift::InverseTranslation(const CCartesianPoint& vector, CCartesianPoint& out) {
    const double v[3] = {vector.X(), vector.Y(), vector.Z()};
    if (convention != 2 && originMode == 0) {
        double r[3];
        Apply(inverseMatrix, v, r);
        out.Set(-r[0] * inverseScale, -r[1] * inverseScale, -r[2] * inverseScale);
    } else if (convention == 2 || originMode == 1) {
        out.Set(-v[0], -v[1], -v[2]);
    }
    out.SetEllipsoid(to);
}

int CDatumShift::ComputeInverse() {
    inverseReady = 1;
    if (originMode == 0) {
        inverseScale = 1.0 / scale;
        double r[3];
        Apply(inverseMatrix, translation, r);
        for (int i = 0; i < 3; ++i) {
            inverseTranslation[i] = -r[i] / scale;
            inverseOrigin[i] = 0.0;
        }
    } else if (originMode == 1) {
        inverseScale = 1.0 / scale;
        for (int i = 0; i < 3; ++i) {
            inverseTranslation[i] = -translation[i];
            inverseOrigin[i] = origin[i] + translation[i];
        }
    }
    return originMode;
}

int CDatumShift::IsIdentity() {
    if (scale != 1.0) return 0;
    for (int i = 0; i < 3; ++i)
        if (translation[i] != 0.0 || rotation[i] != 0.0) return 0;
    return 1;
}

void CDatumShift::SetEllipsoids(const CEllipsoid* fromEllipsoid, const CEllipsoid* toEllipsoid) {
    from = fromEllipsoid;
    to = toEllipsoid;
}

void CDatumShift::ApplyRotation(double k, double rx, double ry, double rz) {
    if (frameRotation == 1) k = -k;
    rotation[0] = k * rx;
    rotation[1] = k * ry;
    rotation[2] = k * rz;
    BuildMatrices();
    ResetBackward();
}

void CDatumShift::BuildMatrices() {
    const double rx = rotation[0];
    const double ry = rotation[1];
    const double rz = rotation[2];
    if (convention == 1 || convention == 2) {
        const Matrix3 small = {{1.0, -rz, ry}, {rz, 1.0, -rx}, {-ry, rx, 1.0}};
        std::memcpy(matrix, small, sizeof matrix);
    } else {
        Matrix3 x, y, z;
        AxisRotation(0, rx, x);
        AxisRotation(1, ry, y);
        AxisRotation(2, rz, z);
        if (convention == 3) {  // Rx Ry Rz
            Multiply(x, y, matrix);
            Multiply(matrix, z, matrix);
        } else if (convention == 4) {  // Rz Rx Ry
            Multiply(z, x, matrix);
            Multiply(matrix, y, matrix);
        } else {  // Rz Ry Rx
            Multiply(z, y, matrix);
            Multiply(matrix, x, matrix);
        }
    }
    if (convention == 1) {
        // The exact inverse of the small-angle matrix.
        const double g = 1.0 / (1.0 + rx * rx + ry * ry + rz * rz);
        const Matrix3 inverse = {{g * (1.0 + rx * rx), g * (rx * ry + rz), g * (rx * rz - ry)},
                                 {g * (rx * ry - rz), g * (1.0 + ry * ry), g * (ry * rz + rx)},
                                 {g * (rx * rz + ry), g * (ry * rz - rx), g * (1.0 + rz * rz)}};
        std::memcpy(inverseMatrix, inverse, sizeof inverseMatrix);
    } else {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) inverseMatrix[i][j] = matrix[j][i];
    }
}

// Every setter leaves the backward parameters as the linearised step of
// convention 2 has them (negated translations, scale 2 - s, the origin moved
// by the translation), ready only for that convention; the others compute
// the rigorous ones on first backward use.
void CDatumShift::ResetBackward() {
    inverseScale = convention == 2 ? 2.0 - scale : 1.0 / scale;
    for (int i = 0; i < 3; ++i) {
        inverseTranslation[i] = -translation[i];
        inverseOrigin[i] = originMode == 1 ? origin[i] + translation[i] : 0.0;
    }
    inverseReady = convention == 2 ? 1 : 0;
}

void CDatumShift::SetRotation(int conventionCode, int frame, int unit, double rx, double ry, double rz) {
    if (conventionCode >= 0 && conventionCode <= 4) convention = conventionCode;
    SetRotation(frame, unit, rx, ry, rz);
}

void CDatumShift::SetRotation(int frame, int unit, double rx, double ry, double rz) {
    if (frame == 0 || frame == 1) frameRotation = frame;
    if (unit == 0 || unit == 1) rotationUnit = unit;
    ApplyRotation(rotationUnit == 0 ? kArcSecond : 1e-6, rx, ry, rz);
}

void CDatumShift::SetRotation(int frame, double rx, double ry, double rz) {
    if (frame == 0 || frame == 1) frameRotation = frame;
    ApplyRotation(1.0, rx, ry, rz);
}

void CDatumShift::SetTranslation(double dx, double dy, double dz) {
    translation[0] = dx;
    translation[1] = dy;
    translation[2] = dz;
    ResetBackward();
}

void CDatumShift::SetScaleFactor(double s) {
    if (s != 0.0) scale = s;
    ResetBackward();
}

void CDatumShift::SetScalePpm(double ppm) { SetScaleFactor(1.0 + ppm * 1e-6); }

void CDatumShift::SetParameters(const std::uint8_t* record) {
    if (record == nullptr) return;
    namespace R = DatumShiftRecord;
    const std::int32_t code = ReadField<std::int32_t>(record, R::kConvention);
    if (code >= 0 && code <= 2) convention = code;
    double r[3];
    double t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = ReadField<double>(record, R::kTranslation + 8 * i);
        r[i] = ReadField<double>(record, R::kRotation + 8 * i);
    }
    const std::int32_t frame = ReadField<std::int32_t>(record, R::kFrameFlag) & 1;
    const std::int32_t unit = ReadField<std::int32_t>(record, R::kRotationUnit);
    originMode = 0;
    for (int i = 0; i < 3; ++i) origin[i] = 0.0;
    translation[0] = t[0];
    translation[1] = t[1];
    translation[2] = t[2];
    const double s = 1.0 + ReadField<double>(record, R::kScale) * 1e-6;
    if (s != 0.0) scale = s;
    SetRotation(frame, unit, r[0], r[1], r[2]);
}

void CDatumShift::SetOrigin(int mode, double x0, double y0, double z0) {
    if (mode == 0) {
        originMode = 0;
        for (double& v : origin) v = 0.0;
    } else if (mode == 1) {
        originMode = 1;
        origin[0] = x0;
        origin[1] = y0;
        origin[2] = z0;
    }
    ResetBackward();
}

void CDatumShift::SetOriginFromRecord(const std::uint8_t* record) {
    if (record == nullptr) return;
    namespace O = DatumShiftOrigin;
    const std::int32_t mode = ReadField<std::int32_t>(record, O::kOriginMode);
    SetOrigin(mode == 0 || mode == 1 ? mode : originMode, ReadField<double>(record, O::kOrigin),
              ReadField<double>(record, O::kOrigin + 8), ReadField<double>(record, O::kOrigin + 16));
}

void CDatumShift::WriteReport(std::ostream& out) const {
    const double toSeconds = 180.0 / std::numbers::pi * 3600.0 * (frameRotation == 1 ? -1.0 : 1.0);
    out << "Datumshift From " << NameOf(from) << " To " << NameOf(to) << std::endl;
    out << " dX: " << translation[0] << " dY: " << translation[1] << " dZ: " << translation[2] << '\n';
    out << (frameRotation == 1 ? "Coordinate Frame Rotation: " : "Position Vector Rotation: ");
    out << " RX: " << rotation[0] * toSeconds << '"' << " RY: " << rotation[1] * toSeconds << '"'
        << " RZ: " << rotation[2] * toSeconds << '"' << '\n';
    out << "scale: " << (scale - 1.0) * 1e6 << " ppm" << std::endl;
}
