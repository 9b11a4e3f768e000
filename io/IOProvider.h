#pragma once
// Base of the concrete providers: turns what happens on an io thread into
// time-stamped events in a mutex-guarded queue, and hands the whole queue to
// the subscribers when the driver thread calls ProcessEvents.

#include "io/IIOProvider.h"

#include <mutex>
#include <vector>

namespace Orv::Logging {
class ILogger;
}
namespace Orv::IO {
class ITimeProvider;
}

namespace Orv::IO::Provider {

class CRawDataFrame;

class CIOProvider : public IIOProvider, public Event::IEventVisitor {
public:
    // A driver that stops calling ProcessEvents must not exhaust memory:
    // beyond these limits new events are dropped, counted, and reported by
    // one Error event at the next ProcessEvents.
    static constexpr std::size_t kDefaultMaxQueuedEvents = 65536;
    static constexpr std::size_t kDefaultMaxQueuedBytes = 128u * 1024u * 1024u;

    CIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger);
    ~CIOProvider() override;
    CIOProvider(const CIOProvider&) = delete;
    CIOProvider& operator=(const CIOProvider&) = delete;

    void Send(const uint8_t* data, std::size_t size, std::shared_ptr<IEndpointDefinition> destination) override;
    void ProcessEvents() override;
    const std::string& GetName() const override { return m_name; }

    std::unique_ptr<Subscription> SubscribeToDataReceivedEvent(DataReceivedCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToDataSentEvent(DataSentCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToConnectionEstablishedEvent(ConnectionEstablishedCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToConnectionLostEvent(ConnectionLostCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToErrorEvent(ErrorCallback callback) override;

    void SetEventQueueLimits(std::size_t maxEvents, std::size_t maxBytes);

    // Fire the signal of the event's type with the event and this provider.
    void Visit(const Event::Error& event) override;
    void Visit(const Event::DataSent& event) override;
    void Visit(const Event::DataReceived& event) override;
    void Visit(const Event::ConnectionLost& event) override;
    void Visit(const Event::ConnectionEstablished& event) override;

protected:
    virtual void SendData(std::shared_ptr<CRawDataFrame> frame) = 0;
    // Called on the io thread for every completed reception.
    virtual void OnDataReceived(const uint8_t* data, std::size_t size, std::shared_ptr<IEndpointDefinition> source);
    virtual void OnDataSent() {}
    virtual void OnConnectionLoss(std::shared_ptr<IEndpointDefinition> endpoint);
    virtual void OnNewConnection(std::shared_ptr<IEndpointDefinition> endpoint);
    // Queues an Error event and logs the message at severity 4.
    virtual void OnError(const std::string& message);
    virtual void Start() = 0;

    void QueueEvent(std::shared_ptr<Event::IOProviderEvent> event);
    // The datagrams of one wake-up, queued in order under one lock; `events`
    // is left empty with its capacity, for the next batch.
    void QueueReceived(std::vector<std::shared_ptr<Event::DataReceived>>& events);
    CORVTime Now() const;
    void Log(int severity, const std::string& text) const;
    Logging::ILogger* GetLogger() const { return m_logger; }

private:
    struct Signals;
    using EventList = std::vector<std::shared_ptr<Event::IOProviderEvent>>;

    // Takes one event under m_eventsMutex; false when the limits drop it.
    bool Admit(std::shared_ptr<Event::IOProviderEvent>&& event, std::size_t bytes);

    Logging::ILogger* m_logger;
    EventList m_events;
    // The list delivered last, kept for its capacity: a pass allocates nothing.
    EventList m_spare;
    std::mutex m_eventsMutex;
    ITimeProvider* m_timeProvider;
    std::string m_name;
    std::unique_ptr<Signals> m_signals;

    // Guarded by m_eventsMutex.
    std::size_t m_queuedBytes = 0;
    std::size_t m_maxEvents = kDefaultMaxQueuedEvents;
    std::size_t m_maxBytes = kDefaultMaxQueuedBytes;
    std::size_t m_droppedEvents = 0;
    std::size_t m_droppedBytes = 0;
};

}  // namespace Orv::IO::Provider
