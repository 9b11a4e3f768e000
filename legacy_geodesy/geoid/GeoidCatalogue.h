#pragma once
// The model catalogue file as text: read, entered and written. The
// description's own readers and writers are members of CGeoidInfo.

#include <string>

namespace Orv::Platform {
class CMarkup;
}

// The file's bytes (8-bit text); with joinLines its lines without their
// terminators, joined without a separator. False when it cannot be read.
bool ReadGeoidCatalogueText(const std::string& path, std::string& text, bool joinLines);
// A decimal integer as the catalogue holds one (an "id", a "DataField"): a
// leading number; 0 when there is none or it does not fit 32 bits.
int GeoidCatalogueInteger(const std::string& text);
// Parses the text and enters its root element "GEOIDMODELS"; false when the
// text does not parse or has no such root.
bool EnterGeoidCatalogue(Orv::Platform::CMarkup& document, const std::string& text);
// Writes the text to a file beside the target and puts it in the target's
// place; false, the target as it was, when either step fails.
bool WriteGeoidCatalogueText(const std::string& target, const std::string& text);
