#pragma once
// The logging seam handed to libraries that run on their own threads (the IO
// providers). Implementations must tolerate calls from several threads.

#include <string>

namespace Orv::Logging {

class ILogger {
public:
    virtual ~ILogger() = default;
    // severity: 0 debug, 1 information, 2 information, 3 warning, 4 error, 5..7 fatal
    virtual void Log(int severity, const std::string& text) = 0;
    // Whether an entry of this severity would be written: callers build the
    // text of frequent entries only when it is.
    virtual bool IsEnabled(int /*severity*/) const { return true; }
};

}  // namespace Orv::Logging
