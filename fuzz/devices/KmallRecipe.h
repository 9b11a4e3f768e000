#pragma once
// Well-formed KMALL datagrams of every kind the parser knows (and one it
// does not), shaped by the fuzz input: kind, ping, sizes and counts, and
// the partitions a datagram is sent in (reordered, duplicated).

#include "tools/kmall_builder/KmallBuilder.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace OrvFuzz {

namespace B = Orv::Tools::KmallBuilder;

// Reads the input front to back; zeros once it is used up.
class Consumer {
public:
    Consumer(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
    bool Empty() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The datagram whole; `partitions` what is sent of it.
inline B::Bytes MakeDatagram(Consumer& c, std::vector<B::Bytes>& partitions)
{
    const std::uint8_t kind = c.U8() % 8;
    const std::uint16_t ping = c.U16();
    B::Bytes datagram;
    switch (kind) {
    case 0:
    case 1: {
        B::Mrz mrz;
        mrz.header.version = kind == 0 ? 2 : 3;
        mrz.common.pingCounter = ping;
        mrz.sectors.resize(c.U8() % 4);
        const std::size_t count = c.U8() % 40;
        mrz.numExtraDetections = static_cast<std::uint16_t>(count ? c.U8() % (count + 1) : 0);
        mrz.soundings = B::MakeSoundings(count, mrz.numExtraDetections, 3);
        mrz.numExtraDetectionClasses = c.U8() % 3;
        mrz.seabedImage.resize(c.U8());
        datagram = B::Build(mrz);
        break;
    }
    case 2:
    case 3: {
        B::Mwc mwc;
        mwc.header.version = kind == 2 ? 1 : 2;
        mwc.common.pingCounter = ping;
        mwc.phaseFlag = c.U8() % 3;
        mwc.beams = B::MakeBeams(c.U8() % 8, c.U8() % 24);
        datagram = B::Build(mwc);
        break;
    }
    case 4: {
        B::Spo spo;
        spo.positionText = "$GPGGA,120000.00,5000.0,N,00400.0,E,1,08,0.9,10.0,M,47.0,M,,*47\r\n";
        spo.positionText.resize(c.U8() % 80);
        datagram = B::Build(spo);
        break;
    }
    case 5: {
        B::Skm skm;
        skm.samples = B::MakeSamples(c.U8() % 5);
        datagram = B::Build(skm);
        break;
    }
    case 6: {
        B::Scl scl;
        scl.clockText = "$ZDA,120000.00,01,01,2024,00,00*hh\r\n";
        scl.clockTextBytes = c.U8() % 70;
        datagram = B::Build(scl);
        break;
    }
    default: datagram = B::Build(B::Header{"#IIP", 0}, B::Bytes(c.U8(), 0x41)); break;
    }
    const std::size_t parts = 1 + c.U8() % 4;
    if (kind <= 3 && parts > 1) {
        partitions = B::SplitIntoPartitions(datagram, parts);
        if (c.U8() & 1) std::swap(partitions.front(), partitions.back());
        if (c.U8() & 1) partitions.push_back(partitions.front());  // a duplicate
    } else {
        partitions = {datagram};
    }
    return datagram;
}

}  // namespace OrvFuzz
