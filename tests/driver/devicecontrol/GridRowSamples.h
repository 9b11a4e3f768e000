/*
 * Builds the fixed rows that the row and container tests share. FillBase sets the fields common to
 * all classes, then All() adds the typed ones and may override a common one, as the Double row
 * does to be shown and writable. The returned vector owns fresh rows on each call, so a test may
 * change or move them freely.
 */
#pragma once
// One row of each class with every field away from its default: limits,
// options, view properties and texts holding the bytes 0x80 to 0xFF.

#include <memory>
#include <string>
#include <vector>

#include "driver/devicecontrol/GridRow.h"

namespace GridRowSamples {

// The counter is an int because an 8-bit one would wrap after 0xFF and never end the loop. The 128
// bytes contain no zero, so they can stand in a zero-terminated text.
inline std::string HighBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

inline void FillBase(KGridRowBase& row, const std::string& id) {
    row.Id = id;
    row.Name = "Name \xE9\xFC " + id;
    row.Tooltip = "Tip " + HighBytes();
    row.ShowUI = false;
    row.ReadOnly = true;
    row.UseCustomTextColor = true;
    row.UseCustomBckColor = true;
    row.CustomTextColor = 0x00FF8040;
    row.CustomBckColor = -2;
    row.Tag = 77;
    row.Toolbar = "tool\x80";
    row.VisibilityRow = "1|2|3";
    row.VisibilityValue = "1";
    row.VisibilityOption = "Expert \xA7";
    row.Flag = 0x5A5A;
}

struct Sample {
    const char* label;
    std::unique_ptr<KGridRowBase> row;
};

// The Int row must stay first: the container's layout test expects type 1 right after the packed
// header.
inline std::vector<Sample> All() {
    std::vector<Sample> out;
    auto i = std::make_unique<KGridRowInt>();
    FillBase(*i, "1|25|0");
    i->Min = -5;
    i->Max = 500;
    i->Default = 3;
    i->Value = 42;
    out.push_back({"Int", std::move(i)});

    auto d = std::make_unique<KGridRowDouble>();
    FillBase(*d, "2|1|0");
    d->ShowUI = true;
    d->ReadOnly = false;
    d->Precision = 4;
    d->Min = -12.5;
    d->Max = 1234.125;
    d->Default = 0.25;
    d->Value = -7.375;
    out.push_back({"Double", std::move(d)});

    auto e = std::make_unique<KGridRowEnum>();
    FillBase(*e, "3|7|1");
    e->AddOption(0, "Auto pinging");
    e->AddOption(5, "Stop \xE4 pinging");
    e->AddOption(-9, HighBytes());
    e->Default = 5;
    e->Value = -9;
    out.push_back({"Enum", std::move(e)});

    auto s = std::make_unique<KGridRowString>();
    FillBase(*s, "4|0|0");
    s->Default = "def \xFF";
    s->Value = HighBytes() + " <&\"'>";
    out.push_back({"String", std::move(s)});
    return out;
}

}  // namespace GridRowSamples
