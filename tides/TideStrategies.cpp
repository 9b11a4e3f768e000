/*
 * Saves, restores, compares and creates tide strategies. The base class handles the name and id
 * and hands the rest of the record to WriteOwn and ReadOwn; the kinds with sources open a second
 * gap in that part through WriteExtra and ReadExtra. The record holds no type id, so the reader
 * must already have an object of the right kind, for example from CreateTideStrategy. Each write
 * method and its read counterpart must keep the same field order.
 */
#include "tides/TideStrategies.h"

#include "tides/TideArchive.h"

#include <typeinfo>

namespace Orv::Tides {

// Leaves the kind's own fields alone, which is why serialize_from calls ResetOwn as well.
void CTideStrategyBase::Clear() {
    m_id = 0;
    m_name.clear();
}

void CTideStrategyBase::serialize_to(Orv::IArchive& archive, int) const {
    archive.WriteInt32(1);
    archive.WriteString(m_name);
    // A negative id survives the unsigned field: -1 is stored as 4294967295 and cast back to -1 on
    // reading.
    archive.WriteUInt32(static_cast<std::uint32_t>(m_id));
    WriteOwn(archive);
}

void CTideStrategyBase::serialize_from(Orv::IArchive& archive) {
    // Both resets come before the first read. ReadOwn appends source ids, so without them the old
    // sources would stay in front of the new ones.
    Clear();
    ResetOwn();
    if (ReadRecordVersion(archive) != 1) RefuseVersion(archive, "Orv::Tides::CTideStrategyBase::serialize_from");
    archive.ReadString(m_name);
    std::uint32_t id = 0;
    archive.ReadUInt32(id);
    m_id = static_cast<int>(id);
    ReadOwn(archive);
}

// The typeid test is what makes the static_cast in the overrides valid, so an override must call
// its parent's Equals first and stop on false.
bool CTideStrategyBase::Equals(const CTideStrategyBase& other) const {
    return m_id == other.m_id && m_name == other.m_name && GetType() == other.GetType() &&
           typeid(*this) == typeid(other);
}

void CTideStrategyWithSources::ResetOwn() {
    m_sources.clear();
    m_option1 = -1;
    m_option2 = 0.0F;
    m_useTimeout = false;
    // Goes back to the constructor's value: 60 for Gauge and Closest, 300 for File.
    m_timeout = m_defaultTimeout;
}

bool CTideStrategyWithSources::Equals(const CTideStrategyBase& other) const {
    if (!CTideStrategyBase::Equals(other)) return false;
    const auto& o = static_cast<const CTideStrategyWithSources&>(other);
    // Source order counts: {1, 2} and {2, 1} are different.
    return m_sources == o.m_sources && m_option1 == o.m_option1 && m_option2 == o.m_option2 &&
           m_useTimeout == o.m_useTimeout && m_timeout == o.m_timeout;
}

void CTideStrategyWithSources::WriteOwn(Orv::IArchive& archive) const {
    // Only version 2 is written, so a version 1 record that is read and saved again loses its
    // dropped fields.
    archive.WriteInt32(2);
    archive.WriteInt32(m_option1);
    archive.WriteFloat(m_option2);
    archive.WriteBool(m_useTimeout);
    archive.WriteFloat(m_timeout);
    WriteExtra(archive);
    archive.WriteUInt32(static_cast<std::uint32_t>(m_sources.size()));
    for (const std::uint32_t id : m_sources) archive.WriteUInt32(id);
}

void CTideStrategyWithSources::ReadOwn(Orv::IArchive& archive) {
    const std::int32_t version = ReadRecordVersion(archive);
    if (version != 1 && version != 2) RefuseVersion(archive, ReaderName());
    archive.ReadInt32(m_option1);
    archive.ReadFloat(m_option2);
    // Version 1 has a float and an integer here, and three flag and float pairs after the
    // time-out. They are read only to move the archive on to the next kept field.
    if (version == 1) {
        float droppedFloat = 0.0F;
        std::int32_t droppedInt = 0;
        archive.ReadFloat(droppedFloat);
        archive.ReadInt32(droppedInt);
    }
    archive.ReadBool(m_useTimeout);
    archive.ReadFloat(m_timeout);
    if (version == 1) {
        for (int i = 0; i < 3; ++i) {
            bool droppedFlag = false;
            float droppedValue = 0.0F;
            archive.ReadBool(droppedFlag);
            archive.ReadFloat(droppedValue);
        }
    }
    // Closest takes its option 3 here in both versions; for Gauge and File the call does nothing.
    ReadExtra(archive);
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // One by one: a corrupt count ends at the archive's end with its error
    // rather than in a huge reservation.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        archive.ReadUInt32(id);
        m_sources.push_back(id);
    }
}

void CTideStrategyClosest::ResetOwn() {
    // The override replaces the parent's reset, so the shared fields are cleared only through this
    // call.
    CTideStrategyWithSources::ResetOwn();
    m_option3 = 0;
}

bool CTideStrategyClosest::Equals(const CTideStrategyBase& other) const {
    return CTideStrategyWithSources::Equals(other) && m_option3 == static_cast<const CTideStrategyClosest&>(other).m_option3;
}

void CTideStrategyClosest::WriteExtra(Orv::IArchive& archive) const { archive.WriteUInt32(m_option3); }

void CTideStrategyClosest::ReadExtra(Orv::IArchive& archive) { archive.ReadUInt32(m_option3); }

void CTideStrategyDisabled::WriteOwn(Orv::IArchive& archive) const { archive.WriteInt32(1); }

void CTideStrategyDisabled::ReadOwn(Orv::IArchive& archive) {
    if (ReadRecordVersion(archive) != 1) RefuseVersion(archive, "Orv::Tides::CTideStrategyDisabled::serialize_from");
}

void CTideStrategyMWLM::WriteOwn(Orv::IArchive& archive) const { archive.WriteInt32(1); }

void CTideStrategyMWLM::ReadOwn(Orv::IArchive& archive) {
    if (ReadRecordVersion(archive) != 1) RefuseVersion(archive, "Orv::Tides::CTideStrategyMWLM::serialize_from");
}

// Repeats the member initialisers in the header. Change both together, or a reused object and a
// new one start from different values.
void CTideStrategyComputed::ResetOwn() {
    m_a = -1;
    m_b = 0.0F;
    m_c = 10.0F;
    m_d = 1;
    m_useTimeout = false;
    m_timeout = 60.0F;
    m_e = -1;
}

bool CTideStrategyComputed::Equals(const CTideStrategyBase& other) const {
    if (!CTideStrategyBase::Equals(other)) return false;
    const auto& o = static_cast<const CTideStrategyComputed&>(other);
    return m_a == o.m_a && m_b == o.m_b && m_c == o.m_c && m_d == o.m_d && m_useTimeout == o.m_useTimeout &&
           m_timeout == o.m_timeout && m_e == o.m_e;
}

void CTideStrategyComputed::WriteOwn(Orv::IArchive& archive) const {
    archive.WriteInt32(1);
    archive.WriteInt32(m_a);
    archive.WriteFloat(m_b);
    archive.WriteFloat(m_c);
    archive.WriteInt32(m_d);
    archive.WriteBool(m_useTimeout);
    archive.WriteFloat(m_timeout);
    archive.WriteInt32(m_e);
}

void CTideStrategyComputed::ReadOwn(Orv::IArchive& archive) {
    if (ReadRecordVersion(archive) != 1) RefuseVersion(archive, "Orv::Tides::CTideStrategyComputed::serialize_from");
    archive.ReadInt32(m_a);
    archive.ReadFloat(m_b);
    archive.ReadFloat(m_c);
    archive.ReadInt32(m_d);
    archive.ReadBool(m_useTimeout);
    archive.ReadFloat(m_timeout);
    archive.ReadInt32(m_e);
    // A stored -2 becomes -1, the default; other values are kept as read.
    if (m_e == -2) m_e = -1;
}

std::unique_ptr<CTideStrategyBase> CreateTideStrategy(int type) {
    switch (type) {
        case CTideStrategyGauge::kType: return std::make_unique<CTideStrategyGauge>();
        case CTideStrategyClosest::kType: return std::make_unique<CTideStrategyClosest>();
        case CTideStrategyMWLM::kType: return std::make_unique<CTideStrategyMWLM>();
        case CTideStrategyComputed::kType: return std::make_unique<CTideStrategyComputed>();
        case CTideStrategyFile::kType: return std::make_unique<CTideStrategyFile>();
        case CTideStrategyDisabled::kType: return std::make_unique<CTideStrategyDisabled>();
        default: return nullptr;
    }
}

// The pointer is borrowed: the collection's element still owns the strategy. Elements must not be
// null, since the loop dereferences each one it passes.
CTideStrategyBase* CTideStrategyCollection::FindByType(int type) const {
    for (const auto& s : Elements())
        if (s->GetType() == type) return s.get();
    return nullptr;
}

}  // namespace Orv::Tides
