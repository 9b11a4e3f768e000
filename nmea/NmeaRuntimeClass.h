#pragma once
// Run-time class records of the sentence tokenizer and the sentence classes.
// Every class carries one record: its name, object size, schema 0xFFFF (not
// serialisable), no creation function and its base class's record, so that a
// caller holding a base pointer can ask what it has (IsKindOf).

#include "foundation/system/ObjectRoot.h"

namespace Orv::Nmea {

// The records and the root are the class library's.
using RuntimeClass = ::Orv::RuntimeClass;
using ObjectRoot = ::Orv::ObjectRoot;
using ::Orv::kNoSchema;

}  // namespace Orv::Nmea

// In a class body: the record accessors. The class's .cpp file then uses
// ORV_NMEA_IMPLEMENT_RUNTIME_CLASS with the same class and its base.
#define ORV_NMEA_DECLARE_RUNTIME_CLASS(cls)                                  \
public:                                                                      \
    static const ::Orv::Nmea::RuntimeClass* GetThisClass();                  \
    static const ::Orv::Nmea::RuntimeClass* GetBaseClass();                  \
    const ::Orv::Nmea::RuntimeClass* GetRuntimeClass() const override;

#define ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(cls, base)                          \
    const ::Orv::Nmea::RuntimeClass* cls::GetThisClass() {                   \
        static const ::Orv::Nmea::RuntimeClass record{                       \
            #cls, static_cast<std::int32_t>(sizeof(cls)),                    \
            ::Orv::Nmea::kNoSchema, nullptr, base::GetThisClass()};          \
        return &record;                                                      \
    }                                                                        \
    const ::Orv::Nmea::RuntimeClass* cls::GetBaseClass() { return base::GetThisClass(); } \
    const ::Orv::Nmea::RuntimeClass* cls::GetRuntimeClass() const { return GetThisClass(); }
