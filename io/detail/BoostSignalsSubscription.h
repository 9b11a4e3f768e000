#pragma once
// Internal: the subscription over one Boost.Signals2 connection. Kept out of
// the public headers so that only the io library compiles Signals2.

#include "io/Subscription.h"

#include <boost/signals2/connection.hpp>

namespace Orv::IO {

class BoostSignalsSubsciption : public Subscription {
public:
    explicit BoostSignalsSubsciption(boost::signals2::connection connection) : m_connection(std::move(connection)) {}
    // Scoped: the destructor disconnects.
    void Unsubscribe() override { m_connection.disconnect(); }

private:
    boost::signals2::scoped_connection m_connection;
};

}  // namespace Orv::IO
