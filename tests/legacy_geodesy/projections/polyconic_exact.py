# The American Polyconic in closed form with the exact meridian arc, at 40
# digits: the oracle of the legacy class near the equator, where PROJ's
# forward loses the northing in 1 - cos E.
# First line: a, inverse flattening, latitude of origin (degrees). Then per
# line "f lat dlon" (degrees; prints easting and northing from the false
# origin) or "i x y" (metres from the false origin; prints lat and dlon).
import sys
from mpmath import mp, mpf, sin, tan, sqrt, quad, findroot, pi

mp.dps = 40
lines = sys.stdin.read().split("\n")
a, rf, lat0 = (mpf(v) for v in lines[0].split())
e2 = (2 - 1 / rf) / rf
deg = pi / 180


def arc(phi):
    return quad(lambda t: a * (1 - e2) / (1 - e2 * sin(t) ** 2) ** mpf(1.5), [0, phi])


m0 = arc(lat0 * deg)


def forward(phi, dl):
    if phi == 0:
        return a * dl, -m0
    nu_cot = a / sqrt(1 - e2 * sin(phi) ** 2) / tan(phi)
    e = dl * sin(phi)
    return nu_cot * sin(e), arc(phi) - m0 + nu_cot * 2 * sin(e / 2) ** 2


for line in lines[1:]:
    words = line.split()
    if not words:
        continue
    u, v = mpf(words[1]), mpf(words[2])
    if words[0] == "f":
        x, y = forward(u * deg, v * deg)
        print(mp.nstr(x, 20), mp.nstr(y, 20))
    else:
        start = ((v + m0) / a, u / a)
        phi, dl = findroot(lambda p, l: [forward(p, l)[0] - u, forward(p, l)[1] - v], start)
        print(mp.nstr(phi / deg, 20), mp.nstr(dl / deg, 20))
