#pragma once
// Attribute definition files (".adf"): the sets of attributes that the engine
// can attach to records. A text file of our own:
//
//   ORV-ADF 1                      first line that is not blank or a comment
//   # a comment
//   set Point buffer 48            a raw set: one buffer of 48 bytes
//   set PointTML                   a named set, its attributes until "end"
//   attr kp double
//   attr setrec int
//   attr comment1 string 256       a text of at most 255 bytes
//   end
//
// Names are 1 to 63 bytes without blanks; set names are unique, attribute
// names unique within their set; sizes are decimal, 1 to 65536. A line that
// fits none of these fails the whole file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad_engine/ProjectModel.h"

namespace Orv::Platform::CadEngine {

struct AttributeDefinition {
    std::string name;
    AttributeKind kind = AttributeKind::kDouble;
    std::int32_t size = 0;  // strings only: the buffer size, terminator included
};

struct AttributeSetDefinition {
    std::string name;
    bool raw = false;
    std::int32_t bufferSize = 0;
    std::vector<AttributeDefinition> attributes;

    const AttributeDefinition* Find(std::string_view attribute) const;
};

// The sets of the text, in file order; false (and `out` unchanged) when the
// text is not a valid definition file, with the reason in `error`.
bool ParseAttributeDefinitions(std::string_view text, std::vector<AttributeSetDefinition>& out,
                               std::string& error);

}  // namespace Orv::Platform::CadEngine
