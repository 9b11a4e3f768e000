/*
 * Plays scripted answers to device calls and records the calls. Setters or parsed text fill two
 * maps, one of units by port and unit, one of rules by port, unit and ordinal. Answer looks a call
 * up in both, using up counts and moving angles on, so the order of calls shapes the results. The
 * library class turns each method into a T7Call, which goes through one function that records it,
 * asks the script and waits out any delay. Nothing here takes a lock, so threads sharing a script
 * or library must take turns.
 */
#include "platform/T7Script.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace Orv::Platform {
namespace {

// The words are views into the line and last only as long as its text. Treating '\r' as a blank
// lets lines ending in CR LF parse.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        // Trailing blanks leave j equal to i, and no empty word is added.
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// The whole word must be a number in T's range: "12x", "+5" and a negative count for an unsigned T
// all fail. On failure, out may already have changed, as "12x" stores 12.
template <typename T>
bool Integer(std::string_view word, T& out) {
    const auto r = std::from_chars(word.data(), word.data() + word.size(), out);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// strtod, so that "nan" and "inf" are read too.
bool Real(std::string_view word, double& out) {
    // An empty word must be refused here, since strtod would stop at its start, which is also its
    // end, and the test below would pass.
    if (word.empty() || word.size() > 64) return false;
    // strtod needs a terminated string, which a view into a longer line is not.
    const std::string text(word);
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace

// 17 significant digits bring a finite double back exactly through ParseT7Call; 0.1 is written as
// 0.10000000000000001. The longest line, four 11-character integers, four blanks and a
// 24-character real, takes 72 characters and fits.
std::string FormatT7Call(const T7Call& call) {
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d %.17g", call.ordinal, call.port, call.unit, call.value, call.angle);
    return text;
}

bool ParseT7Call(std::string_view line, T7Call& call) {
    const std::vector<std::string_view> w = Words(line);
    // Parsed into a local first, so a bad line leaves the caller's call unchanged.
    T7Call c;
    if (w.size() != 5 || !Integer(w[0], c.ordinal) || !Integer(w[1], c.port) || !Integer(w[2], c.unit) ||
        !Integer(w[3], c.value) || !Real(w[4], c.angle))
        return false;
    call = c;
    return true;
}

// A file that cannot be opened gives an empty list, just as an empty one does.
std::vector<T7Call> ReadT7CallRecord(const std::string& path) {
    std::vector<T7Call> calls;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        T7Call c;
        if (ParseT7Call(line, c)) calls.push_back(c);
    }
    return calls;
}

// ---- T7Script

bool T7Script::IsPortOperation(std::int32_t ordinal) {
    return ordinal == kT7InitT7 || ordinal == kT7SetTimeOut || ordinal == kT7Close;
}

// Replaces the whole unit, so an angle already moved on by steps starts again.
void T7Script::SetUnit(std::int32_t port, std::int32_t unit, double angle, double second, double step) {
    units_[{port, unit}] = Unit{angle, second, step};
}

// Touches only the status; a failure count, delay or reply form set earlier for the same key
// stays. The other rule setters work the same way.
void T7Script::SetStatus(std::int32_t port, std::int32_t unit, std::int32_t ordinal, std::int32_t status) {
    rules_[{port, unit, ordinal}].status = status;
}

void T7Script::FailFirst(std::int32_t port, std::int32_t unit, std::int32_t ordinal, std::uint32_t count,
                         std::int32_t status) {
    // The count is replaced, not added to. With FailFirst of 2 calls at status 5 and SetStatus 7
    // on a declared unit, the calls answer 5, 5, 7, 7 and so on.
    Rule& r = rules_[{port, unit, ordinal}];
    r.failCount = count;
    r.failStatus = status;
}

void T7Script::SetDelay(std::int32_t port, std::int32_t unit, std::int32_t ordinal, std::uint32_t ms) {
    rules_[{port, unit, ordinal}].delayMs = ms;
}

void T7Script::SetReplyForm(std::int32_t port, std::int32_t unit, std::int32_t ordinal, T7ReplyForm form,
                            std::uint32_t count) {
    Rule& r = rules_[{port, unit, ordinal}];
    r.form = form;
    r.formCount = count;
}

// A setter runs only once its statement has parsed in full, so a bad line changes nothing in the
// script. Blank and comment-only lines succeed.
bool T7Script::AddLine(std::string_view line, std::string& error) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) return true;
    std::int32_t port = 0, unit = 0, ordinal = 0;
    if (w.size() < 3 || !Integer(w[0], port) || !Integer(w[1], unit)) {
        error = "expected <port> <unit> and a statement";
        return false;
    }
    if (w[2] == "angle") {
        double angle = 0.0, second = 0.0, step = 0.0;
        // Port, unit, "angle" and its value make four words and each option adds two, so an odd
        // count means an option without a value: "1 3 angle 1.5 step" has five.
        if (w.size() < 4 || !Real(w[3], angle) || w.size() % 2 != 0) {
            error = "expected angle <degrees> [second <value>] [step <degrees>]";
            return false;
        }
        for (std::size_t i = 4; i + 1 < w.size(); i += 2) {
            double* target = w[i] == "second" ? &second : w[i] == "step" ? &step : nullptr;
            if (!target || !Real(w[i + 1], *target)) {
                error = "unknown '" + std::string(w[i]) + "' after angle";
                return false;
            }
        }
        SetUnit(port, unit, angle, second, step);
        return true;
    }
    if (!Integer(w[2], ordinal) || w.size() < 5) {
        error = "expected angle, or <ordinal> status|fail|delay|reply <value>";
        return false;
    }
    const std::string_view what = w[3];
    if (what == "status" && w.size() == 5) {
        std::int32_t status = 0;
        // A number that does not parse falls through to the shared error at the end, as in the
        // branches below.
        if (Integer(w[4], status)) return SetStatus(port, unit, ordinal, status), true;
    } else if (what == "fail" && w.size() <= 6) {
        std::uint32_t count = 0;
        std::int32_t status = 1;
        if (Integer(w[4], count) && (w.size() == 5 || Integer(w[5], status)))
            return FailFirst(port, unit, ordinal, count, status), true;
    } else if (what == "delay" && w.size() == 5) {
        std::uint32_t ms = 0;
        if (Integer(w[4], ms)) return SetDelay(port, unit, ordinal, ms), true;
    } else if (what == "reply" && w.size() <= 6) {
        std::uint32_t count = 1;
        // Good doubles as the mark of an unknown word, so it cannot be requested in the text form.
        const T7ReplyForm form = w[4] == "short"       ? T7ReplyForm::Short
                                 : w[4] == "oversized" ? T7ReplyForm::Oversized
                                 : w[4] == "garbled"   ? T7ReplyForm::Garbled
                                                       : T7ReplyForm::Good;
        if (form != T7ReplyForm::Good && (w.size() == 5 || Integer(w[5], count)))
            return SetReplyForm(port, unit, ordinal, form, count), true;
    }
    error = "bad '" + std::string(what) + "' statement";
    return false;
}

// Statements before the bad line stay in force. Numbers start at 1 and count blank lines too.
bool T7Script::AddText(std::string_view text, std::string& error) {
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!AddLine(line, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

T7Answer T7Script::Answer(const T7Call& call) {
    T7Answer answer;
    // Port operations are looked up under unit 0, whatever unit the call carries.
    const std::int32_t unit = IsPortOperation(call.ordinal) ? 0 : call.unit;
    const auto declared = units_.find({call.port, unit});
    if (!IsPortOperation(call.ordinal) && declared == units_.end()) answer.status = kT7StatusNoUnit;

    if (const auto it = rules_.find({call.port, unit, call.ordinal}); it != rules_.end()) {
        Rule& r = it->second;
        // Failures are used up first and hide the rule's lasting status until the count reaches 0.
        if (r.failCount > 0) {
            --r.failCount;
            answer.status = r.failStatus;
        } else if (answer.status == 0) {
            answer.status = r.status;
        }
        // Applies to failing calls as well, and to each later call until changed.
        answer.delayMs = r.delayMs;
        // Counted apart from the failures: one call can use up one of each.
        if (r.formCount > 0) {
            --r.formCount;
            answer.form = r.form;
        }
    }
    // Only a successful read moves the angle on. From 10 with step 0.5, reads give 10, 10.5, 11,
    // and a failed read in between skips no value.
    if (call.ordinal == kT7ReadAngle && declared != units_.end() && answer.status == 0) {
        Unit& u = declared->second;
        answer.out[2] = u.angle;
        answer.out[3] = u.second;
        u.angle += u.step;
    }
    return answer;
}

// ---- ScriptedT7Library

T7Answer ScriptedT7Library::Call(const T7Call& call) {
    // Recorded before it is answered, so calls that fail appear in the record too.
    calls_.push_back(call);
    const T7Answer answer = script_.Answer(call);
    if (answer.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    return answer;
}

std::int32_t ScriptedT7Library::InitT7(std::uint8_t comPort, std::int32_t baudCode) {
    return Call({kT7InitT7, comPort, 0, baudCode, 0.0}).status;
}

std::int32_t ScriptedT7Library::SetTimeOut(std::uint8_t comPort, std::int32_t timeOut) {
    return Call({kT7SetTimeOut, comPort, 0, timeOut, 0.0}).status;
}

std::int32_t ScriptedT7Library::CloseT7(std::uint8_t comPort) { return Call({kT7Close, comPort, 0, 0, 0.0}).status; }

std::int32_t ScriptedT7Library::ReadT7(std::uint8_t comPort, std::uint8_t unit, double* out1, double* out2,
                                       double* angle, double* second) {
    const T7Answer a = Call({kT7ReadAngle, comPort, unit, 0, 0.0});
    // Same order as T7Answer::out. Null pointers are skipped, and a failed read leaves the
    // caller's values as they were. The first two receive 0, as the script fills only slots 2 and
    // 3.
    double* outs[4] = {out1, out2, angle, second};
    for (int i = 0; i < 4; ++i)
        if (outs[i] && a.status == 0) *outs[i] = a.out[i];
    return a.status;
}

std::int32_t ScriptedT7Library::T7_SetAngleOffset(std::uint8_t comPort, std::uint8_t unit, std::int32_t which,
                                                  double offset) {
    // The selector travels in value and the offset in angle. Writes are recorded and answered but
    // do not alter the angle that later reads return; T7_SetAngle behaves alike.
    return Call({kT7SetAngleOffset, comPort, unit, which, offset}).status;
}

std::int32_t ScriptedT7Library::T7_SetAngle(std::uint8_t comPort, std::uint8_t unit, std::int32_t which,
                                            double angle) {
    return Call({kT7SetAngle, comPort, unit, which, angle}).status;
}

}  // namespace Orv::Platform
