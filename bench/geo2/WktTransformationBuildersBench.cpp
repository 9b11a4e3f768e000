// The Helmert and polynomial builders of the WKT reader on the nodes they
// meet in the dataset's descriptions: a TOWGS84 clause (read for every
// GEOGCS), a seven-parameter PARAM_MT, a time-dependent one and a general
// polynomial of degree 4 written as a 5 × 5 table, with the tree built
// once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const char* const helmert_text =
    "PARAM_MT[\"Position_Vector\",PARAMETER[\"dx\",446.448],PARAMETER[\"dy\",-125.157],PARAMETER[\"dz\",542.06],"
    "PARAMETER[\"ex\",0.15,UNIT[\"arc-second\",4.84813681109536e-06]],PARAMETER[\"ey\",0.247],"
    "PARAMETER[\"ez\",0.842],PARAMETER[\"ppm\",-20.489],AUTHORITY[\"EPSG\",\"9606\"]]";
const char* const time_dependent_text =
    "PARAM_MT[\"Time_Dependent_Position_Vector\",PARAMETER[\"dx\",0.0],PARAMETER[\"dy\",0.0],"
    "PARAMETER[\"dz\",0.0],PARAMETER[\"ex\",0.0],PARAMETER[\"ey\",0.0],PARAMETER[\"ez\",0.0],"
    "PARAMETER[\"ppm\",0.0],PARAMETER[\"rate_dx\",0.0001],PARAMETER[\"rate_dy\",0.0001],"
    "PARAMETER[\"rate_dz\",-0.0019],PARAMETER[\"rate_ex\",0.000081],PARAMETER[\"rate_ey\",0.00049],"
    "PARAMETER[\"rate_ez\",-0.000792],PARAMETER[\"rate_ppm\",0.00042],PARAMETER[\"t_0\",1989.0],"
    "PARAMETER[\"t_trans\",2020.5]]";

std::string polynomial_text() {
    std::string t = "PARAM_MT[\"polynomial_transformation\",PARAMETER[\"x_offset\",0],PARAMETER[\"y_offset\",55],"
                    "PARAMETER[\"factor\",1],PARAMETER[\"tgt_factor\",1],PARAMETER[\"dim\",5]";
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const std::string e = "_u" + std::to_string(i) + "v" + std::to_string(j);
            const std::string v = i + j <= 4 ? std::to_string(1e-7 * (i + 1) / (j + 1)) : "0";
            t += ",PARAMETER[\"A" + e + "\"," + v + "],PARAMETER[\"B" + e + "\"," + v + "]";
        }
    return t + "]";
}

void BM_ReadTowgs84(benchmark::State& state) {
    const const_wkt_object doc("TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]");
    for (auto _ : state) {
        wkt_reader reader;
        std::unique_ptr<transformation_matrix> out;
        benchmark::DoNotOptimize(reader.read_towgs84(doc, out));
    }
}
BENCHMARK(BM_ReadTowgs84);

void BM_ReadParameterizedTransformation(benchmark::State& state) {
    const const_wkt_object doc(helmert_text);
    for (auto _ : state) {
        wkt_reader reader;
        benchmark::DoNotOptimize(reader.read_parameterized_transformation(doc, "position_vector"));
    }
}
BENCHMARK(BM_ReadParameterizedTransformation);

void BM_ReadTimeDependentTransformation(benchmark::State& state) {
    const const_wkt_object doc(time_dependent_text);
    for (auto _ : state) {
        wkt_reader reader;
        std::unique_ptr<transformation_matrix_epoch> out;
        benchmark::DoNotOptimize(reader.read_time_dependent_transformation(doc, out, "position_vector"));
    }
}
BENCHMARK(BM_ReadTimeDependentTransformation);

// The 50 coefficients dominate: each is a parameter, then folded.
void BM_ReadPolynomialTransformation(benchmark::State& state) {
    const const_wkt_object doc(polynomial_text());
    for (auto _ : state) {
        wkt_reader reader;
        std::unique_ptr<transformation_polynomial> out;
        benchmark::DoNotOptimize(reader.read_polynomial_transformation(doc, out, authority()));
    }
}
BENCHMARK(BM_ReadPolynomialTransformation);

}  // namespace
