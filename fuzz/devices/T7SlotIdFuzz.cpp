// The T7 handler's slot-id reading on arbitrary slot texts: definitions of
// any type, slot id and number from the input go through ConfigureSensors.
// Every unit configured has a valid address named as written in a pitch or
// roll slot id; every motion slot id with a 'P' or an 'R' becomes the number.
#include "devices/usdigital_t7/HandleUSDigitalT7.h"
#include "platform/T7Script.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kChunk = 1 + 4 + 10;  // type choice, number, slot text
    constexpr std::int32_t kTypes[] = {46, 47, 48, 11};
    CObsDefList list;
    std::vector<std::string> slots;
    for (std::size_t at = 0; at + kChunk <= size && list.GetCount() < 16; at += kChunk) {
        sObsDef d{};
        d.id = static_cast<std::int32_t>(list.GetCount() + 1);
        d.type = kTypes[data[at] % 4];
        std::memcpy(&d.systemId, data + at + 1, 4);
        std::string slot(reinterpret_cast<const char*>(data + at + 5), 10);
        slot = slot.substr(0, slot.find('\0'));
        Orv::Project::SetFieldText(d.slotId1, slot);
        slots.push_back(std::string(Orv::Project::FieldText(d.slotId1)));
        list.AddTail(d);
    }
    Orv::Platform::ScriptedT7Library library;
    CT7Decoder decoder(library);
    DriverSettingsRecord settings{};
    settings.devicePort = 1;
    CHandleUSDigitalT7::ConfigureSensors(list, settings, 50, decoder);

    for (const auto& [address, entry] : decoder.Units()) {
        Check(CT7Decoder::IsValidUnitAddress(address));
        Check(entry.unitAddress == address);
        // Some pitch or roll definition names it as written.
        bool named = false;
        std::size_t i = 0;
        for (const sObsDef& d : list) {
            std::string upper = slots[i++];
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const char letter = d.type == 46 ? 'P' : d.type == 47 ? 'R' : 0;
            const std::size_t at = letter ? upper.find(letter) : std::string::npos;
            if (at != std::string::npos && CHandleUSDigitalT7::UnitNumberAt(upper, at) == address &&
                d.systemId == entry.definition)
                named = true;
        }
        Check(named);
    }
    std::size_t i = 0;
    for (const sObsDef& d : list) {
        const std::string before = slots[i++];
        const std::string after(Orv::Project::FieldText(d.slotId1));
        const bool motion = d.type == 46 || d.type == 47 || d.type == 48;
        const bool letter = before.find_first_of("PpRr") != std::string::npos;
        if (!motion)
            Check(after == before);
        else if (!letter)
            Check(after.size() == before.size());
        else
            Check(after == (d.type == 48 ? std::string() : std::to_string(d.systemId).substr(0, 10)));
    }
    for (int c = 0; c < decoder.GetCount(); ++c) Check(!decoder.GetName(c).empty());
    return 0;
}
