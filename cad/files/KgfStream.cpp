#include "cad/files/KgfStream.h"

#include <filesystem>

#include "cad/model/Primitives.h"

namespace Orv::cad {

// No drawing reader is built yet: every file is refused, so that the height
// model loaders report it as unreadable rather than as an empty drawing.
group::group(const std::filesystem::path& file)
    : primitive() {
    throw kgf::read_error("cannot read kgf drawing '" + file.string() + "': no drawing reader");
}

}  // namespace Orv::cad
