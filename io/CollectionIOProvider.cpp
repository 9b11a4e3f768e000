/*
 * Makes a list of IO providers usable as one: sends, event processing, resets and subscriptions
 * are passed on to each provider in the order of adding. Null entries are skipped everywhere. A
 * subscription reaches only the providers present when it is made, so add them before subscribing.
 */
#include "io/CollectionIOProvider.h"

namespace Orv::IO::Provider {

namespace {

// The member pointer selects the event, so one loop serves all five. The caller gets a single
// handle for all the subscriptions, which is an empty collection, not null, when there are no
// providers.
template <typename Callback, typename SubscribeMember>
std::unique_ptr<Subscription> SubscribeAll(std::vector<std::unique_ptr<IIOProvider>>& providers,
                                           const Callback& callback, SubscribeMember subscribe)
{
    auto collection = std::make_unique<SubscriptionCollection>();
    for (auto& provider : providers)
        if (provider)
            collection->Add(((*provider).*subscribe)(callback));
    return collection;
}

}  // namespace

CCollectionIOProvider::CCollectionIOProvider(std::string name) : m_name(std::move(name)) {}

CCollectionIOProvider::~CCollectionIOProvider()
{
    // Destroys the providers first to last, an order the vector's own destructor does not promise.
    for (auto& provider : m_providers)
        provider.reset();
}

// Takes ownership. Calling this while one of the loops runs, say from a callback, could invalidate
// that loop's iterators.
void CCollectionIOProvider::Add(std::unique_ptr<IIOProvider> provider)
{
    m_providers.push_back(std::move(provider));
}

// The destination is copied for each provider, not moved, since the next one needs it too. An
// exception from one keeps the data from those after it.
void CCollectionIOProvider::Send(const uint8_t* data, std::size_t size,
                                 std::shared_ptr<IEndpointDefinition> destination)
{
    for (auto& provider : m_providers)
        if (provider)
            provider->Send(data, size, destination);
}

void CCollectionIOProvider::ProcessEvents()
{
    for (auto& provider : m_providers)
        if (provider)
            provider->ProcessEvents();
}

// Calls the provider's own Reset, not the pointer's reset, so the list keeps its providers.
void CCollectionIOProvider::Reset()
{
    for (auto& provider : m_providers)
        if (provider)
            provider->Reset();
}

std::unique_ptr<Subscription> CCollectionIOProvider::SubscribeToDataReceivedEvent(DataReceivedCallback callback)
{
    return SubscribeAll(m_providers, callback, &IIOProvider::SubscribeToDataReceivedEvent);
}

std::unique_ptr<Subscription> CCollectionIOProvider::SubscribeToDataSentEvent(DataSentCallback callback)
{
    return SubscribeAll(m_providers, callback, &IIOProvider::SubscribeToDataSentEvent);
}

// Connections are not merged: the callback is registered once with each provider.
std::unique_ptr<Subscription> CCollectionIOProvider::SubscribeToConnectionEstablishedEvent(
    ConnectionEstablishedCallback callback)
{
    return SubscribeAll(m_providers, callback, &IIOProvider::SubscribeToConnectionEstablishedEvent);
}

std::unique_ptr<Subscription> CCollectionIOProvider::SubscribeToConnectionLostEvent(ConnectionLostCallback callback)
{
    return SubscribeAll(m_providers, callback, &IIOProvider::SubscribeToConnectionLostEvent);
}

std::unique_ptr<Subscription> CCollectionIOProvider::SubscribeToErrorEvent(ErrorCallback callback)
{
    return SubscribeAll(m_providers, callback, &IIOProvider::SubscribeToErrorEvent);
}

}  // namespace Orv::IO::Provider
