# Hotine Oblique Mercator forward by the EPSG guidance-note formulas at 40
# digits: the oracle where a double's asin of a value that should be 1 goes
# astray (alpha = 90 degrees).
# First line: a, inverse flattening, latitude and longitude of the centre,
# azimuth, rectified skew (degrees), scale, FE, FN, variant (A or B). Then per
# line "lat lon" (degrees); prints easting and northing.
import sys
from mpmath import mp, mpf, sin, cos, tan, asin, atan2, sqrt, log, pi, sign

mp.dps = 40
lines = sys.stdin.read().split("\n")
head = lines[0].split()
a, rf, latc, lonc, alpha, gamma, k0, fe, fn = (mpf(v) for v in head[:9])
variant_b = head[9] == "B"
deg = pi / 180
e2 = (2 - 1 / rf) / rf
e = sqrt(e2)
phic, lamc, alphac, gammac = latc * deg, lonc * deg, alpha * deg, gamma * deg


def t_of(phi):
    return tan(pi / 4 - phi / 2) / ((1 - e * sin(phi)) / (1 + e * sin(phi))) ** (e / 2)


B = sqrt(1 + e2 * cos(phic) ** 4 / (1 - e2))
A = a * B * k0 * sqrt(1 - e2) / (1 - e2 * sin(phic) ** 2)
D = B * sqrt(1 - e2) / (cos(phic) * sqrt(1 - e2 * sin(phic) ** 2))
F = D + sign(phic) * sqrt(max(D * D, 1) - 1)
H = F * t_of(phic) ** B
G = (F - 1 / F) / 2


def asin1(x):
    # At 40 digits an argument that is 1 in exact arithmetic misses it by
    # 1e-40 at most: the asin is then 1e-20 rad from the true one.
    return asin(max(-1, min(1, x)))


gamma0 = asin1(sin(alphac) / D)
lam0 = lamc - asin1(G * tan(gamma0)) / B
uc = 0
if variant_b:
    if alpha == 90:
        uc = A * (lamc - lam0)
    else:
        uc = (A / B) * atan2(sqrt(D * D - 1), cos(alphac)) * sign(phic)

for line in lines[1:]:
    words = line.split()
    if not words:
        continue
    phi, lam = mpf(words[0]) * deg, mpf(words[1]) * deg
    Q = H / t_of(phi) ** B
    S = (Q - 1 / Q) / 2
    T = (Q + 1 / Q) / 2
    V = sin(B * (lam - lam0))
    U = (-V * cos(gamma0) + S * sin(gamma0)) / T
    v = A * log((1 - U) / (1 + U)) / (2 * B)
    u = A * atan2(S * cos(gamma0) + V * sin(gamma0), cos(B * (lam - lam0))) / B
    if variant_b:
        u -= abs(uc) * sign(phic)
    E = v * cos(gammac) + u * sin(gammac) + fe
    N = u * cos(gammac) - v * sin(gammac) + fn
    print(mp.nstr(E, 20), mp.nstr(N, 20))
