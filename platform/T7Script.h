#pragma once
// The script of the T7 stand-in: what each COM port and unit answers, and the
// record of every call. The in-process ScriptedT7Library (unit tests) and the
// simulator (orv-device-sim --device t7) play the same script.
//
//   T7Script script;
//   script.SetUnit(1, 3, 1.5);                     // unit 3 on COM1 reads 1.5 degrees
//   script.FailFirst(1, 0, kT7InitT7, 2);          // COM1 opens at the third try
//   script.SetStatus(1, 4, kT7ReadAngle, 7);       // reads of unit 4 answer 7
//   ScriptedT7Library library(script);
//   ... library.Calls() in order ...
//
// The port's operations (InitT7, SetTimeOut, close) are scripted under unit 0.
// A unit never declared by SetUnit answers its reads and writes with
// kT7StatusNoUnit; everything else answers 0 unless scripted.
//
// Text form, one statement a line ('#' starts a comment):
//   <port> <unit> angle <degrees> [second <value>] [step <degrees per read>]
//   <port> <unit> <ordinal> status <status>
//   <port> <unit> <ordinal> fail <count> [<status>]     (default status 1)
//   <port> <unit> <ordinal> delay <milliseconds>
//   <port> <unit> <ordinal> reply short|oversized|garbled [<count>]  (simulator only)

#include "platform/T7User.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace Orv::Platform {

inline constexpr std::int32_t kT7StatusNoUnit = 1;

enum class T7ReplyForm { Good, Short, Oversized, Garbled };

struct T7Call {
    std::int32_t ordinal = 0;
    std::int32_t port = 0;
    std::int32_t unit = 0;   // 0 for the port's operations
    std::int32_t value = 0;  // baud code, time-out, or the value passed with an angle
    double angle = 0.0;      // the angle or offset written
    bool operator==(const T7Call&) const = default;
};
// "<ordinal> <port> <unit> <value> <angle>", the simulator's record line.
std::string FormatT7Call(const T7Call& call);
bool ParseT7Call(std::string_view line, T7Call& call);
// The calls of a record file, in order; lines that do not parse are skipped.
std::vector<T7Call> ReadT7CallRecord(const std::string& path);

struct T7Answer {
    std::int32_t status = 0;
    double out[4] = {0.0, 0.0, 0.0, 0.0};
    std::uint32_t delayMs = 0;
    T7ReplyForm form = T7ReplyForm::Good;
};

class T7Script {
public:
    void SetUnit(std::int32_t port, std::int32_t unit, double angle, double second = 0.0, double step = 0.0);
    void SetStatus(std::int32_t port, std::int32_t unit, std::int32_t ordinal, std::int32_t status);
    // The first `count` calls answer `status`, the later ones as scripted otherwise.
    void FailFirst(std::int32_t port, std::int32_t unit, std::int32_t ordinal, std::uint32_t count,
                   std::int32_t status = 1);
    void SetDelay(std::int32_t port, std::int32_t unit, std::int32_t ordinal, std::uint32_t ms);
    // The next `count` answers have this form.
    void SetReplyForm(std::int32_t port, std::int32_t unit, std::int32_t ordinal, T7ReplyForm form,
                      std::uint32_t count = 1);

    // One statement of the text form; false with the reason for a bad line.
    bool AddLine(std::string_view line, std::string& error);
    // Every line of a text; false at the first bad one (its number in the reason).
    bool AddText(std::string_view text, std::string& error);

    // The answer to a call; counts the call against the script.
    T7Answer Answer(const T7Call& call);

private:
    using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t>;  // port, unit, ordinal
    struct Rule {
        std::int32_t status = 0;
        std::uint32_t failCount = 0;
        std::int32_t failStatus = 1;
        std::uint32_t delayMs = 0;
        T7ReplyForm form = T7ReplyForm::Good;
        std::uint32_t formCount = 0;
    };
    struct Unit {
        double angle = 0.0;
        double second = 0.0;
        double step = 0.0;
    };
    static bool IsPortOperation(std::int32_t ordinal);

    std::map<Key, Rule> rules_;
    std::map<std::pair<std::int32_t, std::int32_t>, Unit> units_;
};

// The in-process stand-in: answers from a script, records every call.
class ScriptedT7Library : public IT7Library {
public:
    explicit ScriptedT7Library(T7Script script = {}) : script_(std::move(script)) {}

    std::int32_t InitT7(std::uint8_t comPort, std::int32_t baudCode) override;
    std::int32_t SetTimeOut(std::uint8_t comPort, std::int32_t timeOut) override;
    std::int32_t CloseT7(std::uint8_t comPort) override;
    std::int32_t ReadT7(std::uint8_t comPort, std::uint8_t unit, double* out1, double* out2, double* angle,
                        double* second) override;
    std::int32_t T7_SetAngleOffset(std::uint8_t comPort, std::uint8_t unit, std::int32_t which,
                                   double offset) override;
    std::int32_t T7_SetAngle(std::uint8_t comPort, std::uint8_t unit, std::int32_t which, double angle) override;

    T7Script& Script() { return script_; }
    const std::vector<T7Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    T7Answer Call(const T7Call& call);

    T7Script script_;
    std::vector<T7Call> calls_;
};

}  // namespace Orv::Platform
