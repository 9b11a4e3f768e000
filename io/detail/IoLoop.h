#pragma once
// Internal helpers shared by the providers' io threads (Asio stays here).

#include "io/EndpointDefinition.h"

// Asio is compiled once, in io/detail/AsioImplementation.cpp: a file that
// included it header-only beside it would carry a second, inline copy.
#ifndef BOOST_ASIO_SEPARATE_COMPILATION
#error "Asio is compiled separately: only the io library includes this header"
#endif

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>

#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace Orv::IO::Provider::Network::detail {

// Runs `closeAll` on the io thread (so the sockets are never touched by two
// threads at once), waits for the thread to run out of work and end, and
// readies the context for the next run. Completions still pending run here
// too, after the thread has ended, and must see the provider's stopping flag.
inline void RunOnIoThreadAndJoin(boost::asio::io_context& context, std::thread& ioThread,
                                 const std::function<void()>& closeAll)
{
    boost::asio::post(context, closeAll);
    if (ioThread.joinable() && ioThread.get_id() != std::this_thread::get_id())
        ioThread.join();
    context.restart();
    context.poll();
    context.restart();
}

// Stops the loop wherever it is and waits for the thread. Pending
// completions are discarded with the context.
inline void StopAndJoin(boost::asio::io_context& context, std::thread& ioThread)
{
    context.stop();
    if (ioThread.joinable() && ioThread.get_id() != std::this_thread::get_id())
        ioThread.join();
}

// Runs the context until it has no more work. A failure that escapes a
// handler is logged and the loop goes on, so the io thread never dies of it.
template <typename LogFunction>
void RunLoop(boost::asio::io_context& context, LogFunction&& log)
{
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception& e) {
            log(std::string(e.what()));
        } catch (...) {
            log(std::string("unknown failure"));
        }
    }
}

inline boost::asio::ip::address ToAsioAddress(const IPAddress& address)
{
    if (address.IsV4())
        return boost::asio::ip::address_v4(address.v4);
    return boost::asio::ip::address_v6(address.v6, address.scopeId);
}

inline IPAddress FromAsioAddress(const boost::asio::ip::address& address)
{
    if (address.is_v4())
        return IPAddress::FromV4HostOrder(address.to_v4().to_uint());
    const auto v6 = address.to_v6();
    return IPAddress::FromV6(v6.to_bytes(), v6.scope_id());
}

template <typename Endpoint>
std::string EndpointText(const Endpoint& endpoint)
{
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace Orv::IO::Provider::Network::detail
