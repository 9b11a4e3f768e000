// The kgf drawing reader over a synthetic drawing of about 50 MB (below the
// memory limit: read whole, parsed from memory) and one of about 200 MB
// (parsed from the file). Each is one grup of layers, each layer a group of
// lines with a 3-D polyline of 100 points, a name and a colour, and a
// triangle mesh. No other reader of the format exists to compare with.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "cad/kgf/DrawingReader.h"

namespace {

std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string chunk(const char (&t)[5], const std::string& data, std::uint16_t flags = 0) {
    return u32(Orv::cad::make_tag(t)) + std::string(reinterpret_cast<const char*>(&flags), 2) +
           u32(std::uint32_t(data.size())) + data;
}

std::string layer(int index) {
    std::string points;
    for (int i = 0; i < 100; ++i) {
        const double p[3] = {index * 1000.0 + i, i * 0.5, -10.0 - i * 0.01};
        points.append(reinterpret_cast<const char*>(p), sizeof p);
    }
    std::string lines;
    for (int l = 0; l < 100; ++l) {
        lines += chunk("line", chunk("name", "line " + std::to_string(l)) + u32(Orv::cad::make_tag("Colr")) +
                                   u32(0xFF00FF00u) + chunk("gl3d", points), 1);
    }
    std::string triangles;
    for (std::uint32_t t = 0; t + 2 < 100; ++t) triangles += u32(t) + u32(t + 1) + u32(t + 2);
    lines += chunk("tmsh", chunk("vtcs", points) + chunk("trgs", triangles), 1);
    return chunk("grup", chunk("layr", "LAYER " + std::to_string(index)) + lines, 1);
}

// A drawing file of about `bytes` bytes.
class drawing_file {
public:
    explicit drawing_file(std::uint64_t bytes)
        : path_("/tmp/orv_bench_kgf_" + std::to_string(getpid()) + "_" + std::to_string(bytes) + ".kgf") {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        std::string layers;
        for (int i = 0; layers.size() + 10 < bytes - 8 - 300000; ++i) layers += layer(i);
        const std::string root = chunk("grup", layers, 1);
        out << std::string("\x81KGF\r\n\x1a\n", 8) << root;
        size_ = 8 + root.size();
    }
    ~drawing_file() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

private:
    std::string path_;
    std::uint64_t size_ = 0;
};

void read_drawing(benchmark::State& state, std::uint64_t bytes, Orv::kgf::group_file_source want) {
    const drawing_file file(bytes);
    for (auto _ : state) {
        Orv::kgf::group_file_source taken{};
        Orv::cad::group g;
        Orv::kgf::read_group_file(file.path(), g, &taken);
        if (taken != want) state.SkipWithError("the reader took the other path");
        benchmark::DoNotOptimize(g.children.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["MB"] = double(file.size()) / 1e6;
}

void BM_KgfDrawingFromMemory(benchmark::State& state) {
    read_drawing(state, 50000000, Orv::kgf::group_file_source::memory);
}
void BM_KgfDrawingFromFile(benchmark::State& state) {
    read_drawing(state, 200000000, Orv::kgf::group_file_source::file);
}

BENCHMARK(BM_KgfDrawingFromMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KgfDrawingFromFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
