/*
 * Gathers subscription handles, ignoring null ones on entry, so that one call cuts the links of
 * them all.
 */
#include "io/Subscription.h"

namespace Orv::IO {

void SubscriptionCollection::Add(std::unique_ptr<Subscription> subscription)
{
    if (subscription)
        m_subscriptions.push_back(std::move(subscription));
}

void SubscriptionCollection::Unsubscribe()
{
    for (auto& subscription : m_subscriptions)
        subscription->Unsubscribe();
}

}  // namespace Orv::IO
