#pragma once
// Tide sources: where tide values come from, a tide file attached to a node
// or an observation with its clipping and filtering settings. Strategies
// refer to them by id.
//
// Stored form (the archive's typed values; strings in the archive's own form):
//   base: int32 1, uint32 id
//   file source: base, int32 1, uint32 node id, string file path
//   observation source: base, int32 2, uint32 observation id, clipping block
//     (int32 0, bool enabled, double lower, double upper), filtering block
//     (int32 2, bool enabled, int32 integer parameter, double real parameter).
// Version 1 of the observation source has neither block. Another version is
// refused with archive error 7, "Unsupported version in <method>".

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "foundation/archive/Archive.h"
#include "tides/TideCollection.h"

namespace Orv::Tides {

class CTideSourceBase : public Orv::ISerializable {
public:
    ~CTideSourceBase() override = default;

    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

    virtual int GetType() const = 0;
    virtual bool Equals(const CTideSourceBase& other) const = 0;
    bool Differs(const CTideSourceBase& other) const { return !Equals(other); }
    // Whether the other source refers to the same data, ids aside.
    virtual bool IsSameSource(const CTideSourceBase& other) const = 0;
    virtual std::unique_ptr<CTideSourceBase> Clone() const = 0;
    virtual void Dump(std::ostream& out) const;

    std::uint32_t GetId() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }
    void Clear() { m_id = 0; }

protected:
    virtual void ResetOwn() = 0;
    virtual void WriteOwn(Orv::IArchive& archive) const = 0;
    virtual void ReadOwn(Orv::IArchive& archive) = 0;

private:
    std::uint32_t m_id = 0;
};

class CTideSourceFile final : public CTideSourceBase {
public:
    static constexpr int kType = 2;
    int GetType() const override { return kType; }
    bool Equals(const CTideSourceBase& other) const override;
    bool IsSameSource(const CTideSourceBase& other) const override;
    std::unique_ptr<CTideSourceBase> Clone() const override { return std::make_unique<CTideSourceFile>(*this); }
    void Dump(std::ostream& out) const override;

    std::uint32_t GetNodeId() const { return m_nodeId; }
    void SetNodeId(std::uint32_t id) { m_nodeId = id; }
    const std::string& GetFilePath() const { return m_path; }
    void SetFilePath(std::string path) { m_path = std::move(path); }

protected:
    void ResetOwn() override;
    void WriteOwn(Orv::IArchive& archive) const override;
    void ReadOwn(Orv::IArchive& archive) override;

private:
    std::uint32_t m_nodeId = 0;
    std::string m_path;
};

class CTideSourceClipping : public Orv::ISerializable {
public:
    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;
    bool operator==(const CTideSourceClipping& o) const {
        return enabled == o.enabled && lower == o.lower && upper == o.upper;
    }

    bool enabled = false;
    double lower = -10.0;
    double upper = 10.0;
};

class CTideSourceFiltering : public Orv::ISerializable {
public:
    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;
    bool operator==(const CTideSourceFiltering& o) const {
        return enabled == o.enabled && integerParameter == o.integerParameter && realParameter == o.realParameter;
    }

    bool enabled = false;
    std::int32_t integerParameter = 2;
    double realParameter = 0.2;
};

class CTideSourceObservation final : public CTideSourceBase {
public:
    static constexpr int kType = 1;
    int GetType() const override { return kType; }
    bool Equals(const CTideSourceBase& other) const override;
    bool IsSameSource(const CTideSourceBase& other) const override;
    std::unique_ptr<CTideSourceBase> Clone() const override { return std::make_unique<CTideSourceObservation>(*this); }
    void Dump(std::ostream& out) const override;

    std::uint32_t GetObservationId() const { return m_observationId; }
    void SetObservationId(std::uint32_t id) { m_observationId = id; }
    CTideSourceClipping& Clipping() { return m_clipping; }
    const CTideSourceClipping& Clipping() const { return m_clipping; }
    CTideSourceFiltering& Filtering() { return m_filtering; }
    const CTideSourceFiltering& Filtering() const { return m_filtering; }

protected:
    void ResetOwn() override;
    void WriteOwn(Orv::IArchive& archive) const override;
    void ReadOwn(Orv::IArchive& archive) override;

private:
    std::uint32_t m_observationId = 0;
    CTideSourceClipping m_clipping;
    CTideSourceFiltering m_filtering;
};

class CTideSourceCollection : public TideCollection<CTideSourceBase> {
public:
    // The first source of that kind with the id, or null; ownership stays here.
    CTideSourceFile* FindFileSource(std::uint32_t nodeId) const;
    CTideSourceObservation* FindObservationSource(std::uint32_t observationId) const;
};

}  // namespace Orv::Tides
