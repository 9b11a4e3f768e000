#pragma once
// The datagram objects of the parser: views that place the elements of one
// complete (and, for #MRZ and #MWC, reassembled) datagram. Construction reads
// the elements in the datagram's order and throws ParseError at the first
// one that does not fit. "The end of the datagram" is the end of the bytes
// handed in, whatever the header's length field says.

#include "devices/kmall/decode/Elements.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orv::Decode::Kongsberg::KMALL {

class Datagram {
public:
    const std::uint8_t* GetData() const { return m_data; }
    std::size_t GetLength() const { return m_length; }
    const EMdgmHeader& GetHeader() const { return m_header; }

protected:
    Datagram(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length), m_header(data, length) {}

    const std::uint8_t* m_data;
    std::size_t m_length;
    EMdgmHeader m_header;
};

// #MRZ: ranges and depths of one ping.
class MRZDatagram : public Datagram {
public:
    MRZDatagram(const std::uint8_t* data, std::size_t length);

    const Partition& GetPartition() const { return m_partition; }
    const MultibeamBody& GetCommon() const { return m_common; }
    const PingInfo& GetPingInfo() const { return m_pingInfo; }
    const ElementList<SectorInfo>& GetSectors() const { return m_sectors; }
    const RxInfo& GetRxInfo() const { return m_rxInfo; }
    const ElementList<ExtraDetClassInfo>& GetExtraDetectionClasses() const { return m_extraDetectionClasses; }
    // Main soundings, then extra detections.
    const ElementList<SoundingDefinition>& GetSoundings() const { return m_soundings; }
    // Where the seabed image samples start (not read).
    std::size_t GetSeabedImageOffset() const { return m_seabedImageOffset; }

private:
    Partition m_partition;
    MultibeamBody m_common;
    PingInfo m_pingInfo;
    ElementList<SectorInfo> m_sectors;
    RxInfo m_rxInfo;
    ElementList<ExtraDetClassInfo> m_extraDetectionClasses;
    ElementList<SoundingDefinition> m_soundings;
    std::size_t m_seabedImageOffset = 0;
};

// #MWC: the water column of one ping.
class MWCDatagram : public Datagram {
public:
    MWCDatagram(const std::uint8_t* data, std::size_t length);

    const Partition& GetPartition() const { return m_partition; }
    const MultibeamBody& GetCommon() const { return m_common; }
    const WaterColumnTxInfo& GetTxInfo() const { return m_txInfo; }
    const ElementList<WaterColumnTxSectorData>& GetTxSectors() const { return m_txSectors; }
    const WaterColumnRxInfo& GetRxInfo() const { return m_rxInfo; }
    const std::vector<WaterColumnRxBeamData>& GetBeams() const { return m_beams; }

private:
    Partition m_partition;
    MultibeamBody m_common;
    WaterColumnTxInfo m_txInfo;
    ElementList<WaterColumnTxSectorData> m_txSectors;
    WaterColumnRxInfo m_rxInfo;
    std::vector<WaterColumnRxBeamData> m_beams;
};

// #SPO: a position from the position sensor.
class SPODatagram : public Datagram {
public:
    SPODatagram(const std::uint8_t* data, std::size_t length);

    const SensorCommon& GetSensorCommon() const { return m_sensorCommon; }
    // Always 8 bytes after the SensorCommon start, whatever length it states.
    const SensorPositionData& GetPositionData() const { return m_positionData; }

private:
    SensorCommon m_sensorCommon;
    SensorPositionData m_positionData;
};

// #SKM: attitude samples with delayed heave.
class SKMDatagram : public Datagram {
public:
    SKMDatagram(const std::uint8_t* data, std::size_t length);

    const KMBinaryInfo& GetInfo() const { return m_info; }
    const ElementList<SKMSample>& GetSamples() const { return m_samples; }

private:
    KMBinaryInfo m_info;
    ElementList<SKMSample> m_samples;
};

// #SCL: clock data from the clock sensor.
class SCLDatagram : public Datagram {
public:
    SCLDatagram(const std::uint8_t* data, std::size_t length);

    const SensorCommon& GetSensorCommon() const { return m_sensorCommon; }
    // At the SensorCommon start plus its stated length.
    const SCLSensorData& GetSensorData() const { return m_sensorData; }

private:
    SensorCommon m_sensorCommon;
    SCLSensorData m_sensorData;
};

}  // namespace Orv::Decode::Kongsberg::KMALL
