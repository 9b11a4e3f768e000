/*
 * Converts between maps of named values and a single command-line string. Both directions do the
 * real work on maps by name; the overloads for eCmdLineParamKey translate through kKeyNames and
 * then use the name forms. Values are written without escaping, which is why building refuses
 * double quotes.
 */
#include "foundation/system/CommandLine.h"

#include <array>
#include <stdexcept>

namespace {

// A key's number is its index here, so the order must match eCmdLineParamKey.
constexpr std::array<const char*, 4> kKeyNames = {"mode", "database", "project-settings", "export-format"};
constexpr const char* kNotAKey = "Supplied argument is not part of eCmdLineParamKey";

const char* NameOfKey(eCmdLineParamKey key) {
    const int k = static_cast<int>(key);
    if (k < 0 || k >= static_cast<int>(kKeyNames.size())) throw std::invalid_argument(kNotAKey);
    return kKeyNames[static_cast<std::size_t>(k)];
}

}  // namespace

void BuildCommandLine(std::string& out, const CmdLineParams& params) {
    out.clear();
    for (const auto& [name, value] : params) {
        if (name.find('"') != std::string::npos || value.find('"') != std::string::npos) {
            out.clear();
            throw std::invalid_argument("One of the arguments names and/or values contains a quote (\")");
        }
        out += "--";
        out += name;
        out += "=\"";
        out += value;
        out += "\" ";
    }
    // Removes the blank after the last entry. That entry ends in a quote, so blanks inside its
    // value stay; an empty map leaves out empty.
    const std::size_t end = out.find_last_not_of(" \t\r\n\v\f");
    out.erase(end == std::string::npos ? 0 : end + 1);
}

void BuildCommandLine(std::string& out, const CmdLineKeyParams& params) {
    out.clear();
    CmdLineParams byName;
    for (const auto& [key, value] : params) byName[NameOfKey(key)] = value;
    BuildCommandLine(out, byName);
}

void ParseCommandLine(CmdLineParams& out, const std::string& text) {
    out.clear();
    std::size_t pos = 0;
    while (text.size() >= pos + 2) {
        const std::size_t dashes = text.find("--", pos);
        if (dashes == std::string::npos) break;
        const std::size_t equals = text.find('=', dashes + 2);
        if (equals == std::string::npos) break;
        std::string name = text.substr(dashes + 2, equals - dashes - 2);
        std::size_t begin = equals + 1;
        std::size_t end;
        if (begin < text.size() && text[begin] == '"') {
            ++begin;
            // Dashes inside quotes belong to the value: --a="x--y" gives x--y, while the bare
            // --a=x--y gives x.
            end = text.find('"', begin);
        } else {
            // A bare value keeps any blanks up to the next parameter.
            end = text.find("--", begin);
        }
        if (end == std::string::npos) end = text.size();
        // A repeated name overwrites the earlier value, so the last one wins.
        out[std::move(name)] = text.substr(begin, end - begin);
        // The next search starts at the closing quote or at the dashes that ended a bare value, so
        // those dashes open the next parameter.
        pos = end;
    }
}

void ParseCommandLine(CmdLineKeyParams& out, const std::string& text) {
    CmdLineParams byName;
    ParseCommandLine(byName, text);
    for (std::size_t k = 0; k < kKeyNames.size(); ++k) {
        const auto found = byName.find(kKeyNames[k]);
        if (found != byName.end()) out[static_cast<eCmdLineParamKey>(k)] = found->second;
    }
}

eCmdLineParamKey GetCmdLineParamKey(const std::string& name) {
    for (std::size_t k = 0; k < kKeyNames.size(); ++k)
        if (name == kKeyNames[k]) return static_cast<eCmdLineParamKey>(k);
    throw std::invalid_argument(kNotAKey);
}
