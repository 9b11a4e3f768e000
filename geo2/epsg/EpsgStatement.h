#pragma once
// Statement helpers shared by the EPSG reader's sources.

#include <sqlite3.h>

#include "geo2/epsg/EpsgDatabase.h"

namespace Orv::geo2::epsg_detail {

// Codes are 64-bit throughout; a 32-bit read would fold large codes onto
// small ones.
inline epsg_code column_code(sqlite3_stmt* statement, int column) { return sqlite3_column_int64(statement, column); }

// Finalizes on every path out of a query.
struct statement_scope {
    sqlite3_stmt* statement;
    ~statement_scope() { sqlite3_finalize(statement); }
};

// Hands a cached statement back ready for its next use: reset (which ends
// its read) and its bindings cleared, on every path out of a query.
struct cached_statement_use {
    sqlite3_stmt* statement;
    ~cached_statement_use() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

}  // namespace Orv::geo2::epsg_detail
