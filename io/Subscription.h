#pragma once
// Handles that link a callback to a provider's or packetizer's signal.
// Destroying a handle disconnects it, so a callback never outlives the
// object that subscribed it; keep the handle for as long as the callback
// must be called.

#include <memory>
#include <vector>

namespace Orv::IO {

class Subscription {
public:
    virtual ~Subscription() = default;
    // Cuts the link; calling it again does nothing.
    virtual void Unsubscribe() = 0;
};

// Several subscriptions cut together (one per member of a collection).
class SubscriptionCollection : public Subscription {
public:
    void Add(std::unique_ptr<Subscription> subscription);
    void Unsubscribe() override;
    std::size_t Size() const { return m_subscriptions.size(); }

private:
    std::vector<std::unique_ptr<Subscription>> m_subscriptions;
};

}  // namespace Orv::IO
