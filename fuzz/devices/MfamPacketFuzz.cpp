// The MFAM packet check and sample extraction on arbitrary bytes, and on the
// device simulator's packets cut, grown or damaged as the input chooses; the
// samples then go through the sensor records as the handler writes them.
#include "devices/geometrics_mfam/MfamPacket.h"
#include "tools/device_sim/lib/UdpDevices.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace Orv::Devices::Mfam;

void Check(bool condition) {
    if (!condition) std::abort();
}

volatile double g_sink = 0.0;

void Handle(const std::vector<std::uint8_t>& datagram) {
    MfamSamples samples{};
    const bool packet = ExtractSamples(datagram, samples);
    Check(packet == (datagram.size() == kPacketSize && datagram[0] == 'G' && datagram[11] == 'M'));
    if (!packet) return;
    SensorMap sensors;
    sensors[1] = MfamSensorRecord{};
    sensors[2] = MfamSensorRecord{};
    SYSTEMTIME pps{};
    for (const MfamSample& s : samples) {
        ApplySample(sensors, s, pps);
        for (const auto& [number, record] : sensors) {
            Check(record.counter >= 0 && record.counter <= 2047);
            Check(std::isfinite(record.field) && record.field >= 0.0);
            g_sink = g_sink + record.field + record.status;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Handle(std::vector<std::uint8_t>(data, data + size));

    // A simulator packet: its index from the first byte, its length moved by
    // the second, then (position, byte) pairs written into it.
    const std::uint8_t first = size > 0 ? data[0] : 0;
    std::vector<std::uint8_t> packet = Orv::Tools::DeviceSim::MfamPacket(first);
    if (size > 1 && (data[1] & 0x80)) packet.resize(packet.size() + (data[1] & 0x0F) - 8);
    for (std::size_t i = 2; i + 2 < size && !packet.empty(); i += 3)
        packet[((std::size_t(data[i]) << 8) | data[i + 1]) % packet.size()] = data[i + 2];
    Handle(packet);
    return 0;
}
