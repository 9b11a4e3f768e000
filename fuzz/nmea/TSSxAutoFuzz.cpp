// The TSS attitude decoder on arbitrary lines: Decode, then every operation
// of both decoder interfaces. Nothing may read outside the line, and a value
// is never NaN or infinite.
#include "nmea/decoders/TSSxAuto.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

volatile double g_sink = 0.0;

void Touch(double v)
{
    Check(std::isfinite(v));
    g_sink = v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CTSSxAuto tss;  // reused, as its owners do
    IVruObsDecoder& vru = tss;
    INavObsDecoder& nav = tss;

    // The first byte decides whether the values of the previous line stay.
    if (size > 0 && (data[0] & 1)) tss.Reset();
    else tss.CBaseDecoder::Reset();
    // Bits 1 and 2 frame the rest as a colon line or an HDT sentence, so
    // that random bytes reach the field readers too.
    const std::uint8_t shape = size > 0 ? data[0] : 0;
    if (shape & 2) tss.AppendData(":", 1);
    else if (shape & 4) tss.AppendData("$HEHDT,", 7);
    tss.AppendData(data + (size > 0 ? 1 : 0), static_cast<int>(size > 0 ? size - 1 : 0));
    if (shape & 6) tss.AppendData("\r\n", 2);
    SYSTEMTIME zero{};
    const bool decoded = tss.Decode(zero, true);

    Check(vru.GetCount() == (vru.IsValid(0) ? 1 : 0));
    Check(nav.GetCount() == (nav.IsValid(0) ? 1 : 0));
    Check(!vru.IsValid(0) || decoded);
    Check(!nav.IsValid(0) || decoded);
    Check(vru.HasRoll(0) == decoded && vru.HasPitch(1) == decoded && vru.HasHeave(2) == decoded);
    // Each value on its own: two huge finite headings add up to infinity.
    for (const double v : {vru.GetRoll(0), vru.GetPitch(0), vru.GetHeave(0), vru.GetRollStdDev(0),
                           vru.GetPitchStdDev(0), vru.GetHeaveStdDev(0), nav.GetValue(0), nav.GetStdDev(0),
                           nav.ApplyAngleCorrection(0, 1.0)})
        Touch(v);
    Check(vru.GetName(0).empty() && nav.GetName(0).empty());
    const SYSTEMTIME t = vru.GetTime(0);
    Check(t.wYear == 0 && nav.GetTime(0).wYear == 0);
    int channel = 0;
    Check(!nav.HasAngleCorrection(0) && !nav.SupportsKeyLookup() && !nav.FindIndex("x", channel));
    tss.Dump();
    return 0;
}
