#pragma once
// The field-list splitter of the command and status message families, whose
// fields vary with the kind of message: the fields of a sentence as a list of
// texts, empty ones included, field 1 first.

#include <string>
#include <vector>

namespace Orv::Nmea {

// Each field starts after a comma (not the text's last character) and ends
// at the next comma or, for the last one, at the first '*' or line feed of
// the text. A '*' before the last comma closes the last field behind its
// start, so that the same fields would be found over and over: such a list,
// which would grow longer than the text, is refused (false, fields cleared).
bool SplitFieldList(const std::string& sentence, std::vector<std::string>& fields);

}  // namespace Orv::Nmea
