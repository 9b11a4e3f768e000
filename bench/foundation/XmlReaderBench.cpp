// The pull reader beside plain Expat push parsing of the same document, the
// tree build, and the reader's peak memory on a streamed document.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>

#include "foundation/xml/XmlDom.h"
#include "foundation/xml/XmlReader.h"

namespace {

// Kept as an array and not a pointer, since BM_StreamedPeakMemory takes the length of one model
// from sizeof. One copy is 139 bytes and mixes attributes, nested elements, text, white space and
// a comment, so each handler of the Expat run is called.
const char kModel[] =
    "  <GEOID id=\"25\" epsg=\"5773\"><GeoidName>Model name</GeoidName>\n"
    "    <GeoidFile>grid.gri</GeoidFile><!-- note --><StDev>0.05</StDev></GEOID>\n";

// Holds the whole text in memory, for the runs that parse one document again and again. With 0
// models it is still well formed: a root element around a line break.
std::string document(std::size_t models) {
    std::string out = "<?xml version=\"1.0\"?>\n<GEOIDMODELS>\n";
    for (std::size_t i = 0; i < models; ++i) out += kModel;
    return out + "</GEOIDMODELS>\n";
}

// Generates the document on the fly, so that the input is never held whole.
class GeneratedDocument : public std::streambuf {
public:
    // The first piece is loaded in the body, when the other members already have their initial
    // values that next() reads.
    explicit GeneratedDocument(std::size_t models) : models_(models) { next(); }

protected:
    // The stream calls this when the current piece is used up. No piece is empty, so after next()
    // returns true there is a character at gptr().
    int_type underflow() override { return next() ? traits_type::to_int_type(*gptr()) : traits_type::eof(); }

private:
    // Steps through the document one piece a call: stage 0 gives the root's start tag, stage 1 one
    // model a call and then the end tag, stage 2 the end of input. Two models thus make four
    // pieces, and the fifth call returns false.
    bool next() {
        if (stage_ == 0) {
            piece_ = "<GEOIDMODELS>\n";
            stage_ = 1;
        } else if (stage_ == 1 && done_ < models_) {
            piece_ = kModel;
            ++done_;
        } else if (stage_ == 1) {
            piece_ = "</GEOIDMODELS>\n";
            stage_ = 2;
        } else {
            return false;
        }
        // The get area points into piece_, whose storage may move when it is assigned, so the
        // pointers are set again for every piece.
        setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
        return true;
    }
    std::size_t models_;
    std::size_t done_ = 0;
    int stage_ = 0;
    std::string piece_;
};

void BM_PullReader(benchmark::State& state) {
    const std::string xml = document(static_cast<std::size_t>(state.range(0)));
    // Summed over all iterations, as the rate counter divides the total by the measured time.
    std::int64_t nodes = 0;
    for (auto _ : state) {
        std::istringstream in(xml);
        Orv::xml::reader r(in);
        while (r.read()) {
            if (r.node_type() != Orv::xml::node_kind::none) ++nodes;
        }
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_PullReader)->Arg(1000);

// The four handlers share one counter, reached through the user data pointer. Expat may deliver
// one run of text in several calls, so this counts callbacks; bytes per second compares better
// with the pull reader.
void XMLCALL count_start(void* data, const XML_Char*, const XML_Char**) { ++*static_cast<std::int64_t*>(data); }
void XMLCALL count_end(void* data, const XML_Char*) { ++*static_cast<std::int64_t*>(data); }
void XMLCALL count_text(void* data, const XML_Char*, int) { ++*static_cast<std::int64_t*>(data); }
void XMLCALL count_comment(void* data, const XML_Char*) { ++*static_cast<std::int64_t*>(data); }

void BM_ExpatPush(benchmark::State& state) {
    const std::string xml = document(static_cast<std::size_t>(state.range(0)));
    std::int64_t nodes = 0;
    for (auto _ : state) {
        // A parser takes one document, so each iteration makes and frees its own, and that cost is
        // part of the figure.
        XML_Parser p = XML_ParserCreateNS(nullptr, '|');
        XML_SetUserData(p, &nodes);
        XML_SetElementHandler(p, count_start, count_end);
        XML_SetCharacterDataHandler(p, count_text);
        XML_SetCommentHandler(p, count_comment);
        // The same 1024-byte feeding as the reader.
        for (std::size_t at = 0; at < xml.size(); at += 1024) {
            const std::size_t n = std::min<std::size_t>(1024, xml.size() - at);
            // The last argument marks the final piece. For 2500 bytes the pieces are 1024, 1024
            // and 452, and only the third reaches the end (2048 + 452).
            XML_Parse(p, xml.data() + at, static_cast<int>(n), at + n == xml.size());
        }
        XML_ParserFree(p);
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_ExpatPush)->Arg(1000);

void BM_DomBuild(benchmark::State& state) {
    const std::string xml = document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(xml);
        Orv::xml::reader r(in);
        Orv::xml::dom d(r);
        // Reading the vertex count keeps the tree build from being optimized away. Destroying the
        // tree and the reader is timed too.
        benchmark::DoNotOptimize(boost::num_vertices(d.graph));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_DomBuild)->Arg(1000);

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a difference
// shows only growth beyond every earlier peak of the process.
long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The growth of the process's peak memory while a streamed document of the
// given number of models is read: it stays flat as the document grows.
void BM_StreamedPeakMemory(benchmark::State& state) {
    const auto models = static_cast<std::size_t>(state.range(0));
    long growth = 0;
    for (auto _ : state) {
        const long before = peak_rss_kb();
        // Declared in this order because the stream does not own its buffer: the source must
        // outlive the stream that reads from it.
        GeneratedDocument source(models);
        std::istream in(&source);
        Orv::xml::reader r(in);
        std::int64_t nodes = 0;
        while (r.read()) ++nodes;
        benchmark::DoNotOptimize(nodes);
        growth = std::max(growth, peak_rss_kb() - before);
    }
    state.counters["peak_growth_kB"] = static_cast<double>(growth);
    // Counts the models without the root tags; the 1 taken off is the terminating null. 10000
    // models give 1.39 MB, 500000 give 69.5 MB.
    state.counters["document_MB"] = static_cast<double>(models * (sizeof(kModel) - 1)) / 1e6;
}
// One iteration is enough, as a repeat would find the peak already raised. The smaller document
// runs first for the same reason.
BENCHMARK(BM_StreamedPeakMemory)->Arg(10000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
