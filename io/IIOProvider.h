#pragma once
// The one interface through which the device handlers reach every transport.
// Send, ProcessEvents, Reset and the subscriptions are called on the driver
// thread; the callbacks run on the thread that calls ProcessEvents.

#include "io/Events.h"
#include "io/Subscription.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Orv::IO::Provider {

class IEndpointDefinition;
class IIOProvider;

using DataReceivedCallback = std::function<void(const Event::DataReceived&, IIOProvider&)>;
using DataSentCallback = std::function<void(const Event::DataSent&, IIOProvider&)>;
using ConnectionEstablishedCallback = std::function<void(const Event::ConnectionEstablished&, IIOProvider&)>;
using ConnectionLostCallback = std::function<void(const Event::ConnectionLost&, IIOProvider&)>;
using ErrorCallback = std::function<void(const Event::Error&, IIOProvider&)>;

class IIOProvider {
public:
    virtual ~IIOProvider() = default;

    // Copies the bytes at once and queues them for the io thread; an empty
    // destination means the provider's default peer.
    virtual void Send(const uint8_t* data, std::size_t size, std::shared_ptr<IEndpointDefinition> destination) = 0;
    // Delivers every event queued so far to its subscribers.
    virtual void ProcessEvents() = 0;
    virtual const std::string& GetName() const = 0;
    // Stops and restarts the provider's sockets and io thread.
    virtual void Reset() = 0;

    // The returned handle disconnects when destroyed.
    virtual std::unique_ptr<Subscription> SubscribeToDataReceivedEvent(DataReceivedCallback callback) = 0;
    virtual std::unique_ptr<Subscription> SubscribeToDataSentEvent(DataSentCallback callback) = 0;
    virtual std::unique_ptr<Subscription> SubscribeToConnectionEstablishedEvent(ConnectionEstablishedCallback callback) = 0;
    virtual std::unique_ptr<Subscription> SubscribeToConnectionLostEvent(ConnectionLostCallback callback) = 0;
    virtual std::unique_ptr<Subscription> SubscribeToErrorEvent(ErrorCallback callback) = 0;
};

}  // namespace Orv::IO::Provider
