#pragma once
// The root of the class-library style classes: a run-time class record per
// class (name, object size, schema 0xFFFF when not serialisable, no creation
// function, the base class's record) so that a caller holding a root pointer
// can ask what it has (IsKindOf), and the root's virtual operations in their
// order: run-time class, destructor, serialisation, validity check and dump.
// The last three do nothing here; a class overrides what it has.

#include <cstdint>
#include <iosfwd>

namespace Orv {

class IArchive;

struct RuntimeClass {
    const char* className;
    std::int32_t objectSize;
    std::uint32_t schema;
    void* (*createObject)();          // always null: no dynamic creation
    const RuntimeClass* baseClass;    // null only for the object root

    bool IsDerivedFrom(const RuntimeClass* base) const {
        for (const RuntimeClass* c = this; c != nullptr; c = c->baseClass) {
            if (c == base) return true;
        }
        return false;
    }
};

inline constexpr std::uint32_t kNoSchema = 0xFFFF;

class ObjectRoot {
public:
    virtual const RuntimeClass* GetRuntimeClass() const { return GetThisClass(); }
    virtual ~ObjectRoot() = default;
    // Nothing is stored or loaded at the root.
    virtual void Serialize(IArchive& archive, bool storing) {
        (void)archive;
        (void)storing;
    }
    // Diagnostics: the root has nothing to check and nothing to show.
    virtual void AssertValid() const {}
    virtual void Dump(std::ostream& out) const { (void)out; }

    static const RuntimeClass* GetThisClass() {
        static const RuntimeClass record{"CObject", static_cast<std::int32_t>(sizeof(ObjectRoot)), kNoSchema, nullptr,
                                         nullptr};
        return &record;
    }
    bool IsKindOf(const RuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

protected:
    ObjectRoot() = default;
    ObjectRoot(const ObjectRoot&) = default;
    ObjectRoot& operator=(const ObjectRoot&) = default;
};

}  // namespace Orv
