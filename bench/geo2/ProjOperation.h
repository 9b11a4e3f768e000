#pragma once
// A PROJ operation with its own context, for the benchmarks that run PROJ
// beside the tree.

#include <proj.h>

namespace Orv::bench {

struct proj_op {
    PJ_CONTEXT* context = proj_context_create();
    PJ* op;
    explicit proj_op(const char* definition) : op(proj_create(context, definition)) {}
    proj_op(const proj_op&) = delete;
    proj_op& operator=(const proj_op&) = delete;
    ~proj_op() {
        proj_destroy(op);
        proj_context_destroy(context);
    }
};

}  // namespace Orv::bench
