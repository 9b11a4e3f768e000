#pragma once
// Orv::Decode::Kongsberg::KMALL::Parser: recognises the five datagram types
// the driver reads, lays a view over the datagram, writes one trace line
// (KLog, Info) and hands the view to its listener. Any other type is only
// traced. A ParseError, from the views or from the listener, is logged
// (KLog, Error) and the datagram dropped; other exceptions pass.

#include "devices/kmall/decode/Datagrams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Orv::IO {
struct CDataChunk;
}

namespace Orv::Decode::Kongsberg::KMALL {

// The views live only during the call: copy what you keep.
class ParserListener {
public:
    virtual ~ParserListener() = default;
    virtual void OnMRZ(const MRZDatagram& datagram) = 0;
    virtual void OnMWC(const MWCDatagram& datagram) = 0;
    virtual void OnSPO(const SPODatagram& datagram) = 0;
    virtual void OnSKM(const SKMDatagram& datagram) = 0;
    virtual void OnSCL(const SCLDatagram& datagram) = 0;
};

class Parser {
public:
    // The listener is not owned and may be null (then nothing is handed on).
    explicit Parser(ParserListener* listener) : m_listener(listener) {}

    // One complete datagram; fewer than 20 bytes (or none) are ignored.
    void Parse(const std::shared_ptr<Orv::IO::CDataChunk>& datagram);
    void Parse(const std::uint8_t* data, std::size_t length);

private:
    ParserListener* m_listener;
};

}  // namespace Orv::Decode::Kongsberg::KMALL
