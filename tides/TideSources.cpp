/*
 * Saves, restores, compares and finds tide sources. The base class writes its version and id, then
 * calls the WriteOwn hook for the fields of the concrete kind; loading goes the same way through
 * ReadOwn, after a reset. Records nest without field tags, so a read must mirror its write in
 * order and type, or what follows in the archive is misread. Lookups scan the inherited collection
 * and pick out a kind by dynamic_cast.
 */
#include "tides/TideSources.h"

#include "tides/TideArchive.h"

namespace Orv::Tides {

void CTideSourceBase::serialize_to(Orv::IArchive& archive, int) const {
    archive.WriteInt32(1);
    archive.WriteUInt32(m_id);
    WriteOwn(archive);
}

void CTideSourceBase::serialize_from(Orv::IArchive& archive) {
    // Both resets come before the first read. Clear zeroes only the id, so the derived fields need
    // ResetOwn; without it a reused object would keep old values where an older record has no
    // data.
    Clear();
    ResetOwn();
    if (ReadRecordVersion(archive) != 1) RefuseVersion(archive, "Orv::Tides::CTideSourceBase::serialize_from");
    archive.ReadUInt32(m_id);
    ReadOwn(archive);
}

void CTideSourceBase::Dump(std::ostream& out) const {
    out << "===================" << std::endl << "CTideSourceBase" << std::endl << "_id: " << m_id << std::endl;
}

// The cast yields null for another kind of source, so a file source never matches an observation,
// even with equal numbers. Paths are compared as exact text, case included.
bool CTideSourceFile::IsSameSource(const CTideSourceBase& other) const {
    const auto* o = dynamic_cast<const CTideSourceFile*>(&other);
    return o != nullptr && o->m_nodeId == m_nodeId && o->m_path == m_path;
}

bool CTideSourceFile::Equals(const CTideSourceBase& other) const {
    return GetId() == other.GetId() && other.GetType() == kType && IsSameSource(other);
}

void CTideSourceFile::Dump(std::ostream& out) const {
    CTideSourceBase::Dump(out);
    out << "CTideSourceFile" << std::endl
        << "_node_id: " << m_nodeId << std::endl
        << "_file_path: " << m_path << std::endl;
}

void CTideSourceFile::ResetOwn() {
    m_nodeId = 0;
    m_path.clear();
}

void CTideSourceFile::WriteOwn(Orv::IArchive& archive) const {
    archive.WriteInt32(1);
    archive.WriteUInt32(m_nodeId);
    archive.WriteString(m_path);
}

void CTideSourceFile::ReadOwn(Orv::IArchive& archive) {
    if (ReadRecordVersion(archive) != 1) RefuseVersion(archive, "Orv::Tides::CTideSourceFile::serialize_from");
    archive.ReadUInt32(m_nodeId);
    archive.ReadString(m_path);
}

void CTideSourceClipping::serialize_to(Orv::IArchive& archive, int) const {
    archive.WriteInt32(0);
    archive.WriteBool(enabled);
    archive.WriteDouble(lower);
    archive.WriteDouble(upper);
}

void CTideSourceClipping::serialize_from(Orv::IArchive& archive) {
    *this = CTideSourceClipping();
    ReadRecordVersion(archive);
    archive.ReadBool(enabled);
    archive.ReadDouble(lower);
    archive.ReadDouble(upper);
}

void CTideSourceFiltering::serialize_to(Orv::IArchive& archive, int) const {
    archive.WriteInt32(2);
    archive.WriteBool(enabled);
    archive.WriteInt32(integerParameter);
    archive.WriteDouble(realParameter);
}

void CTideSourceFiltering::serialize_from(Orv::IArchive& archive) {
    *this = CTideSourceFiltering();
    ReadRecordVersion(archive);
    archive.ReadBool(enabled);
    archive.ReadInt32(integerParameter);
    archive.ReadDouble(realParameter);
}

bool CTideSourceObservation::IsSameSource(const CTideSourceBase& other) const {
    const auto* o = dynamic_cast<const CTideSourceObservation*>(&other);
    return o != nullptr && o->m_observationId == m_observationId;
}

// Stricter than IsSameSource: the id and both settings blocks must match too. The doubles are
// compared exactly, so limits of 10.0 and 10.001 count as different.
bool CTideSourceObservation::Equals(const CTideSourceBase& other) const {
    const auto* o = dynamic_cast<const CTideSourceObservation*>(&other);
    return GetId() == other.GetId() && other.GetType() == kType && o != nullptr &&
           o->m_observationId == m_observationId && o->m_clipping == m_clipping && o->m_filtering == m_filtering;
}

void CTideSourceObservation::Dump(std::ostream& out) const {
    CTideSourceBase::Dump(out);
    out << "CTideSourceObservation" << std::endl << "_observation_id: " << m_observationId << std::endl;
}

void CTideSourceObservation::ResetOwn() {
    m_observationId = 0;
    m_clipping = CTideSourceClipping();
    m_filtering = CTideSourceFiltering();
}

void CTideSourceObservation::WriteOwn(Orv::IArchive& archive) const {
    // Written as 2 whatever version was loaded, so saving a source read from a version 1 record
    // upgrades it.
    archive.WriteInt32(2);
    archive.WriteUInt32(m_observationId);
    m_clipping.serialize_to(archive, 0);
    m_filtering.serialize_to(archive, 0);
}

void CTideSourceObservation::ReadOwn(Orv::IArchive& archive) {
    const std::int32_t version = ReadRecordVersion(archive);
    if (version != 1 && version != 2) RefuseVersion(archive, "Orv::Tides::CTideSourceObservation::serialize_from");
    archive.ReadUInt32(m_observationId);
    // Version 1 stops after the observation id, and reading on would consume data of the next
    // item. The blocks then keep the defaults from ResetOwn: both disabled, clipping from -10 to
    // 10, filtering with 2 and 0.2.
    if (version == 2) {
        m_clipping.serialize_from(archive);
        m_filtering.serialize_from(archive);
    }
}

CTideSourceFile* CTideSourceCollection::FindFileSource(std::uint32_t nodeId) const {
    for (const auto& s : Elements())
        if (auto* f = dynamic_cast<CTideSourceFile*>(s.get()); f && f->GetNodeId() == nodeId) return f;
    return nullptr;
}

// File sources fail the cast and are skipped, so a node id equal to the observation id cannot
// match. The pointer dangles once the collection is cleared.
CTideSourceObservation* CTideSourceCollection::FindObservationSource(std::uint32_t observationId) const {
    for (const auto& s : Elements())
        if (auto* o = dynamic_cast<CTideSourceObservation*>(s.get()); o && o->GetObservationId() == observationId)
            return o;
    return nullptr;
}

}  // namespace Orv::Tides
