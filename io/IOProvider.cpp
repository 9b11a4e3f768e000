/*
 * Moves events from the threads that raise them to the subscribers, through one bounded queue. The
 * On... methods stamp an event with the current time and queue it, QueueReceived queues a
 * ready-made batch, and both paths go through Admit under m_eventsMutex and then notify EventWake.
 * ProcessEvents takes the whole queue in one swap and delivers it without the lock: Accept picks
 * the Visit overload, which fires the matching signal. In the other direction, Send copies the
 * bytes into a frame and hands it to SendData.
 */
#include "io/IOProvider.h"

#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/EventWake.h"
#include "io/ITimeProvider.h"
#include "io/detail/BoostSignalsSubscription.h"

#include <boost/format.hpp>
#include <boost/signals2/signal.hpp>

#include <exception>

namespace Orv::IO::Provider {

// One signal for each event type. The Visit overloads fire them, and subscribers get the provider
// as the second argument.
struct CIOProvider::Signals {
    boost::signals2::signal<void(const Event::DataReceived&, IIOProvider&)> dataReceived;
    boost::signals2::signal<void(const Event::DataSent&, IIOProvider&)> dataSent;
    boost::signals2::signal<void(const Event::ConnectionEstablished&, IIOProvider&)> connectionEstablished;
    boost::signals2::signal<void(const Event::ConnectionLost&, IIOProvider&)> connectionLost;
    boost::signals2::signal<void(const Event::Error&, IIOProvider&)> error;
};

namespace {

constexpr const char* kProcessEvents = "Orv::IO::Provider::CIOProvider::ProcessEvents";

// A subscriber that throws must neither keep the other subscribers of the
// same event from it nor lose the rest of the batch: each callback is
// guarded on its own and its failure logged.
template <typename EventType, typename Callback>
auto Guarded(Callback callback, Logging::ILogger* logger)
{
    // The logger is captured as a plain pointer, so it must outlive the subscription; null only
    // turns the logging off.
    return [callback = std::move(callback), logger](const EventType& event, IIOProvider& provider) {
        try {
            callback(event, provider);
        } catch (const std::exception& e) {
            if (logger)
                logger->Log(4, (boost::format("%1% %2%") % kProcessEvents %
                                ("a subscriber of " + provider.GetName() + " failed: " + e.what())).str());
        } catch (...) {
            if (logger)
                logger->Log(4, (boost::format("%1% %2%") % kProcessEvents %
                                ("a subscriber of " + provider.GetName() + " failed")).str());
        }
    };
}

// EventType is given explicitly because it cannot be deduced from the signal or the callback. The
// connection is wrapped in the handle that the subscriber keeps.
template <typename EventType, typename Signal, typename Callback>
std::unique_ptr<Subscription> Connect(Signal& signal, Callback callback, Logging::ILogger* logger)
{
    return std::make_unique<BoostSignalsSubsciption>(
        signal.connect(Guarded<EventType>(std::move(callback), logger)));
}

}  // namespace

CIOProvider::CIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger)
    : m_logger(logger), m_timeProvider(timeProvider), m_name(std::move(name)), m_signals(std::make_unique<Signals>())
{
}

// Defined here because the unique_ptr to Signals can only be destroyed where Signals is a complete
// type.
CIOProvider::~CIOProvider() = default;

void CIOProvider::Send(const uint8_t* data, std::size_t size, std::shared_ptr<IEndpointDefinition> destination)
{
    SendData(std::make_shared<CRawDataFrame>(data, size, std::move(destination)));
}

void CIOProvider::ProcessEvents()
{
    EventList batch;
    // The emptied list of the last pass is reused, so the queue gets its storage back in the swap
    // below and need not grow afresh each time.
    batch.swap(m_spare);
    std::size_t dropped = 0;
    std::size_t droppedBytes = 0;
    {
        // The lock covers only the swaps. Callbacks run after it is released, so they may cause
        // new events to be queued without a deadlock; those wait for the next ProcessEvents call.
        std::lock_guard lock(m_eventsMutex);
        batch.swap(m_events);
        // Reset together with the list, so the byte limit counts only what is still queued, not
        // the batch being delivered.
        m_queuedBytes = 0;
        std::swap(dropped, m_droppedEvents);
        std::swap(droppedBytes, m_droppedBytes);
    }
    for (auto& event : batch) {
        try {
            event->Accept(*this);
        } catch (const std::exception& e) {
            Log(4, (boost::format("%1% %2%") % kProcessEvents % e.what()).str());
        } catch (...) {
            Log(4, (boost::format("%1% %2%") % kProcessEvents % "unknown failure while delivering an event").str());
        }
        // Releases each event once delivered, so its chunk need not stay in memory until the whole
        // batch is done.
        event.reset();
    }
    batch.clear();
    m_spare.swap(batch);
    if (dropped > 0) {
        // Reported after the events that were kept: those came first.
        const std::string message = (boost::format("%1% event queue full: %2% events (%3% bytes) dropped") %
                                     m_name % dropped % droppedBytes).str();
        Log(4, message);
        // Delivered directly instead of being queued, where the limits that caused the drops could
        // discard it too.
        const Event::Error error(Now(), message);
        error.Accept(*this);
    }
}

std::unique_ptr<Subscription> CIOProvider::SubscribeToDataReceivedEvent(DataReceivedCallback callback)
{
    return Connect<Event::DataReceived>(m_signals->dataReceived, std::move(callback), m_logger);
}

std::unique_ptr<Subscription> CIOProvider::SubscribeToDataSentEvent(DataSentCallback callback)
{
    // The callback is still connected, so the caller gets a working handle.
    Log(3, "SubscribeToDataSentEvent method called, but this functionality is not supported in the IOProviders "
           "yet. Callback will thus never be called!");
    return Connect<Event::DataSent>(m_signals->dataSent, std::move(callback), m_logger);
}

std::unique_ptr<Subscription> CIOProvider::SubscribeToConnectionEstablishedEvent(ConnectionEstablishedCallback callback)
{
    return Connect<Event::ConnectionEstablished>(m_signals->connectionEstablished, std::move(callback), m_logger);
}

std::unique_ptr<Subscription> CIOProvider::SubscribeToConnectionLostEvent(ConnectionLostCallback callback)
{
    return Connect<Event::ConnectionLost>(m_signals->connectionLost, std::move(callback), m_logger);
}

std::unique_ptr<Subscription> CIOProvider::SubscribeToErrorEvent(ErrorCallback callback)
{
    return Connect<Event::Error>(m_signals->error, std::move(callback), m_logger);
}

// Applies to events admitted from now on; those already queued stay, even when they exceed the new
// limits.
void CIOProvider::SetEventQueueLimits(std::size_t maxEvents, std::size_t maxBytes)
{
    std::lock_guard lock(m_eventsMutex);
    m_maxEvents = maxEvents;
    m_maxBytes = maxBytes;
}

void CIOProvider::Visit(const Event::Error& event) { m_signals->error(event, *this); }
void CIOProvider::Visit(const Event::DataSent& event) { m_signals->dataSent(event, *this); }
void CIOProvider::Visit(const Event::DataReceived& event) { m_signals->dataReceived(event, *this); }
void CIOProvider::Visit(const Event::ConnectionLost& event) { m_signals->connectionLost(event, *this); }
void CIOProvider::Visit(const Event::ConnectionEstablished& event) { m_signals->connectionEstablished(event, *this); }

void CIOProvider::OnDataReceived(const uint8_t* data, std::size_t size, std::shared_ptr<IEndpointDefinition> source)
{
    QueueEvent(std::make_shared<Event::DataReceived>(Now(), data, size, std::move(source)));
}

void CIOProvider::OnConnectionLoss(std::shared_ptr<IEndpointDefinition> endpoint)
{
    // The text is taken first because the endpoint is moved into the event on the next line.
    const std::string text = endpoint ? endpoint->ToString() : std::string();
    QueueEvent(std::make_shared<Event::ConnectionLost>(Now(), std::move(endpoint)));
    Log(1, (boost::format("%1% %2%") % "Orv::IO::Provider::CIOProvider::OnConnectionLoss" % text).str());
}

void CIOProvider::OnNewConnection(std::shared_ptr<IEndpointDefinition> endpoint)
{
    const std::string text = endpoint ? endpoint->ToString() : std::string();
    QueueEvent(std::make_shared<Event::ConnectionEstablished>(Now(), std::move(endpoint)));
    Log(1, (boost::format("%1% %2%") % "Orv::IO::Provider::CIOProvider::OnNewConnection" % text).str());
}

void CIOProvider::OnError(const std::string& message)
{
    QueueEvent(std::make_shared<Event::Error>(Now(), message));
    Log(4, message);
}

void CIOProvider::QueueEvent(std::shared_ptr<Event::IOProviderEvent> event)
{
    if (!event)
        return;
    std::size_t bytes = 0;
    // Only received data counts towards the byte limit; other events count as 0 bytes but still
    // use a place in the queue.
    if (const auto* received = dynamic_cast<const Event::DataReceived*>(event.get()))
        bytes = received->Size();
    {
        std::lock_guard lock(m_eventsMutex);
        Admit(std::move(event), bytes);
    }
    // Called after the lock is released, so a driver thread woken by it does not have to wait for
    // this one.
    EventWake::Notify();
}

// Takes the lock and notifies once for the whole batch. Entries must not be null. The vector comes
// back empty, ready for the caller to fill again.
void CIOProvider::QueueReceived(std::vector<std::shared_ptr<Event::DataReceived>>& events)
{
    {
        std::lock_guard lock(m_eventsMutex);
        for (auto& event : events) {
            // Read before the call, since Admit may move the event away.
            const std::size_t bytes = event->Size();
            Admit(std::move(event), bytes);
        }
    }
    events.clear();
    EventWake::Notify();
}

// The caller must hold m_eventsMutex. The new event is refused, never an older one removed. With a
// limit of 1000 bytes and 900 queued, 200 more would make 1100 and are dropped, while a following
// 100 reach exactly 1000 and are kept. Drops are counted until ProcessEvents reports them.
bool CIOProvider::Admit(std::shared_ptr<Event::IOProviderEvent>&& event, std::size_t bytes)
{
    if (m_events.size() >= m_maxEvents || m_queuedBytes + bytes > m_maxBytes) {
        ++m_droppedEvents;
        m_droppedBytes += bytes;
        return false;
    }
    m_queuedBytes += bytes;
    m_events.push_back(std::move(event));
    return true;
}

CORVTime CIOProvider::Now() const
{
    // Without a time provider, the default-constructed time is returned.
    CORVTime time;
    if (m_timeProvider)
        m_timeProvider->GetTime(time);
    return time;
}

void CIOProvider::Log(int severity, const std::string& text) const
{
    if (m_logger)
        m_logger->Log(severity, text);
}

}  // namespace Orv::IO::Provider
