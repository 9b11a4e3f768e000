// The EPSG reader's SQLite layer: result names, error texts, the
// connection and SQL scripts.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <locale>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

// Each code is looked up on its own, so gaps matter as much as names. 26, 27 and 28 are real
// SQLite codes, yet the expected name is UNKNOWN_ERROR. 266 is an extended I/O code, 10 + (1 <<
// 8), and it must not be reduced to its primary code 10, SQLITE_IOERR.
TEST(EpsgConnection, ResultNames) {
    const std::pair<int, const char*> cases[] = {
        {0, "SQLITE_OK"},          {1, "SQLITE_ERROR"},     {2, "SQLITE_INTERNAL"},  {3, "SQLITE_PERM"},
        {4, "SQLITE_ABORT"},       {5, "SQLITE_BUSY"},      {6, "SQLITE_LOCKED"},    {7, "SQLITE_NOMEM"},
        {8, "SQLITE_READONLY"},    {9, "SQLITE_INTERRUPT"}, {10, "SQLITE_IOERR"},    {11, "SQLITE_CORRUPT"},
        {12, "SQLITE_NOTFOUND"},   {13, "SQLITE_FULL"},     {14, "SQLITE_CANTOPEN"}, {15, "SQLITE_PROTOCOL"},
        {16, "SQLITE_EMPTY"},      {17, "SQLITE_SCHEMA"},   {18, "SQLITE_TOOBIG"},   {19, "SQLITE_CONSTRAINT"},
        {20, "SQLITE_MISMATCH"},   {21, "SQLITE_MISUSE"},   {22, "SQLITE_NOLFS"},    {23, "SQLITE_AUTH"},
        {24, "SQLITE_FORMAT"},     {25, "SQLITE_RANGE"},    {100, "SQLITE_ROW"},     {101, "SQLITE_DONE"},
        {1000, "FILE_ERROR"},      {26, "UNKNOWN_ERROR"},   {27, "UNKNOWN_ERROR"},   {28, "UNKNOWN_ERROR"},
        {266, "UNKNOWN_ERROR"},    {-1, "UNKNOWN_ERROR"},   {99, "UNKNOWN_ERROR"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(sqlite_result_name(code), name) << code;
}

// The text is the result name, the message and the context joined by " : ". A null message or an
// empty context drops out together with its separator, so no case ends in a dangling colon.
TEST(EpsgConnection, ErrorTexts) {
    epsg_database reader("");
    struct row {
        const char* message;
        const char* context;
        const char* expected;
    };
    const row cases[] = {
        {"M", "C", "SQLITE_ERROR : M : C"},
        {nullptr, "C", "SQLITE_ERROR : C"},
        {nullptr, "", "SQLITE_ERROR"},
        {"M", "", "SQLITE_ERROR : M"},
    };
    for (const row& r : cases) {
        // The message is SQLite's own allocation and released by the reader.
        char* message = r.message != nullptr ? sqlite3_mprintf("%s", r.message) : nullptr;
        reader.set_error(1, message, r.context);
        EXPECT_EQ(reader.last_error_text(), r.expected);
    }
}

TEST(EpsgConnection, OpenAndClose) {
    test::fixture_dataset dataset;
    epsg_database reader(dataset.path);
    ASSERT_TRUE(reader.is_open());
    // Kept to tell a reused connection from a new one, since open() returns true in both cases.
    sqlite3* first = reader.handle();
    EXPECT_TRUE(reader.open());
    EXPECT_EQ(reader.handle(), first) << "a second open keeps the connection";
    reader.close();
    EXPECT_FALSE(reader.is_open());
    EXPECT_TRUE(reader.open());
    EXPECT_TRUE(reader.is_open());

    epsg_database empty("");
    // Seeds a known error (5, SQLITE_BUSY), so that a failed open that recorded anything would
    // show as a changed text.
    empty.set_error(5, nullptr, "before");
    EXPECT_FALSE(empty.open());
    EXPECT_EQ(empty.last_error_text(), "SQLITE_BUSY : before") << "an empty path records nothing";

    // The folder exists but the file does not, so SQLITE_CANTOPEN also shows that open() does not
    // create a database.
    test::temp_folder folder;
    epsg_database missing(folder.file("missing.sqlite3"));
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.last_error_text(), "SQLITE_CANTOPEN");
    // SQLite usually hands out a handle even when opening fails, so null here means the reader did
    // not keep it.
    EXPECT_EQ(missing.handle(), nullptr);
}

TEST(EpsgConnection, TextHelpers) {
    EXPECT_EQ(format_g(0.5), "0.5");
    EXPECT_EQ(format_g(1e-20), "1e-20");
    // Six significant digits, as with printf's %g: 1234567 rounds to 1.23457e+06.
    EXPECT_EQ(format_g(1234567.0), "1.23457e+06");
    EXPECT_TRUE(text_contains("abc", ""));
    EXPECT_TRUE(text_contains("abc", "bc"));
    EXPECT_FALSE(text_contains("abc", "C"));
    // A run of any length becomes one character, also at the ends, and single characters stay:
    // "a__b___c" gives "a_b_c".
    const std::pair<const char*, const char*> runs[] = {
        {"a__b___c", "a_b_c"}, {"__", "_"}, {"", ""}, {"_a_", "_a_"}, {"abc", "abc"}};
    for (const auto& [in, out] : runs) {
        std::string text = in;
        collapse_char_runs(text, '_');
        EXPECT_EQ(text, out) << in;
    }
}

TEST(EpsgConnection, FormatIgnoresTheGlobalLocale) {
    // A locale whose decimal point is a comma, made here so that no system
    // locale has to be installed.
    struct comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it with its last user, so there is no delete here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new comma));
    const std::string text = format_g(2.5);
    // Restored before the check, so that a failing expectation does not leave the comma locale to
    // later tests.
    std::locale::global(previous);
    EXPECT_EQ(text, "2.5");
}

// Scripts run against a scratch database with one table t(x).
class EpsgScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(folder.file("db.sqlite3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Runs before the folder member is destroyed, so the database file is closed by the time its
    // folder goes.
    void TearDown() override { sqlite3_close(db); }

    std::string script(const std::string& text) {
        const std::string path = folder.file("script" + std::to_string(++scripts) + ".sql");
        // Binary mode keeps line ends and the byte order mark as given. The temporary stream
        // closes at the end of this statement, so the script is on disk before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT x FROM t ORDER BY rowid;", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) out.push_back(test_column(s));
        // An unfinalized statement would make sqlite3_close in TearDown fail with SQLITE_BUSY.
        sqlite3_finalize(s);
        return out;
    }
    static std::string test_column(sqlite3_stmt* s) { return column_string(s, 0); }

    test::temp_folder folder;
    sqlite3* db = nullptr;
    // Has no database of its own: scripts run on the db passed in, and the reader supplies the
    // error text.
    epsg_database reader{""};
    int scripts = 0;
};

TEST_F(EpsgScript, ByteOrderMarkKeepsTheStatementOnItsLine) {
    EXPECT_EQ(reader.apply_sql_script(db, script("\xEF\xBB\xBFINSERT INTO t VALUES ('first');\n"
                                                 "INSERT INTO t VALUES ('second');\n")),
              0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(reader.apply_sql_script(db, script("INSERT INTO t VALUES ('plain');")), 0);
    EXPECT_EQ(rows().back(), "plain");
}

TEST_F(EpsgScript, EmptyScriptSucceeds) {
    EXPECT_EQ(reader.apply_sql_script(db, script("")), 0);
    EXPECT_TRUE(rows().empty());
}

TEST_F(EpsgScript, FailingStatementCommitsNothing) {
    // The third statement fails, so this covers both the rows already inserted, a and b, and the
    // one after it, d.
    const int result = reader.apply_sql_script(
        db, script("INSERT INTO t VALUES ('a');\nINSERT INTO t VALUES ('b');\nINSERT INTO missing VALUES (1);\n"
                   "INSERT INTO t VALUES ('d');\n"));
    EXPECT_EQ(result, SQLITE_ERROR);
    EXPECT_TRUE(rows().empty()) << "the statements before the failing one are rolled back";
    EXPECT_EQ(reader.last_error_text(), "SQLITE_ERROR : no such table: missing");
    // The connection is usable afterwards, outside any transaction.
    EXPECT_NE(sqlite3_get_autocommit(db), 0);
    EXPECT_EQ(reader.apply_sql_script(db, script("INSERT INTO t VALUES ('e');")), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"e"}));
}

TEST_F(EpsgScript, ColombiaRegionRenamedEverywhere) {
    // The second value holds the phrase twice with nothing between, so replacing must go on
    // directly after a match.
    EXPECT_EQ(reader.apply_sql_script(db, script("INSERT INTO t VALUES ('Colombia - region');"
                                                 "INSERT INTO t VALUES ('x Colombia - regionColombia - region');")),
              0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Colombia region", "x Colombia regionColombia region"}));
}

TEST_F(EpsgScript, MissingFileLeavesTheDatabaseAlone) {
    // The return value is 1, the same number as SQLITE_ERROR; only the error text, FILE_ERROR,
    // tells an unreadable file from a failing statement.
    EXPECT_EQ(reader.apply_sql_script(db, folder.file("absent.sql")), 1);
    EXPECT_EQ(reader.last_error_text(), "FILE_ERROR");
    EXPECT_NE(sqlite3_get_autocommit(db), 0) << "no transaction was begun";
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace Orv::geo2
