// Packed rows from the host and XML texts from files: either form of outside
// input is read without a read past its end, without a hang, and a container
// read from either can be written again. The first byte picks the form: raw
// input, or a valid table (packed or XML) edited by the input's byte pairs
// (offset, value) and cut at the length the second byte picks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/devicecontrol/GridRowContainer.h"

namespace {

CGridRowContainer Sample() {
    CGridRowContainer c;
    c.SetVersion(2);
    auto i = std::make_unique<KGridRowInt>();
    i->Id = "1|2|3";
    i->Name = "gain \xE9";
    i->Min = 0;
    i->Max = 10;
    c.AddRow(std::move(i));
    auto d = std::make_unique<KGridRowDouble>();
    d->Id = "d";
    d->VisibilityRow = "1|2|3";
    d->Value = 1.5;
    c.AddRow(std::move(d));
    auto e = std::make_unique<KGridRowEnum>();
    e->Id = "e";
    e->AddOption(0, "Off");
    e->AddOption(1, "On");
    c.AddRow(std::move(e));
    auto s = std::make_unique<KGridRowString>();
    s->Id = "s";
    s->Value = "text";
    c.AddRow(std::move(s));
    return c;
}

CByteArray Edited(const CByteArray& sample, const std::uint8_t* edits, std::size_t n) {
    CByteArray out = sample;
    if (n == 0) return out;
    out.resize(out.size() - edits[0] % (out.size() / 4 + 1));
    for (std::size_t k = 1; k + 1 < n && !out.empty(); k += 2) out[(edits[k] * 7u) % out.size()] = edits[k + 1];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* bytes = data + 1;
    const std::size_t length = size - 1;
    switch (data[0] % 5) {
        case 0: {
            CGridRowContainer c;
            const bool ok = c.ReadPacked(bytes, length);
            CByteArray again;
            // A whole read writes back to the same rows.
            if (ok && c.WritePacked(again)) {
                CGridRowContainer back;
                if (!back.ReadPacked(again.data(), again.size()) || back.GetCount() != c.GetCount()) std::abort();
            }
            break;
        }
        case 1: {
            // One row alone, of each type in turn.
            for (std::int32_t type = 1; type <= 4; ++type) {
                auto row = CGridRowContainer::CreateRow(type);
                if (row->ReadPacked(bytes, length) > length) std::abort();
            }
            break;
        }
        case 3: {
            static const CByteArray packed = [] {
                CByteArray b;
                Sample().WritePacked(b);
                return b;
            }();
            const CByteArray input = Edited(packed, bytes, length);
            CGridRowContainer c;
            c.ReadPacked(input.data(), input.size());
            break;
        }
        default: {
            static const CByteArray xml = [] {
                CByteArray b;
                Sample().SaveToBytes(b);
                return b;
            }();
            const CByteArray input = data[0] % 5 == 4 ? Edited(xml, bytes, length) : CByteArray(bytes, bytes + length);
            CGridRowContainer c;
            if (c.LoadFromBytes(input, 0)) {
                CByteArray text;
                if (!c.SaveToBytes(text)) std::abort();
                CGridRowContainer back;
                if (!back.LoadFromBytes(text, 0) || back.GetCount() != c.GetCount()) std::abort();
            }
            break;
        }
    }
    return 0;
}
