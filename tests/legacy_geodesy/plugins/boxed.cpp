// A model with values only inside latitude 50..52, longitude 3..5.
extern "C" double BoxedHeight(double a, double b, double) {
    if (a < 50.0 || a > 52.0 || b < 3.0 || b > 5.0) return -999.0;
    return 7.0;
}
