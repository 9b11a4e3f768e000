#include "project/header/DriverSettings.h"

#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/header/HdrList.h"

#include <functional>
#include <string_view>

using Orv::Project::BoundedText;
using Orv::Project::LoadLE;

namespace {

struct DriverSetting {
    std::string_view name;
    std::string_view value;
};

// Visits the Driver Setting records of the system in list order. A record
// too short for its layout (possible from the host) is passed by; the texts
// are read up to their NUL or the end of their field.
void ForEachSetting(const CHdrList& list, std::int32_t systemId, const std::function<bool(const DriverSetting&)>& visit) {
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry* e = list.GetAt(i);
        if (e->type != kHdrTypeDriverSetting) continue;
        const std::uint8_t* p = e->PayloadAt(0, kDriverSettingRecordSize);
        if (!p || LoadLE<std::int32_t>(p + kDriverSettingSystemOffset) != systemId) continue;
        const DriverSetting setting{BoundedText(p + kDriverSettingNameOffset, kDriverSettingNameSize),
                                    BoundedText(p + kDriverSettingValueOffset, kDriverSettingValueSize)};
        if (!visit(setting)) return;
    }
}

}  // namespace

DriverSettingMap CHdrList::GetDriverSettings(std::int32_t systemId) const {
    DriverSettingMap settings;
    ForEachSetting(*this, systemId, [&](const DriverSetting& s) {
        settings[std::string(s.name)] = std::string(s.value);
        return true;
    });
    return settings;
}

std::string CHdrList::GetDriverSetting(std::int32_t systemId, std::string_view name) const {
    std::string value;
    ForEachSetting(*this, systemId, [&](const DriverSetting& s) {
        if (s.name != name) return true;
        value = std::string(s.value);
        return false;
    });
    return value;
}
