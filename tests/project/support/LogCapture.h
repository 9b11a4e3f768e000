/*
 * Collects what KLog signals into lines; the constructor swaps in its own level and flags and
 * connects a slot, and the destructor disconnects first, then puts both back.
 */
#pragma once
// The project's log lines (severity and text) while the object lives.

#include "foundation/logging/KLog.h"

#include <string>
#include <utility>
#include <vector>

class LogCapture {
public:
    LogCapture()
        : level_(KLog::SetLevel(2)), flags_(KLog::SetFlags(KLog::kFlagSignal)),
          connection_(KLog::LogSignal.connect(
              [this](KLog::eSeverity severity, const std::string& text) { lines.emplace_back(severity, text); })) {}
    // The slot holds this object's address, so a copy's lines would never be filled.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() {
        connection_.disconnect();
        KLog::SetFlags(flags_);
        KLog::SetLevel(level_);
    }

    std::vector<std::pair<KLog::eSeverity, std::string>> lines;

private:
    int level_;
    int flags_;
    KLog::LogSignalType::Connection connection_;
};
