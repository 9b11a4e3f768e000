/*
 * Stands in for an IO provider by keeping sent bytes in a list and subscriber callbacks in three
 * maps, one for each kind of event a test can fire. Subscribing goes through Add, which returns a
 * Handle that erases the map entry when it is ended or destroyed. Establish, Lose and Receive
 * build one event and call a snapshot of the matching map. The handles refer to maps inside the
 * provider, so the provider must outlive them.
 */
#pragma once
// A provider without a network for device-control tests and fuzz targets: it
// records what is sent and lets the test fire connection and data events,
// which reach the subscribers at once (as ProcessEvents would deliver them).

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Events.h"
#include "io/IIOProvider.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OrvTest {

// An endpoint that prints as the text it was given.
class TextEndpoint : public Orv::IO::Provider::IEndpointDefinition {
public:
    explicit TextEndpoint(std::string text) : m_text(std::move(text)) {}
    // Compares by printed text, so an endpoint of another class is equal when its ToString gives
    // the same string.
    bool Equals(const IEndpointDefinition& other) const override { return other.ToString() == m_text; }
    std::string ToString() const override { return m_text; }

private:
    std::string m_text;
};

class RecordingProvider : public Orv::IO::Provider::IIOProvider {
public:
    struct Sent {
        std::vector<std::uint8_t> bytes;
        std::shared_ptr<Orv::IO::Provider::IEndpointDefinition> destination;
    };

    void Send(const std::uint8_t* data, std::size_t size,
              std::shared_ptr<Orv::IO::Provider::IEndpointDefinition> destination) override {
        // The bytes are copied because the record outlives the call and the caller may reuse its
        // buffer.
        sent.push_back({std::vector<std::uint8_t>(data, data + size), std::move(destination)});
    }
    void ProcessEvents() override {}
    const std::string& GetName() const override { return m_name; }
    void Reset() override {}

    std::unique_ptr<Orv::IO::Subscription> SubscribeToDataReceivedEvent(
        Orv::IO::Provider::DataReceivedCallback callback) override {
        return Add(m_data, std::move(callback));
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToDataSentEvent(Orv::IO::Provider::DataSentCallback) override {
        // The callback is dropped, but the caller still gets a non-null subscription that it can
        // end like the others.
        return std::make_unique<Handle>([] {});
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToConnectionEstablishedEvent(
        Orv::IO::Provider::ConnectionEstablishedCallback callback) override {
        return Add(m_established, std::move(callback));
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToConnectionLostEvent(
        Orv::IO::Provider::ConnectionLostCallback callback) override {
        return Add(m_lost, std::move(callback));
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToErrorEvent(Orv::IO::Provider::ErrorCallback) override {
        return std::make_unique<Handle>([] {});
    }

    void Establish(const std::string& peer = "127.0.0.1:4001") {
        const Orv::IO::Provider::Event::ConnectionEstablished event(CORVTime(), std::make_shared<TextEndpoint>(peer));
        for (auto& [id, callback] : Copy(m_established)) callback(event, *this);
    }
    void Lose(const std::string& peer = "127.0.0.1:4001") {
        const Orv::IO::Provider::Event::ConnectionLost event(CORVTime(), std::make_shared<TextEndpoint>(peer));
        for (auto& [id, callback] : Copy(m_lost)) callback(event, *this);
    }
    void Receive(const std::vector<std::uint8_t>& bytes) {
        // The event gets a null endpoint, so a subscriber under test sees data without a sender.
        const Orv::IO::Provider::Event::DataReceived event(CORVTime(), bytes.data(), bytes.size(), nullptr);
        for (auto& [id, callback] : Copy(m_data)) callback(event, *this);
    }
    // Data-sent and error subscriptions are not stored and so not counted; zero shows that the
    // stored ones have ended.
    std::size_t Subscribers() const { return m_data.size() + m_established.size() + m_lost.size(); }

    std::vector<Sent> sent;

private:
    class Handle : public Orv::IO::Subscription {
    public:
        explicit Handle(std::function<void()> cut) : m_cut(std::move(cut)) {}
        ~Handle() override { Unsubscribe(); }
        void Unsubscribe() override {
            // The function is emptied before it runs, so ending a subscription by hand and then
            // destroying the handle erases the entry once.
            if (m_cut) std::exchange(m_cut, nullptr)();
        }

    private:
        std::function<void()> m_cut;
    };

    template <class F>
    std::unique_ptr<Orv::IO::Subscription> Add(std::map<int, F>& list, F callback) {
        const int id = m_next++;
        list.emplace(id, std::move(callback));
        // Captures the map by reference and the entry by id, which stays valid while other entries
        // come and go.
        return std::make_unique<Handle>([&list, id] { list.erase(id); });
    }
    // Subscribers may subscribe or end subscriptions while called.
    template <class F>
    static std::map<int, F> Copy(const std::map<int, F>& list) { return list; }

    std::string m_name = "recording provider";
    // Shared by the three maps and never reused; as ids rise, map order is the order of
    // subscription.
    int m_next = 0;
    std::map<int, Orv::IO::Provider::DataReceivedCallback> m_data;
    std::map<int, Orv::IO::Provider::ConnectionEstablishedCallback> m_established;
    std::map<int, Orv::IO::Provider::ConnectionLostCallback> m_lost;
};

}  // namespace OrvTest
