/*
 * Builds received-data events and forms the readable text of the data and connection events. A
 * missing chunk counts as zero bytes and a missing endpoint as empty text, so events without them
 * can still be printed.
 */
#include "io/Events.h"

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"

#include <boost/format.hpp>

namespace Orv::IO::Provider::Event {

namespace {
std::string EndpointText(const std::shared_ptr<IEndpointDefinition>& endpoint)
{
    return endpoint ? endpoint->ToString() : std::string();
}
}  // namespace

DataReceived::DataReceived(const CORVTime& t, const uint8_t* data, std::size_t size,
                           std::shared_ptr<IEndpointDefinition> source)
    : IOProviderEvent(t), m_data(std::make_shared<CDataChunk>(data, size, t)), m_source(std::move(source))
{
}

// The base class is initialised before the members, so the chunk's time is read before data is
// moved away. A null chunk gives a default time.
DataReceived::DataReceived(std::shared_ptr<CDataChunk> data, std::shared_ptr<IEndpointDefinition> source)
    : IOProviderEvent(data ? data->time : CORVTime()), m_data(std::move(data)), m_source(std::move(source))
{
}

std::size_t DataReceived::Size() const
{
    return m_data ? m_data->bytes.size() : 0;
}

std::string DataReceived::ToString() const
{
    return (boost::format("Received %1% bytes of data from %2%") % Size() % EndpointText(m_source)).str();
}

std::string ConnectionEstablished::ToString() const
{
    return (boost::format("Established connection with %1%") % EndpointText(m_endpoint)).str();
}

std::string ConnectionLost::ToString() const
{
    return (boost::format("Lost connection with %1%") % EndpointText(m_endpoint)).str();
}

}  // namespace Orv::IO::Provider::Event
