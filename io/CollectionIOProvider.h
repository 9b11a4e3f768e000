#pragma once
// A provider made of providers: every call goes to each member in the order
// added, so a handler with several sockets subscribes, processes, sends and
// resets through one object. Callbacks receive the member that raised the
// event.

#include "io/IIOProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace Orv::IO::Provider {

class CCollectionIOProvider : public IIOProvider {
public:
    explicit CCollectionIOProvider(std::string name);
    ~CCollectionIOProvider() override;

    void Add(std::unique_ptr<IIOProvider> provider);
    std::size_t Size() const { return m_providers.size(); }

    void Send(const uint8_t* data, std::size_t size, std::shared_ptr<IEndpointDefinition> destination) override;
    void ProcessEvents() override;
    const std::string& GetName() const override { return m_name; }
    // Resets each member in order; an exception from one stops the walk.
    void Reset() override;

    std::unique_ptr<Subscription> SubscribeToDataReceivedEvent(DataReceivedCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToDataSentEvent(DataSentCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToConnectionEstablishedEvent(ConnectionEstablishedCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToConnectionLostEvent(ConnectionLostCallback callback) override;
    std::unique_ptr<Subscription> SubscribeToErrorEvent(ErrorCallback callback) override;

private:
    std::string m_name;
    std::vector<std::unique_ptr<IIOProvider>> m_providers;
};

}  // namespace Orv::IO::Provider
