#pragma once
// The clock the providers stamp their events with. The driver hands in its
// cycle time; the providers call it from their io threads, so an
// implementation must tolerate concurrent calls.

class CORVTime;

namespace Orv::IO {

class ITimeProvider {
public:
    virtual ~ITimeProvider() = default;
    virtual void GetTime(CORVTime& time) = 0;
};

}  // namespace Orv::IO
