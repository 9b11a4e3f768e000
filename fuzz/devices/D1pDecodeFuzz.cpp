// The D1P decoder on arbitrary bytes. Each input is used two ways: as one
// datagram as it came; and as a recipe for a datagram of the builder (beams,
// external lines of every kind, hostile offsets, lengths and counts), then
// damaged at chosen bytes, so that the external section's paths are reached
// too. After every decode each interface operation is called. Every read
// must stay inside the datagram (the copies are exactly its size).
#include "devices/imagenex_d1p/DatagramD1P.h"
#include "tools/d1p_builder/D1pBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Orv::Devices::ImagenexD1P;
namespace B = Orv::Tools::D1pBuilder;

// Touch adds its results up into this volatile, a write the compiler must keep, so the calls whose
// values feed it are not dropped as unused.
volatile double g_sink = 0.0;

// Runs after refused datagrams too, and asks for index 0 without looking at GetCount first; the
// navigation loop goes from -1 to 8. The accessors therefore have to bear an index with no entry
// behind it.
void Touch(CDatagramD1P& d) {
    double sum = d.GetTimetagDelay();
    INavObsDecoder& nav = d.Navigation();
    for (int i = -1; i <= 8; ++i) {
        sum += nav.GetValue(i) + nav.GetStdDev(i) + nav.IsValid(i) + nav.GetName(i).size() + nav.GetTime(i).wSecond;
        sum += nav.HasAngleCorrection(i) + nav.ApplyAngleCorrection(i, 1.0);
    }
    sum += nav.GetCount();
    IPosObsDecoder& pos = d.Position();
    sum += pos.GetCount() + pos.IsValid(0) + pos.GetName(0).size() + pos.HasGeographic(0) + pos.GetLatitude(0) +
           pos.GetLongitude(0) + pos.GetHeight(0) + pos.HasGrid(0) + pos.GetEasting(0) + pos.GetNorthing(0) +
           pos.GetQuality(0) + pos.GetSatelliteCount(0) + pos.GetTime(0).wMilliseconds + pos.GetFixTime(0).wYear +
           pos.GetDopType(0, 0) + pos.GetSatelliteId(0, 0) + pos.Get3dStdDev(0);
    IVruObsDecoder& vru = d.Motion();
    sum += vru.GetCount() + vru.IsValid(0) + vru.GetRoll(0) + vru.GetPitch(0) + vru.GetHeave(0) +
           vru.GetTime(0).wHour + vru.GetName(0).size();
    ITimetagDecoder& tag = d.Timetag();
    sum += tag.GetCount() + tag.IsValid(0) + tag.GetTime().wDay + tag.GetText().size() + tag.GetName(0).size();
    g_sink = g_sink + sum;
}

// The copy matters for `built`: a vector cut by resize keeps its old capacity, so a read past the
// new end could go unnoticed there. The caller passes one decoder to all three decodes, so each
// also meets the state the last one left.
void DecodeExact(CDatagramD1P& decoder, const std::vector<std::uint8_t>& bytes, int head) {
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    CDrvInputMultibeamX::PingEntry ping;
    // The ping is checked only when the decode succeeds.
    if (decoder.DecodePing(exact.data(), exact.size(), SYSTEMTIME{}, ping, head)) {
        if (ping.beams.size() != static_cast<std::size_t>(ping.header.beamCount) ||
            ping.header.beamCount > decoder.MaxBeams())
            std::abort();
    }
    Touch(decoder);
}

// Bytes of the recipe, 0 past its end.
struct Recipe {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Next() { return at < size ? data[at++] : 0; }
    // Lowest byte first: 01 02 00 00 gives 0x0201, or 513. If the input ends midway, the missing
    // high bytes are 0.
    std::uint32_t Next32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{Next()} << (8 * i);
        return v;
    }
};

std::string Field(Recipe& r, const char* choices[], std::size_t n) { return choices[r.Next() % n]; }

// Each Next() spends a byte, so adding or removing one shifts the meaning of everything after it,
// in saved inputs as well.
B::Datagram FromRecipe(Recipe& r) {
    static const char* times[] = {"120000.000", "235959.999", "1200", "", "12345.678", "xx0000.000"};
    // 59.9996 seconds becomes 60.000 when rounded to milliseconds, a carry that runs on through
    // minutes and hours to 12:00:00.
    static const char* zdaTimes[] = {"115959.9996", "000000.0", "12", "", "2359599.9", "1200.5"};
    static const char* stamps[] = {"151220261200000000", "010120250000000000", "31122026235959999", "",
                                   "9999999999999999999"};
    static const char* talkers[] = {"GP", "GN", "HE", "P", ""};
    B::Datagram d;
    d.sonarType = r.Next() % 3;
    // 0 to 765 equal beams in steps of three: a byte of 10 gives 30.
    d.beams.assign(r.Next() * 3u, B::Beam{static_cast<float>(r.Next()), r.Next(), r.Next(), r.Next()});
    d.soundVelo = static_cast<float>(r.Next()) * 10.0f;
    d.repetitionRate = static_cast<float>(r.Next() % 4);
    d.status[0] = r.Next();
    d.profileStart = 1000 + r.Next() % 64;
    if (r.Next() % 2) {
        B::SensorSection s;
        // One stamp serves every line of the section that carries one.
        const std::string stamp = Field(r, stamps, std::size(stamps));
        const int lines = r.Next() % 4;
        for (int i = 0; i < lines; ++i) {
            s.position.push_back(stamp + B::GgaSentence(Field(r, talkers, std::size(talkers)),
                                                        Field(r, times, std::size(times)), r.Next() - 128.0,
                                                        r.Next() * 1.4 - 180.0, r.Next(), r.Next(), r.Next(), r.Next()));
            s.position.push_back(stamp + B::ZdaSentence("GP", Field(r, zdaTimes, std::size(zdaTimes)), 1, 1, 2026));
        }
        if (r.Next() % 2) s.motion.push_back(stamp + B::MotionString(r.Next() / 10.0, r.Next() - 128.0, 1.0));
        // A stamp cut to 0 to 29 characters. substr from position 0 does not throw, even on the
        // empty stamp, and a longer length takes it whole.
        if (r.Next() % 2) s.motion.push_back(stamp.substr(0, r.Next() % 30) + ":00 -01");
        if (r.Next() % 2) s.heading.push_back(stamp + B::HdtSentence(Field(r, talkers, std::size(talkers)), r.Next()));
        // These counts are not tied to the lines added above. A used-up recipe gives 0 here, and 0
        // % 3 == 0, so it sets four zero counts.
        if (r.Next() % 3 == 0) s.counts = std::array<std::uint16_t, 4>{r.Next(), r.Next(), r.Next(), r.Next()};
        s.padding = r.Next() % 3;
        d.external = s;
    }
    // Hostile header values on request.
    const std::uint8_t hostile = r.Next();
    // Each bit overrides one field on its own: 9 sets beamCount and externalOffset. A used-up
    // recipe gives 0 and overrides none. The cast keeps the low 16 bits, yet four bytes are spent.
    if (hostile & 1) d.beamCount = static_cast<std::uint16_t>(r.Next32());
    if (hostile & 2) d.profileOffset = r.Next32();
    if (hostile & 4) d.profileLength = r.Next32();
    if (hostile & 8) d.externalOffset = r.Next32();
    if (hostile & 16) d.externalLength = r.Next32();
    if (hostile & 32) d.totalBytes = r.Next32();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDatagramD1P decoder;
    decoder.useMessageTime = size > 0 && (data[0] & 1);
    const std::vector<std::uint8_t> raw(data, data + size);
    DecodeExact(decoder, raw, size > 3 ? data[3] : 0);

    // Starts again at byte 0, so the first byte serves twice: 5 is odd, which sets useMessageTime,
    // and 5 % 3 makes sonarType 2.
    Recipe recipe{data, size};
    std::vector<std::uint8_t> built = B::Build(FromRecipe(recipe));
    // The rest damages bytes: position (16 bits) and value, or cuts.
    while (recipe.at + 3 <= size) {
        const std::size_t at = recipe.Next() | (std::size_t{recipe.Next()} << 8);
        const std::uint8_t value = recipe.Next();
        // A cut can leave nothing, and the modulo below needs a size above 0.
        if (built.empty()) break;
        // With 200 bytes and position 450, 450 % 200 = 50: value 0xFF cuts to 50 bytes, another
        // value overwrites byte 50. Later positions wrap at the new size.
        if (value == 0xFF)
            built.resize(at % built.size());
        else
            built[at % built.size()] = value;
    }
    // The head is read after the damage, so it follows a changed fourth byte.
    DecodeExact(decoder, built, built.size() > 3 ? built[3] : 0);
    DecodeExact(decoder, built, 0);
    return 0;
}
