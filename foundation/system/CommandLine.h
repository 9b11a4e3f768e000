#pragma once
// Named parameters passed between the suite's programs on the command line,
// in the form --name="value". Maps by name are ordered byte-wise, so a built
// command line lists its parameters in that order.

#include <map>
#include <string>

// The known parameter keys; their names on the command line are "mode",
// "database", "project-settings" and "export-format".
enum eCmdLineParamKey : int {
    kCmdLineMode = 0,
    kCmdLineDatabase = 1,
    kCmdLineProjectSettings = 2,
    kCmdLineExportFormat = 3,
};

using CmdLineParams = std::map<std::string, std::string>;
using CmdLineKeyParams = std::map<eCmdLineParamKey, std::string>;

// out becomes --name="value" for every entry, one blank between them.
// Throws std::invalid_argument (and leaves out empty) when a name or value
// holds a double quote.
void BuildCommandLine(std::string& out, const CmdLineParams& params);
// The same by key; a key outside the four throws std::invalid_argument.
void BuildCommandLine(std::string& out, const CmdLineKeyParams& params);

// Reads every --name=value of the text into out (emptied first); a quoted
// value ends at the next double quote, a bare one at the next "--". Never
// fails: text that does not follow the form is skipped.
void ParseCommandLine(CmdLineParams& out, const std::string& text);
// Adds the four known names (exact match) to out by key; other names are
// skipped and entries already in out stay.
void ParseCommandLine(CmdLineKeyParams& out, const std::string& text);

// The key of a name; any other text throws std::invalid_argument.
eCmdLineParamKey GetCmdLineParamKey(const std::string& name);
