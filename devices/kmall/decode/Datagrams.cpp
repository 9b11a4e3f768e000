/*
 * Places the elements of five datagram kinds over the raw bytes, front to back. After the fixed
 * offsets at the start, a position mostly comes from a length, count or stride read out of an
 * element placed earlier, so the assignments must keep their order. An element that does not fit
 * throws out of the constructor, so no half-placed datagram reaches a caller.
 */
#include "devices/kmall/decode/Datagrams.h"

namespace Orv::Decode::Kongsberg::KMALL {

namespace {
// The multibeam body follows the 20-byte header and the 4-byte partition; sensor datagrams have no
// partition, so their first element starts at 20.
constexpr std::size_t kPartitionOffset = 20;
constexpr std::size_t kCommonOffset = 24;
constexpr std::size_t kSensorCommonOffset = 20;
}  // namespace

MRZDatagram::MRZDatagram(const std::uint8_t* data, std::size_t length) : Datagram(data, length)
{
    m_partition = Partition(data, length, kPartitionOffset);
    m_common = MultibeamBody(data, length, kCommonOffset);

    // Ping information, receiver information and the extra detection classes
    // are placed from lengths and counts of the datagram: each is checked
    // like every other element before a field of it is read.
    const std::size_t pingInfoOffset = kCommonOffset + m_common.GetLength();
    m_pingInfo = PingInfo(data, length, pingInfoOffset);

    m_sectors = ElementList<SectorInfo>(data, length, pingInfoOffset + m_pingInfo.GetLength(),
                                        m_pingInfo.GetBytesPerTxSector(), m_pingInfo.GetNumTxSectors());

    m_rxInfo = RxInfo(data, length, m_sectors.GetEndOffset());

    // Passed as stride and as entry size: the class view has no fixed size, so even the last entry
    // must have its full stride available.
    const std::size_t classStride = m_rxInfo.GetBytesPerClass();
    m_extraDetectionClasses =
        ElementList<ExtraDetClassInfo>(data, length, m_rxInfo.GetOffset() + m_rxInfo.GetLength(), classStride,
                                       m_rxInfo.GetNumExtraDetectionClasses(), classStride);

    // One list holds both kinds: 400 main soundings and 10 extra detections give 410 entries, the
    // extra ones from index 400.
    const std::size_t soundingCount =
        static_cast<std::size_t>(m_rxInfo.GetMaxNumMainSoundings()) + m_rxInfo.GetNumExtraDetections();
    m_soundings = ElementList<SoundingDefinition>(data, length, m_extraDetectionClasses.GetEndOffset(),
                                                  m_rxInfo.GetBytesPerSounding(), soundingCount);

    m_seabedImageOffset = m_soundings.GetEndOffset();
}

MWCDatagram::MWCDatagram(const std::uint8_t* data, std::size_t length) : Datagram(data, length)
{
    m_partition = Partition(data, length, kPartitionOffset);
    m_common = MultibeamBody(data, length, kCommonOffset);

    m_txInfo = WaterColumnTxInfo(data, length, kCommonOffset + m_common.GetLength());
    m_txSectors = ElementList<WaterColumnTxSectorData>(data, length, m_txInfo.GetOffset() + m_txInfo.GetLength(),
                                                       m_txInfo.GetBytesPerTxSector(), m_txInfo.GetNumTxSectors());

    m_rxInfo = WaterColumnRxInfo(data, length, m_txSectors.GetEndOffset());

    const std::uint8_t entryBytes = m_rxInfo.GetBytesPerBeamEntry();
    const std::uint8_t phaseFlag = m_rxInfo.GetPhaseFlag();
    const std::size_t beamCount = m_rxInfo.GetNumBeams();
    // Beams differ in size, so positions are summed up instead of computed from a stride. With
    // phase flag 1, 16 entry bytes and 100 samples, the next beam starts 2 x 100 + 16 = 216 bytes
    // on.
    std::size_t offset = m_rxInfo.GetOffset() + m_rxInfo.GetLength();
    // Beams may be as short as 0 bytes (no samples, no entry bytes), so the
    // stated count is not bounded by the datagram's size: no reservation.
    for (std::size_t i = 0; i < beamCount; ++i) {
        m_beams.emplace_back(data, length, offset, entryBytes, phaseFlag);
        offset += m_beams.back().GetSize();
    }
}

SPODatagram::SPODatagram(const std::uint8_t* data, std::size_t length) : Datagram(data, length)
{
    m_sensorCommon = SensorCommon(data, length, kSensorCommonOffset);
    m_positionData = SensorPositionData(data, length, kSensorCommonOffset + SensorCommon::kSize);
}

SKMDatagram::SKMDatagram(const std::uint8_t* data, std::size_t length) : Datagram(data, length)
{
    m_info = KMBinaryInfo(data, length, kSensorCommonOffset);
    // Each sample needs 132 bytes, 120 of attitude and 12 of delayed heave, whatever stride is
    // stated.
    m_samples = ElementList<SKMSample>(data, length, kSensorCommonOffset + m_info.GetLength(),
                                       m_info.GetBytesPerSample(), m_info.GetNumSamples());
}

SCLDatagram::SCLDatagram(const std::uint8_t* data, std::size_t length) : Datagram(data, length)
{
    m_sensorCommon = SensorCommon(data, length, kSensorCommonOffset);
    // No bytes are required here, so a stated length that runs past the end gives an empty clock
    // text, not a ParseError.
    m_sensorData = SCLSensorData(data, length, kSensorCommonOffset + m_sensorCommon.GetLength());
}

}  // namespace Orv::Decode::Kongsberg::KMALL
