/*
 * Carries what happened on a transport, stamped with a time, in a small class hierarchy that is
 * read through a visitor. Code holding only an IOProviderEvent calls Accept, and the concrete
 * class passes itself to the matching Visit overload, so the receiver gets the full type without
 * casts. Chunks and endpoints are held by shared pointer, so copies of an event refer to the same
 * objects.
 */
#pragma once
// Events that a provider's io thread queues and the driver thread delivers
// through ProcessEvents.

#include "foundation/time/OrvTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Orv::IO {
// Declared only, since a shared pointer to an incomplete type is enough here; code that reads the
// chunk needs io/DataChunk.h.
struct CDataChunk;
}
namespace Orv::IO::Provider {
class IEndpointDefinition;
}

namespace Orv::IO::Provider::Event {

// IEventVisitor names these types before they are defined.
class Error;
class DataSent;
class DataReceived;
class ConnectionLost;
class ConnectionEstablished;

// Has one pure overload for each concrete event, so a new event type needs a Visit here and in
// every class that implements the visitor.
class IEventVisitor {
public:
    virtual ~IEventVisitor() = default;
    virtual void Visit(const Error& event) = 0;
    virtual void Visit(const DataSent& event) = 0;
    virtual void Visit(const DataReceived& event) = 0;
    virtual void Visit(const ConnectionLost& event) = 0;
    virtual void Visit(const ConnectionEstablished& event) = 0;
};

class IOProviderEvent {
public:
    explicit IOProviderEvent(const CORVTime& time) : time(time) {}
    virtual ~IOProviderEvent() = default;
    virtual CORVTime GetTime() const { return time; }
    virtual std::string ToString() const = 0;
    // Each concrete class has to override this itself: only there does *this have the static type
    // that selects the right Visit overload.
    virtual void Accept(IEventVisitor& visitor) const = 0;

protected:
    CORVTime time;
};

class DataReceived : public IOProviderEvent {
public:
    // Copies the bytes into a new chunk stamped with `time`.
    DataReceived(const CORVTime& time, const uint8_t* data, std::size_t size,
                 std::shared_ptr<IEndpointDefinition> source);
    // Takes an existing chunk; the event's time is the chunk's time.
    DataReceived(std::shared_ptr<CDataChunk> data, std::shared_ptr<IEndpointDefinition> source);

    // Hands out the event's own chunk, not a copy: a subscriber that splits it or appends to it
    // changes what later subscribers of the same event see.
    std::shared_ptr<CDataChunk> GetData() const { return m_data; }
    std::shared_ptr<IEndpointDefinition> GetSource() const { return m_source; }
    std::size_t Size() const;

    // "Received %1% bytes of data from %2%"
    std::string ToString() const override;
    void Accept(IEventVisitor& visitor) const override { visitor.Visit(*this); }

private:
    std::shared_ptr<CDataChunk> m_data;
    std::shared_ptr<IEndpointDefinition> m_source;
};

class ConnectionEstablished : public IOProviderEvent {
public:
    ConnectionEstablished(const CORVTime& time, std::shared_ptr<IEndpointDefinition> endpoint)
        : IOProviderEvent(time), m_endpoint(std::move(endpoint)) {}
    // May be null; ToString then leaves the name empty.
    std::shared_ptr<IEndpointDefinition> GetEndpoint() const { return m_endpoint; }
    // "Established connection with %1%"
    std::string ToString() const override;
    void Accept(IEventVisitor& visitor) const override { visitor.Visit(*this); }

private:
    std::shared_ptr<IEndpointDefinition> m_endpoint;
};

class ConnectionLost : public IOProviderEvent {
public:
    ConnectionLost(const CORVTime& time, std::shared_ptr<IEndpointDefinition> endpoint)
        : IOProviderEvent(time), m_endpoint(std::move(endpoint)) {}
    std::shared_ptr<IEndpointDefinition> GetEndpoint() const { return m_endpoint; }
    // "Lost connection with %1%"
    std::string ToString() const override;
    void Accept(IEventVisitor& visitor) const override { visitor.Visit(*this); }

private:
    std::shared_ptr<IEndpointDefinition> m_endpoint;
};

class Error : public IOProviderEvent {
public:
    Error(const CORVTime& time, std::string message) : IOProviderEvent(time), m_message(std::move(message)) {}
    const std::string& GetMessage() const { return m_message; }
    std::string ToString() const override { return m_message; }
    void Accept(IEventVisitor& visitor) const override { visitor.Visit(*this); }

private:
    std::string m_message;
};

// No provider makes one; the type exists for the subscription interface.
class DataSent : public IOProviderEvent {
public:
    explicit DataSent(const CORVTime& time) : IOProviderEvent(time) {}
    std::string ToString() const override { return {}; }
    void Accept(IEventVisitor& visitor) const override { visitor.Visit(*this); }
};

}  // namespace Orv::IO::Provider::Event
