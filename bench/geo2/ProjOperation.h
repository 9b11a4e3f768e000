#pragma once
// One PROJ operation from a PROJ string in a context of its own, for the
// benchmarks that run PROJ beside our transforms.

#include <proj.h>

#include <filesystem>
#include <string>

namespace OrvBench {

// The path of a file of PROJ's data folders, or empty when none holds it.
inline std::string proj_file(const char* name) {
    for (const char* folder : {"/usr/share/proj", "/usr/local/share/proj"}) {
        const auto path = std::filesystem::path(folder) / name;
        if (std::filesystem::is_regular_file(path)) return path.string();
    }
    return {};
}

struct proj_op {
    PJ_CONTEXT* context = proj_context_create();
    PJ* op;
    explicit proj_op(const char* definition) : op(proj_create(context, definition)) {}
    ~proj_op() {
        proj_destroy(op);
        proj_context_destroy(context);
    }
    proj_op(const proj_op&) = delete;
    proj_op& operator=(const proj_op&) = delete;
};

}  // namespace OrvBench
