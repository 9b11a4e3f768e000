// The kgf drawing reader on arbitrary bytes: as a file (a tagged data
// container or a bare chunk stream, read through memory), as a stream of
// its own and as one primitive. Only a tree or one of the reader's errors
// may come out; a tree has unique ids and mesh indices within its vertices.
// Allocations stay within the input (libFuzzer's malloc limit, and the
// reader allocates no more than a chunk that the input holds).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "cad/kgf/DrawingReader.h"
#include "cad/model/Visitors.h"
#include "foundation/bytes/CheckedBuffer.h"
#include "fuzz/geo2/FuzzInput.h"

namespace {

constexpr const char* kTarget = "fuzz_cad_kgf_drawing";

const OrvFuzz::scratch_file& drawing_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_kgf_");
    return file;
}

// Ids unique after the reader fixed them; every triangle within its mesh.
class tree_check : public Orv::cad::function_visitor {
public:
    using Orv::cad::function_visitor::visit;
    void apply(const Orv::cad::primitive& p) override {
        OrvFuzz::check(ids.insert(p.id).second, kTarget, "duplicate id");
    }
    void visit(const Orv::cad::triangle_mesh& m) override {
        apply(m);
        for (const auto& t : m.triangles) {
            for (const std::uint32_t i : t) OrvFuzz::check(i < m.vertices.size(), kTarget, "triangle index");
        }
    }
    std::unordered_set<std::uint32_t> ids;
};

void check_tree(const Orv::cad::group& g) {
    tree_check check;
    g.accept(check);
}

bool known_error(const std::exception& e) {
    if (dynamic_cast<const Orv::kgf::read_error*>(&e) || dynamic_cast<const Orv::end_of_buffer_read_error*>(&e)) {
        return true;
    }
    const std::string what = e.what();
    return what == "kgf::read_line: missing vertex attributes" || what == "spline degree must be positive" ||
           what == "spline does not have enough control points for the given polynomial degree";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t pick = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (pick == 0) {
            Orv::cad::group g;
            Orv::kgf::read_group_file(drawing_file().write(data + 1, size - 1), g);
            check_tree(g);
        } else if (pick == 1) {
            std::istringstream in(bytes);
            const Orv::cad::group g(in, 0, 0);
            check_tree(g);
        } else {
            std::istringstream in(bytes);
            (void)Orv::kgf::read_primitive(in);
        }
    } catch (const std::exception& e) {
        if (!known_error(e)) {
            std::fprintf(stderr, "%s: unexpected error: %s\n", kTarget, e.what());
            std::abort();
        }
    }
    return 0;
}
