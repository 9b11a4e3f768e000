// A plane in both coordinates; the third argument shows in the result, so a
// caller that passes anything but 0 is seen.
extern "C" double PlaneHeight(double a, double b, double c) { return 10.0 + 2.0 * a + 3.0 * b + 1000.0 * c; }
