/*
 * Both factories attach a shared object of the file-mapping kind and return it inside a
 * NamedFileMapping, which holds it in object_; they differ in the mode passed.
 */
#include "platform/FileMapping.h"

namespace Orv::Platform {

NamedFileMapping NamedFileMapping::CreateOrOpen(std::string_view name, std::size_t size, bool* created) {
    NamedFileMapping m;
    m.object_ = detail::SharedObject::Attach(ObjectKind::FileMapping, name, size,
                                             detail::SharedObject::Mode::CreateOrOpen,
                                             detail::SharedObject::SizeRule::AtLeast, nullptr, nullptr, created);
    return m;
}

NamedFileMapping NamedFileMapping::Open(std::string_view name, std::size_t minimumSize) {
    NamedFileMapping m;
    // The last argument is null because this mode opens only what exists, so there is no creation
    // to report.
    m.object_ = detail::SharedObject::Attach(ObjectKind::FileMapping, name, minimumSize,
                                             detail::SharedObject::Mode::OpenExisting,
                                             detail::SharedObject::SizeRule::AtLeast, nullptr, nullptr, nullptr);
    return m;
}

}  // namespace Orv::Platform
