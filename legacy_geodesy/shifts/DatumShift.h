#pragma once
// The datum shifts of the legacy layer. CDatumShift transforms points between
// its `from` and `to` datums, each named by its ellipsoid object, and is itself
// the seven-parameter (Helmert) similarity of cartesian coordinates with an
// optional rotation origin; subclasses replace the operations for their own
// methods.
//
// The direction is decided by the point: a point on the `from` ellipsoid goes
// forward and comes out on `to`, a point on `to` goes backward. Ellipsoids are
// compared by identity, never by value; a point on neither is left alone (the
// out record keeps its coordinates and ellipsoid).
//
// Lengths are in the project's length unit (that of the ellipsoids' axes),
// angles in radians. The backward parameters are computed on first backward
// use, so one object must not be used from two threads at once.

#include <cstdint>
#include <iosfwd>

class CEllipsoid;
class CCartesianPoint;
class CGeographicPoint;
class CProjectedPoint;
struct GeodeticSetup;

// Radians of one arc-second, as the stored parameters use it.
inline constexpr double kArcSecond = 4.84813681109536e-6;

class CDatumShift {
public:
    CDatumShift();
    CDatumShift(const CDatumShift&) = delete;
    CDatumShift& operator=(const CDatumShift&) = delete;
    virtual ~CDatumShift();

    // Set-up steps of the factory; the base does nothing and returns 0.
    virtual int InitFromSetup(const GeodeticSetup* setup);
    virtual int AcceptDatumCode(int code);
    virtual int Prepare();
    virtual void SetContext(void* context);

    // Through a projected grid; only shifts defined on grid coordinates
    // implement them.
    virtual void GridToGeographic(const CProjectedPoint& projected, CGeographicPoint& geographic);
    virtual void GeographicToGrid(const CGeographicPoint& geographic, CProjectedPoint& projected);

    // The out record gets the other side's coordinates and ellipsoid and the
    // input's name. The base composes the ellipsoid conversions with
    // CartesianToCartesian (called virtually), removing an ellipsoid's datum
    // grid correction from a geographic input and applying the other
    // ellipsoid's to a geographic result. `in` and `out` may be one record.
    virtual void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out);
    virtual void GeographicToCartesian(const CGeographicPoint& in, CCartesianPoint& out);
    virtual void CartesianToGeographic(const CCartesianPoint& in, CGeographicPoint& out);
    virtual void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out);

    // A translation vector in the backward system; `out` gets the `to` ellipsoid.
    virtual void InverseTranslation(const CCartesianPoint& vector, CCartesianPoint& out);
    // Computes the backward parameters; returns `originMode`.
    virtual int ComputeInverse();
    // 1 when the scale is exactly 1 and all translations and rotations exactly 0.
    virtual int IsIdentity();

    void SetEllipsoids(const CEllipsoid* from, const CEllipsoid* to);
    // The factory sets 1 when a side's datum carries its own correction grid.
    void SetDomain(int value) { domain = value; }
    // The project's 88-byte datum-shift parameter record: frame flag, rotation
    // unit, convention (0, 1 or 2 taken), translations, rotations and the scale
    // difference in ppm; the rotation origin is cleared.
    void SetParameters(const std::uint8_t* record);
    // Rotations in the given unit (0 arc-seconds, 1 micro-radians); the form
    // without a unit takes radians. Out-of-range codes keep the stored ones.
    void SetRotation(int convention, int frameRotation, int rotationUnit, double rx, double ry, double rz);
    void SetRotation(int frameRotation, int rotationUnit, double rx, double ry, double rz);
    void SetRotation(int frameRotation, double rx, double ry, double rz);
    void SetTranslation(double dx, double dy, double dz);
    // A factor of 0 (a ppm of -1e6) keeps the scale in force.
    void SetScaleFactor(double s);
    void SetScalePpm(double ppm);
    // Mode 0 rotates about the geocentre, 1 about (x0, y0, z0); other modes
    // keep the stored one.
    void SetOrigin(int originMode, double x0, double y0, double z0);
    // The project's 40-byte rotation-origin record.
    void SetOriginFromRecord(const std::uint8_t* record);

    // The sides, the translations, the rotations in arc-seconds as entered and
    // the scale difference in ppm, in the stream's own number formatting.
    void WriteReport(std::ostream& out) const;

    const CEllipsoid* From() const { return from; }
    const CEllipsoid* To() const { return to; }
    int Mode() const { return mode; }
    int Domain() const { return domain; }
    int Convention() const { return convention; }
    int FrameRotation() const { return frameRotation; }
    int RotationUnit() const { return rotationUnit; }
    int OriginMode() const { return originMode; }
    double Scale() const { return scale; }
    double InverseScale() const { return inverseScale; }
    bool InverseReady() const { return inverseReady != 0; }
    const double* Rotation() const { return rotation; }
    const double* Translation() const { return translation; }
    const double* BackwardTranslation() const { return inverseTranslation; }
    const double (&Matrix() const)[3][3] { return matrix; }
    const double (&InverseMatrix() const)[3][3] { return inverseMatrix; }

protected:
    // Which side a point is on: 1 `from`, -1 `to`, 0 neither.
    int SideOf(const CEllipsoid* ellipsoid) const;
    const CEllipsoid* OtherSide(int side) const { return side > 0 ? to : from; }
    void SetMode(int value) { mode = value; }

    const CEllipsoid* from = nullptr;
    const CEllipsoid* to = nullptr;
    std::int32_t mode = 0;
    std::int32_t domain = 0;

private:
    void ApplyRotation(double k, double rx, double ry, double rz);
    void BuildMatrices();
    void ResetBackward();

    std::int32_t convention = 0;
    std::int32_t rotationUnit = 0;
    std::int32_t frameRotation = 0;
    std::int32_t originMode = 0;
    double matrix[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    double inverseMatrix[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    double scale = 1.0;
    double rotation[3] = {0.0, 0.0, 0.0};
    double translation[3] = {0.0, 0.0, 0.0};
    double origin[3] = {0.0, 0.0, 0.0};
    std::int32_t inverseReady = 0;
    double inverseScale = 1.0;
    double inverseTranslation[3] = {0.0, 0.0, 0.0};
    double inverseOrigin[3] = {0.0, 0.0, 0.0};
};
