#pragma once
// Another process holding a settings store, as a second program using the
// same file would: a forked child that opens it with SQLite and runs `sql`
// (a write transaction by default: readers of a write-ahead-log store pass,
// writers wait) until Release(). Plain POSIX, so that benchmarks use it too.

#include <sqlite3.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace OrvTest {

class StoreHolder {
public:
    static constexpr const char* kWriteTransaction = "BEGIN IMMEDIATE; UPDATE vals SET key = key;";

    explicit StoreHolder(const std::string& path, const char* sql = kWriteTransaction) {
        void* p = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        state_ = new (p) std::atomic<int>(kStarting);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            alarm(300);  // never outlives a test that lost it
            sqlite3* db = nullptr;
            int rc = kFailed;
            if (sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
                rc = kHeld;
            state_->store(rc);
            while (rc == kHeld && state_->load() != kRelease) ::usleep(1000);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && state_->load() == kStarting && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StoreHolder() {
        Release();
        if (state_) munmap(state_, sizeof(std::atomic<int>));
    }
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

    // The transaction is open (false when the child could not take it).
    bool Held() const { return state_ && state_->load() == kHeld; }
    // Ends the transaction (rolled back) and the holder.
    void Release() {
        if (pid_ <= 0) return;
        state_->store(kRelease);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pid_ = -1;
    }

private:
    enum : int { kStarting = 0, kHeld = 1, kFailed = 2, kRelease = 3 };
    std::atomic<int>* state_ = nullptr;
    pid_t pid_ = -1;
};

// A store file (or its log) made immutable with chattr, so that it opens but
// refuses every change; mutable again when this goes. Made if it is missing.
class ImmutableFile {
public:
    explicit ImmutableFile(std::string file) : file_(std::move(file)) {
        if (std::FILE* f = std::fopen(file_.c_str(), "ab")) std::fclose(f);
        made_ = std::system(("chattr +i '" + file_ + "'").c_str()) == 0;
    }
    ~ImmutableFile() {
        if (made_) [[maybe_unused]] const int rc = std::system(("chattr -i '" + file_ + "'").c_str());
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Made() const { return made_; }

private:
    std::string file_;
    bool made_ = false;
};

}  // namespace OrvTest
