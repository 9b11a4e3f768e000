/*
 * Collects a provider's events into plain vectors that a test can inspect after pumping. The
 * constructor registers four handlers that capture this, so the recorder must stay at one address
 * while they are connected, and the provider must be alive whenever Pump is called. The vectors
 * have no lock, so they must not be read while a handler runs on another thread.
 */
#pragma once
// Subscribes to every event of a provider and keeps what arrived.

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/IIOProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvTest {

struct EventRecorder {
    explicit EventRecorder(Orv::IO::Provider::IIOProvider& provider) : provider(provider)
    {
        using namespace Orv::IO::Provider;
        subscriptions.push_back(provider.SubscribeToDataReceivedEvent([this](const Event::DataReceived& e, IIOProvider&) {
            const auto& bytes = e.GetData()->bytes;
            data.push_back({{bytes.begin(), bytes.end()}, e.GetSource()});
            // The stream joins the bytes of all sources in order of arrival, for tests where the
            // chunk boundaries do not matter.
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }));
        subscriptions.push_back(provider.SubscribeToConnectionEstablishedEvent(
            [this](const Event::ConnectionEstablished& e, IIOProvider&) { established.push_back(e.GetEndpoint()); }));
        subscriptions.push_back(provider.SubscribeToConnectionLostEvent(
            [this](const Event::ConnectionLost& e, IIOProvider&) { lost.push_back(e.GetEndpoint()); }));
        subscriptions.push_back(provider.SubscribeToErrorEvent(
            [this](const Event::Error& e, IIOProvider&) { errors.push_back(e.ToString()); }));
    }

    void Pump() { provider.ProcessEvents(); }
    // Counts matching messages, not matches: a text that holds the part twice adds 1.
    std::size_t ErrorsContaining(const std::string& part) const
    {
        std::size_t n = 0;
        for (const auto& e : errors)
            n += e.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    struct Data {
        std::vector<uint8_t> bytes;
        std::shared_ptr<Orv::IO::Provider::IEndpointDefinition> source;
    };

    Orv::IO::Provider::IIOProvider& provider;
    std::vector<Data> data;
    std::vector<uint8_t> stream;
    std::vector<std::shared_ptr<Orv::IO::Provider::IEndpointDefinition>> established;
    std::vector<std::shared_ptr<Orv::IO::Provider::IEndpointDefinition>> lost;
    std::vector<std::string> errors;
    // Declared last and so destroyed first: the handles go before the vectors that the handlers
    // write to.
    std::vector<std::unique_ptr<Orv::IO::Subscription>> subscriptions;
};

}  // namespace OrvTest
