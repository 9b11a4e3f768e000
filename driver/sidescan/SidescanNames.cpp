/*
 * Translates numeric side, brand and model codes into display texts and fills combo boxes with
 * those texts. A code is simply a position in one of the constant tables, so the order of the
 * entries is part of the interface. Model lookups, counts and the model filler go through one
 * brand-to-table switch, where an empty result stands for a brand without models. The fillers
 * store the code as item data, so a selection can be turned back into its code.
 */
#include "driver/sidescan/SidescanNames.h"

#include "platform/ui/ComboBox.h"

#include <array>
#include <span>

namespace {

// Both side tables share one index and only this one's size is checked, so they must keep the same
// length and order.
constexpr std::array<const char*, 4> kSideNames = {"Port", "Starboard", "Forward", "Backward"};
constexpr std::array<const char*, 4> kSideAbbreviations = {"Prt", "Stb", "Fwd", "Bwd"};

// Positions must agree with the case numbers in ModelsOf: entry 2 is "Klein" and case 2 gives the
// Klein models.
constexpr std::array<const char*, 9> kBrandNames = {"Not Specified", "Reson", "Klein",  "Odom",   "Elac",
                                                    "EG&G",          "Simrad", "R2Sonic", "Tritech"};

constexpr std::array<const char*, 3> kResonModels = {"Reson Generic", "Reson 8101", "Reson 8125"};
constexpr std::array<const char*, 10> kKleinModels = {
    "Klein Generic", "Klein 5400", "Klein 5500",           "Klein 5800", "Klein 595",
    "Klein 2000",    "Klein HydroChart 3500", "Klein 4000", "Klein 4900", "Klein Ma-x view 600"};
constexpr std::array<const char*, 1> kOdomModels = {"Odom Generic"};
constexpr std::array<const char*, 1> kElacModels = {"Elac Generic"};
constexpr std::array<const char*, 2> kEggModels = {"EG&G Generic", "EG&G 260"};
constexpr std::array<const char*, 4> kSimradModels = {"Simrad Generic", "Simrad EA400", "Simrad EA600",
                                                      "Simrad EM3000"};
constexpr std::array<const char*, 1> kR2SonicModels = {"R2Sonic Generic"};
constexpr std::array<const char*, 3> kTritechModels = {"Tritech Generic", "Tritech Starfish 450/452",
                                                       "Tritech Starfish 990"};

// The span refers to constant tables with static lifetime, so it may be kept after the call. Brand
// 0 and unknown codes give an empty span, which callers test by its size.
std::span<const char* const> ModelsOf(std::int32_t brand) {
    switch (brand) {
        case 1: return kResonModels;
        case 2: return kKleinModels;
        case 3: return kOdomModels;
        case 4: return kElacModels;
        case 5: return kEggModels;
        case 6: return kSimradModels;
        case 7: return kR2SonicModels;
        case 8: return kTritechModels;
        default: return {};
    }
}

constexpr const char* kNotSpecified = "Not Specified";

void AddItem(Orv::Platform::IComboBox& box, const std::string& text, std::intptr_t data) {
    const int index = box.AddString(text);
    // The index comes from AddString, not from the caller's loop, so the data stays with its text
    // wherever the box put it. A negative index means there is no item to attach it to.
    if (index >= 0) box.SetItemData(index, data);
}

}  // namespace

std::string GetSidescanSideName(std::int32_t side, bool abbreviate) {
    if (side < 0 || side >= static_cast<std::int32_t>(kSideNames.size())) return {};
    return abbreviate ? kSideAbbreviations[static_cast<std::size_t>(side)] : kSideNames[static_cast<std::size_t>(side)];
}

std::string GetSidescanBrandName(std::int32_t brand) {
    if (brand < 0 || brand >= static_cast<std::int32_t>(kBrandNames.size())) return "Invalid Brand";
    return kBrandNames[static_cast<std::size_t>(brand)];
}

std::string GetSidescanModelName(std::int32_t brand, std::int32_t model) {
    const auto models = ModelsOf(brand);
    // An empty table has size 0, so for brand 0 or an unknown brand every model ends here.
    if (model < 0 || static_cast<std::size_t>(model) >= models.size()) return kNotSpecified;
    return models[static_cast<std::size_t>(model)];
}

int GetSidescanModelCount(std::int32_t brand) {
    const auto models = ModelsOf(brand);
    return models.empty() ? -1 : static_cast<int>(models.size());
}

void FillSidescanBrandCombo(Orv::Platform::IComboBox* box) {
    if (box == nullptr) return;
    box->ResetContent();
    for (std::size_t i = 0; i < kBrandNames.size(); ++i) AddItem(*box, kBrandNames[i], static_cast<std::intptr_t>(i));
}

std::int32_t FillSidescanModelCombo(Orv::Platform::IComboBox* box, std::int32_t brand) {
    if (box == nullptr) return brand;
    box->ResetContent();
    if (brand == 0) {
        // The data is -1 because 0 would already mean the first model of a real brand.
        AddItem(*box, kNotSpecified, -1);
        return brand;
    }
    const auto models = ModelsOf(brand);
    for (std::size_t i = 0; i < models.size(); ++i) AddItem(*box, models[i], static_cast<std::intptr_t>(i));
    return brand;
}

void FillSidescanSideCombo(Orv::Platform::IComboBox* box) {
    if (box == nullptr) return;
    box->ResetContent();
    for (std::size_t i = 0; i < kSideNames.size(); ++i) AddItem(*box, kSideNames[i], static_cast<std::intptr_t>(i));
}
