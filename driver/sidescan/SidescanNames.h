#pragma once
// The texts that user interfaces show for sidescan channels: side names,
// brand and model names, and the drop-down list fillers.

#include <cstdint>
#include <string>

namespace Orv::Platform {
class IComboBox;
}

// "Port", "Starboard", "Forward", "Backward" (abbreviated "Prt", "Stb",
// "Fwd", "Bwd"); the empty text for other codes.
std::string GetSidescanSideName(std::int32_t side, bool abbreviate);
// "Not Specified" (0) to "Tritech" (8); "Invalid Brand" otherwise.
std::string GetSidescanBrandName(std::int32_t brand);
// "Not Specified" for an unknown brand or model and for brand 0.
std::string GetSidescanModelName(std::int32_t brand, std::int32_t model);
// The number of models of brands 1 to 8; -1 for any other brand.
int GetSidescanModelCount(std::int32_t brand);

// The fillers do nothing for a null box. Brands 0 to 8 with their codes.
void FillSidescanBrandCombo(Orv::Platform::IComboBox* box);
// Brand 0: "Not Specified" with item data -1; brands 1 to 8: their models
// with the model index; above 8: left empty. Returns the brand.
std::int32_t FillSidescanModelCombo(Orv::Platform::IComboBox* box, std::int32_t brand);
// The four full side names with their codes.
void FillSidescanSideCombo(Orv::Platform::IComboBox* box);
