#include "legacy_geodesy/GridInterpolation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool BadCell(double s1, double s2) { return !(s1 > 0.0) || !(s2 > 0.0); }

// Coefficients of the cubic a0 + a1 t + a2 t^2 + a3 t^3 (rows) from its
// value at 0 and 1 and its slope at 0 and 1 (columns).
constexpr std::int32_t kHermite[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};

// Input index of the corner (t, v): counter-clockwise from (0, 0).
constexpr int CornerIndex(int t, int v) { return v == 0 ? t : 3 - t; }

// The bicubic Hermite matrix: c[4i + j] = sum of W[4i + j][k] x[k], with x
// the four values, t-slopes, v-slopes and cross slopes at the corners. It is
// the tensor product of the cubic Hermite rows; quantity k of the t-factor
// and l of the v-factor pick value (0, 1) or slope (2, 3) at end 0 or 1.
constexpr std::array<std::int32_t, 256> MakeBicubicMatrix() {
    std::array<std::int32_t, 256> w{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) {
                    const int corner = CornerIndex(k % 2, l % 2);
                    const int group = (k >= 2 ? 1 : 0) + (l >= 2 ? 2 : 0);
                    w[static_cast<std::size_t>(16 * (4 * i + j) + 4 * group + corner)] += kHermite[i][k] * kHermite[j][l];
                }
    return w;
}

constexpr std::array<std::int32_t, 256> kBicubicMatrix = MakeBicubicMatrix();

// Catmull-Rom weights of the samples at -1, 0, 1, 2 for the fraction s.
void ConvolutionWeights(double s, double* k) {
    const double s2 = s * s;
    const double s3 = s2 * s;
    k[0] = s2 - s / 2.0 - s3 / 2.0;
    k[1] = 1.0 - 2.5 * s2 + 1.5 * s3;
    k[2] = 2.0 * s2 + s / 2.0 - 1.5 * s3;
    k[3] = s3 / 2.0 - s2 / 2.0;
}

}  // namespace

double GridInterpolateBilinear(double z00, double z10, double z01, double z11, double d1, double s1, double d2,
                               double s2) {
    if (BadCell(s1, s2)) return kGridNoValue;
    const double u = d1 / s1;
    const double w = d2 / s2;
    return z00 + (z10 - z00) * u + (z01 - z00) * w + (z00 - z10 - z01 + z11) * u * w;
}

double GridInterpolateTriangle(double z0, double z1, double z2, double d1, double s1, double d2, double s2) {
    if (BadCell(s1, s2)) return kGridNoValue;
    const double u = d1 / s1;
    const double w = d2 / s2;
    const double sum = u + w;
    if (sum > 1.5) return kGridNoValue;
    if (sum < 1.0) return (1.0 - u - w) * z0 + u * z1 + w * z2;
    const double tau = ((s1 - d1) * s1 + d2 * s2) / (s1 * s1 + s2 * s2);
    return (1.0 - tau) * z1 + tau * z2;
}

double GridInterpolateEdge(double z0, double z1, double d1, double s1, double d2, double s2) {
    if (BadCell(s1, s2)) return kGridNoValue;
    const double u = d1 / s1;
    if (d2 / s2 > 0.5) return kGridNoValue;
    return (1.0 - u) * z0 + u * z1;
}

double GridNearestValue(double z, double d1, double s1, double d2, double s2) {
    if (BadCell(s1, s2)) return kGridNoValue;
    if (d1 / s1 + d2 / s2 > 0.5) return kGridNoValue;
    return z;
}

double GridInterpolateDiagonal(double z0, double z1, double d1, double s1, double d2, double s2) {
    if (BadCell(s1, s2)) return kGridNoValue;
    const double u = d1 / s1;
    const double w = d2 / s2;
    if (u - w > 0.5 || w - u > 0.5) return kGridNoValue;
    const double tau = (d1 * s1 + d2 * s2) / (s1 * s1 + s2 * s2);
    return (1.0 - tau) * z0 + tau * z1;
}

void SplineSecondDerivatives4(const double* y, double* m) {
    m[0] = 0.0;
    m[1] = (8.0 * y[0] - 18.0 * y[1] + 12.0 * y[2] - 2.0 * y[3]) * 0.2;
    m[2] = (8.0 * y[3] - 18.0 * y[2] + 12.0 * y[1] - 2.0 * y[0]) * 0.2;
    m[3] = 0.0;
}

void SplineSecondDerivatives(std::size_t n, const double* y, double* m) {
    if (n < 2) return;
    if (n == 4) {
        SplineSecondDerivatives4(y, m);
        return;
    }
    // Tridiagonal system m[i-1] + 4 m[i] + m[i+1] = 6 (second difference),
    // natural ends: one forward sweep, then back substitution.
    std::vector<double> work(n, 0.0);
    m[0] = 0.0;
    m[n - 1] = 0.0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double beta = -1.0 / (work[i - 1] + 4.0);
        work[i] = beta;
        m[i] = (m[i - 1] - 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1])) * beta;
    }
    for (std::size_t i = n - 1; i-- > 0;) m[i] = work[i] * m[i + 1] + m[i];
}

double SplineEvaluate(std::size_t n, double x, const double* y, const double* m) {
    if (n < 2) return n == 1 ? y[0] : kGridNoValue;
    const double last = static_cast<double>(n - 1);
    // Not above 0 also takes NaN, which the line passes on.
    if (!(x > 0.0)) return (y[1] - y[0] - m[1] / 6.0) * x + y[0];
    if (x >= last) return y[n - 1] - (y[n - 2] - y[n - 1] - m[n - 2] / 6.0) * (x - last);
    const std::size_t i = static_cast<std::size_t>(std::floor(x));
    const double t = x - static_cast<double>(i);
    return (((m[i + 1] - m[i]) / 6.0 * t + m[i] / 2.0) * t + (y[i + 1] - y[i] - m[i] / 3.0 - m[i + 1] / 6.0)) * t +
           y[i];
}

double SplineEvaluate4(double x, const double* y, const double* m) { return SplineEvaluate(4, x, y, m); }

void BicubicCoefficients(double /*spacing1*/, double /*spacing2*/, const double* g, double* c) {
    // The slopes are per cell: a difference over two cells halved (the
    // spacings would multiply and divide out again).
    const auto at = [g](int row, int column) { return g[4 * row + column]; };
    constexpr int kRow[4] = {1, 1, 2, 2};
    constexpr int kColumn[4] = {1, 2, 2, 1};
    double x[16];
    for (int k = 0; k < 4; ++k) {
        const int r = kRow[k];
        const int col = kColumn[k];
        x[k] = at(r, col);
        x[4 + k] = (at(r, col + 1) - at(r, col - 1)) / 2.0;
        x[8 + k] = (at(r + 1, col) - at(r - 1, col)) / 2.0;
        x[12 + k] = (at(r + 1, col + 1) - at(r - 1, col + 1) - at(r + 1, col - 1) + at(r - 1, col - 1)) / 4.0;
    }
    for (std::size_t row = 0; row < 16; ++row) {
        double sum = 0.0;
        for (std::size_t k = 0; k < 16; ++k) sum += static_cast<double>(kBicubicMatrix[16 * row + k]) * x[k];
        c[row] = sum;
    }
}

double BicubicEvaluate(double t, double v, const double* c) {
    double result = 0.0;
    double ti = 1.0;
    for (int i = 0; i < 4; ++i) {
        double vj = 1.0;
        for (int j = 0; j < 4; ++j) {
            result += c[4 * i + j] * ti * vj;
            vj *= v;
        }
        ti *= t;
    }
    return result;
}

double CubicConvolution4x4(double t, double v, const double* p) {
    double kt[4];
    double kv[4];
    ConvolutionWeights(t, kt);
    ConvolutionWeights(v, kv);
    double result = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result += p[4 * r + c] * kt[c] * kv[3 - r];
    return result;
}

double PlaneValue(double x, double y, double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                  double y3, double z3) {
    const double d = (y2 - y3) * x1 + (y3 - y1) * x2 + (y1 - y2) * x3;
    if (d == 0.0) return 0.0;
    const double a = (z3 - z1) * y2 + (z2 - z3) * y1 + (z1 - z2) * y3;
    const double c = (x2 - x3) * z1 + (x3 - x1) * z2 + (x1 - x2) * z3;
    return z1 + (a * (x1 - x) + c * (y1 - y)) / d;
}
