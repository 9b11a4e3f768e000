// A model that names its area through an area entry.
extern "C" void ModelArea(double* min1, double* max1, double* step1, double* min2, double* max2, double* step2) {
    *min1 = 50.0;
    *max1 = 52.0;
    *step1 = 0.25;
    *min2 = 3.0;
    *max2 = 5.5;
    *step2 = 0.5;
}
extern "C" double AreaHeight(double, double, double) { return 1.5; }
