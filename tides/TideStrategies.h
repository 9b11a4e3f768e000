#pragma once
// Tide strategies: how the tide correction of a survey is obtained (Gauge,
// Closest, File, Computed, MWLM, Disabled), as serialisable value objects
// with an id, a name, typed options and, for Gauge, Closest and File, the ids
// of the tide sources they use.
//
// Stored form (the archive's typed values; strings in the archive's own form):
//   base: int32 1, string name, uint32 id; then per kind
//   Disabled, MWLM: int32 1
//   Computed: int32 1, int32 A, float B, float C, int32 D, bool use-time-out,
//             float time-out, int32 E
//   Gauge, File: int32 2, int32 option 1, float option 2, bool use-time-out,
//             float time-out, uint32 count, count x uint32 source id
//   Closest: as Gauge with uint32 option 3 before the count.
// Version 1 of Gauge, Closest and File carries dropped fields. Another
// version is refused with archive error 7, "Unsupported version in <method>".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/archive/Archive.h"
#include "tides/TideCollection.h"

namespace Orv::Tides {

class CTideStrategyBase : public Orv::ISerializable {
public:
    ~CTideStrategyBase() override = default;

    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

    virtual int GetType() const = 0;
    virtual bool Equals(const CTideStrategyBase& other) const;
    bool Differs(const CTideStrategyBase& other) const { return !Equals(other); }
    virtual std::unique_ptr<CTideStrategyBase> Clone() const = 0;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    void Clear();

protected:
    // Resets the kind's own fields to their defaults.
    virtual void ResetOwn() = 0;
    virtual void WriteOwn(Orv::IArchive& archive) const = 0;
    virtual void ReadOwn(Orv::IArchive& archive) = 0;

private:
    int m_id = 0;
    std::string m_name;
};

// The kinds that use tide sources.
class CTideStrategyWithSources : public CTideStrategyBase {
public:
    bool Equals(const CTideStrategyBase& other) const override;

    void AddSource(std::uint32_t id) { m_sources.push_back(id); }
    void ClearSources() { m_sources.clear(); }
    std::size_t GetSourceCount() const { return m_sources.size(); }
    const std::vector<std::uint32_t>& GetSources() const { return m_sources; }

    std::int32_t GetOption1() const { return m_option1; }
    void SetOption1(std::int32_t value) { m_option1 = value; }
    float GetOption2() const { return m_option2; }
    void SetOption2(float value) { m_option2 = value; }
    bool GetUseTimeout() const { return m_useTimeout; }
    void SetUseTimeout(bool value) { m_useTimeout = value; }
    float GetTimeout() const { return m_timeout; }
    void SetTimeout(float seconds) { m_timeout = seconds; }

protected:
    explicit CTideStrategyWithSources(float defaultTimeout) : m_defaultTimeout(defaultTimeout), m_timeout(defaultTimeout) {}

    void ResetOwn() override;
    void WriteOwn(Orv::IArchive& archive) const override;
    void ReadOwn(Orv::IArchive& archive) override;
    // Closest's option 3 sits between the time-out and the count.
    virtual void WriteExtra(Orv::IArchive&) const {}
    virtual void ReadExtra(Orv::IArchive&) {}
    virtual const char* ReaderName() const = 0;

private:
    float m_defaultTimeout;
    std::vector<std::uint32_t> m_sources;
    std::int32_t m_option1 = -1;
    float m_option2 = 0.0F;
    bool m_useTimeout = false;
    float m_timeout;
};

class CTideStrategyGauge final : public CTideStrategyWithSources {
public:
    static constexpr int kType = 1;
    CTideStrategyGauge() : CTideStrategyWithSources(60.0F) {}
    int GetType() const override { return kType; }
    std::unique_ptr<CTideStrategyBase> Clone() const override { return std::make_unique<CTideStrategyGauge>(*this); }

protected:
    const char* ReaderName() const override { return "Orv::Tides::CTideStrategyGauge::serialize_from"; }
};

class CTideStrategyClosest final : public CTideStrategyWithSources {
public:
    static constexpr int kType = 2;
    CTideStrategyClosest() : CTideStrategyWithSources(60.0F) {}
    int GetType() const override { return kType; }
    bool Equals(const CTideStrategyBase& other) const override;
    std::unique_ptr<CTideStrategyBase> Clone() const override { return std::make_unique<CTideStrategyClosest>(*this); }

    std::uint32_t GetOption3() const { return m_option3; }
    void SetOption3(std::uint32_t value) { m_option3 = value; }

protected:
    void ResetOwn() override;
    void WriteExtra(Orv::IArchive& archive) const override;
    void ReadExtra(Orv::IArchive& archive) override;
    const char* ReaderName() const override { return "Orv::Tides::CTideStrategyClosest::serialize_from"; }

private:
    std::uint32_t m_option3 = 0;
};

class CTideStrategyFile final : public CTideStrategyWithSources {
public:
    static constexpr int kType = -2;
    CTideStrategyFile() : CTideStrategyWithSources(300.0F) {}
    int GetType() const override { return kType; }
    std::unique_ptr<CTideStrategyBase> Clone() const override { return std::make_unique<CTideStrategyFile>(*this); }

protected:
    const char* ReaderName() const override { return "Orv::Tides::CTideStrategyFile::serialize_from"; }
};

// The kinds without fields of their own.
class CTideStrategyDisabled final : public CTideStrategyBase {
public:
    static constexpr int kType = -1;
    int GetType() const override { return kType; }
    std::unique_ptr<CTideStrategyBase> Clone() const override { return std::make_unique<CTideStrategyDisabled>(*this); }

protected:
    void ResetOwn() override {}
    void WriteOwn(Orv::IArchive& archive) const override;
    void ReadOwn(Orv::IArchive& archive) override;
};

class CTideStrategyMWLM final : public CTideStrategyBase {
public:
    static constexpr int kType = -9;
    int GetType() const override { return kType; }
    std::unique_ptr<CTideStrategyBase> Clone() const override { return std::make_unique<CTideStrategyMWLM>(*this); }

protected:
    void ResetOwn() override {}
    void WriteOwn(Orv::IArchive& archive) const override;
    void ReadOwn(Orv::IArchive& archive) override;
};

class CTideStrategyComputed final : public CTideStrategyBase {
public:
    static constexpr int kType = -3;
    int GetType() const override { return kType; }
    bool Equals(const CTideStrategyBase& other) const override;
    std::unique_ptr<CTideStrategyBase> Clone() const override { return std::make_unique<CTideStrategyComputed>(*this); }

    std::int32_t GetValueA() const { return m_a; }
    void SetValueA(std::int32_t v) { m_a = v; }
    float GetValueB() const { return m_b; }
    void SetValueB(float v) { m_b = v; }
    float GetValueC() const { return m_c; }
    void SetValueC(float v) { m_c = v; }
    std::int32_t GetValueD() const { return m_d; }
    void SetValueD(std::int32_t v) { m_d = v; }
    bool GetUseTimeout() const { return m_useTimeout; }
    void SetUseTimeout(bool v) { m_useTimeout = v; }
    float GetTimeout() const { return m_timeout; }
    void SetTimeout(float v) { m_timeout = v; }
    std::int32_t GetValueE() const { return m_e; }
    void SetValueE(std::int32_t v) { m_e = v; }

protected:
    void ResetOwn() override;
    void WriteOwn(Orv::IArchive& archive) const override;
    void ReadOwn(Orv::IArchive& archive) override;

private:
    std::int32_t m_a = -1;
    float m_b = 0.0F;
    float m_c = 10.0F;
    std::int32_t m_d = 1;
    bool m_useTimeout = false;
    float m_timeout = 60.0F;
    std::int32_t m_e = -1;
};

// A default strategy of the kind with that type id, null for another id.
std::unique_ptr<CTideStrategyBase> CreateTideStrategy(int type);

class CTideStrategyCollection : public TideCollection<CTideStrategyBase> {
public:
    // The first strategy of that type in collection order, or null.
    CTideStrategyBase* FindByType(int type) const;
};

}  // namespace Orv::Tides
