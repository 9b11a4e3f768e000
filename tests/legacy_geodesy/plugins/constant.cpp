// A model of one value everywhere.
extern "C" double ConstantHeight(double, double, double) { return 12.25; }
