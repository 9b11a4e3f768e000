#pragma once
// projinfo's answers kept under the build folder (ORV_BUILD_DIR), keyed by
// the exact request: PROJ's release line, the arguments and the text of the
// input file when the arguments name one. The test processes of one suite
// ask the same requests: the processes that start together share the
// missing ones out between them, and later ones read the answers. Without
// ORV_BUILD_DIR nothing is kept.
//
// The missing answers come from tests/support's orv_projinfo_batch, which
// answers a whole list of requests in one process of PROJ's library as
// projinfo would (starting projinfo costs about a tenth of a second per
// request, and the suites ask thousands); without it (a program run outside
// the build tree), from projinfo itself, one run per request.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace OrvTest {

// What a command writes on its standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string text;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    ::pclose(pipe);
    return text;
}

inline void TrimLineBreaks(std::string& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

struct ProjinfoRequest {
    // Everything after "projinfo"; "@input" stands for the input file.
    std::string arguments;
    // The input file's text, when the arguments name it.
    std::string input;
};

// What projinfo wrote on its standard output and its standard error.
struct ProjinfoAnswer {
    std::string out;
    std::string err;
};

namespace projinfo_cache_detail {

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// FNV-1a: the same name for the same request in every process.
inline std::string KeyOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return name;
}

// "Rel. 9.1.1, December 1st, 2022": answers of another release are not reused.
inline const std::string& ProjRelease() {
    static const std::string release = [] {
        std::string line = CommandOutput("proj 2>&1 </dev/null | head -n 1");
        TrimLineBreaks(line);
        return line;
    }();
    return release;
}

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The claim names a process that no longer runs (or names none).
inline bool ClaimantGone(const std::filesystem::path& claim) {
    const std::string text = ReadWhole(claim);
    if (text.empty()) return !std::filesystem::exists(claim);
    const long pid = std::strtol(text.c_str(), nullptr, 10);
    return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// Takes the request of the key for this process: true when no other
// living process holds it. A claim left by a process that ended (a test
// stopped at its time limit) is taken over.
inline bool Claim(const std::filesystem::path& claim) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const std::string pid = std::to_string(::getpid());
            const bool written = ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
            ::close(fd);
            return written;
        }
        if (!ClaimantGone(claim)) return false;
        std::error_code ec;
        std::filesystem::remove(claim, ec);
    }
    return false;
}

// The batch tool of this build tree; empty when there is none.
inline std::string BatchTool() {
    const char* build = std::getenv("ORV_BUILD_DIR");
    if (build == nullptr || *build == '\0') return {};
    const std::string tool = std::string(build) + "/tests/support/orv_projinfo_batch";
    return ::access(tool.c_str(), X_OK) == 0 ? tool : std::string();
}

}  // namespace projinfo_cache_detail

// What projinfo wrote for each request, in order; empty where it wrote
// nothing.
inline std::vector<ProjinfoAnswer> ProjinfoAnswers(const std::vector<ProjinfoRequest>& requests) {
    namespace fs = std::filesystem;
    namespace detail = projinfo_cache_detail;
    std::error_code ec;
    const char* build = std::getenv("ORV_BUILD_DIR");
    const bool kept = build != nullptr && *build != '\0';
    fs::path folder;
    if (kept) {
        folder = fs::path(build) / "projinfo-cache";
        fs::create_directories(folder, ec);
    } else {
        char name[] = "/tmp/orv_projinfo_XXXXXX";
        if (::mkdtemp(name) == nullptr) return std::vector<ProjinfoAnswer>(requests.size());
        folder = name;
    }

    std::vector<std::string> keys;
    keys.reserve(requests.size());
    for (const ProjinfoRequest& r : requests)
        keys.push_back(detail::KeyOf(detail::ProjRelease() + '\n' + r.arguments + '\n' + r.input));

    // Every process runs the missing requests it claims: dealt out to four
    // runs of the batch tool at once, or four projinfo at a time, each by a
    // small script.
    // Either way an answer takes its final name once whole; then the process
    // waits for the answers other processes claimed.
    const std::string tool = detail::BatchTool();
    const std::string pid = std::to_string(::getpid());
    const auto run = [&](const std::vector<std::size_t>& mine) {
        std::string list;
        std::string dealt[4];
        std::size_t dealt_count = 0;
        for (const std::size_t k : mine) {
            std::string arguments = requests[k].arguments;
            const std::size_t at = arguments.find("@input");
            fs::path input;
            if (at != std::string::npos) {
                input = folder / (keys[k] + "." + pid + ".in");
                std::ofstream(input, std::ios::binary) << requests[k].input;
            }
            const fs::path out = folder / (keys[k] + ".out"), err = folder / (keys[k] + ".err");
            if (!tool.empty()) {
                // One request a line, its fields split by tabs.
                for (char& c : arguments)
                    if (c == '\t' || c == '\n') c = ' ';
                dealt[dealt_count++ % 4] +=
                    out.string() + '\t' + err.string() + '\t' + input.string() + '\t' + arguments + '\n';
                continue;
            }
            if (at != std::string::npos) arguments.replace(at, 6, "@" + detail::ShellQuoted(input.string()));
            const std::string part = detail::ShellQuoted((folder / (keys[k] + "." + pid + ".part")).string());
            std::ofstream(folder / (keys[k] + "." + pid + ".sh"))
                << "projinfo " << arguments << " > " << part << " 2>" << detail::ShellQuoted(err.string())
                << "; mv " << part << " " << detail::ShellQuoted(out.string()) << "\n";
            list += keys[k] + "." + pid + "\n";
        }
        if (!tool.empty()) {
            std::string command;
            for (int part = 0; part < 4; ++part) {
                if (dealt[part].empty()) continue;
                const fs::path names = folder / (pid + ".list" + std::to_string(part));
                std::ofstream(names) << dealt[part];
                command += detail::ShellQuoted(tool) + " < " + detail::ShellQuoted(names.string()) + " & ";
            }
            if (command.empty()) return;
            CommandOutput(command + "wait");
            for (int part = 0; part < 4; ++part) fs::remove(folder / (pid + ".list" + std::to_string(part)), ec);
        } else {
            if (list.empty()) return;
            const fs::path names = folder / (pid + ".list");
            std::ofstream(names) << list;
            CommandOutput("cd " + detail::ShellQuoted(folder.string()) + " && xargs -P 4 -I{} sh {}.sh < " +
                          detail::ShellQuoted(names.string()));
            fs::remove(names, ec);
        }
        for (const std::size_t k : mine) {
            fs::remove(folder / (keys[k] + "." + pid + ".sh"), ec);
            fs::remove(folder / (keys[k] + "." + pid + ".in"), ec);
            fs::remove(folder / (keys[k] + ".claim"), ec);
        }
    };
    const auto answer = [&](std::size_t k) { return folder / (keys[k] + ".out"); };

    // Claimed a few at a time, so that processes starting later share them
    // (more at a time for the batch tool, which starts once per claim).
    const std::size_t claimed_at_once = tool.empty() ? 16 : 64;
    std::vector<std::size_t> theirs;
    std::set<std::string> asked;
    for (std::size_t k = 0; k < requests.size();) {
        std::vector<std::size_t> mine;
        for (; k < requests.size() && mine.size() < claimed_at_once; ++k) {
            if (fs::exists(answer(k), ec) || !asked.insert(keys[k]).second) continue;
            (detail::Claim(folder / (keys[k] + ".claim")) ? mine : theirs).push_back(k);
        }
        run(mine);
    }
    // A request whose claimant ended without its answer is run here, and so
    // is one still unanswered after ten minutes (a claim whose process
    // number came to another process).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    std::vector<std::size_t> orphans;
    for (const std::size_t k : theirs) {
        const fs::path claim = folder / (keys[k] + ".claim");
        while (!fs::exists(answer(k), ec) && !detail::ClaimantGone(claim) &&
               std::chrono::steady_clock::now() < deadline)
            ::usleep(20000);
        if (fs::exists(answer(k), ec)) continue;
        if (!detail::Claim(claim)) fs::remove(claim, ec);
        orphans.push_back(k);
    }
    run(orphans);

    std::vector<ProjinfoAnswer> answers;
    answers.reserve(requests.size());
    for (std::size_t k = 0; k < requests.size(); ++k)
        answers.push_back({detail::ReadWhole(answer(k)), detail::ReadWhole(folder / (keys[k] + ".err"))});
    if (!kept) fs::remove_all(folder, ec);
    return answers;
}

// What projinfo wrote on its standard output for each request, in order;
// empty where it wrote nothing.
inline std::vector<std::string> ProjinfoOutputs(const std::vector<ProjinfoRequest>& requests) {
    std::vector<std::string> outputs;
    for (ProjinfoAnswer& a : ProjinfoAnswers(requests)) outputs.push_back(std::move(a.out));
    return outputs;
}

}  // namespace OrvTest
