#pragma once
// The loader of a model catalogue document: every model entry below the
// element "GEOIDMODELS", read by an entry reader that the caller supplies
// (the catalogue's readers live above this library).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Orv::xml {

class reader;

using model_entry = std::vector<std::pair<std::int32_t, std::string>>;
// Fills the entry with the next model; false, entry empty, at the end.
using model_entry_reader = std::function<bool(reader&, model_entry&)>;

class ModelListDocument {
public:
    // An empty name gives an empty list; a missing or malformed file an empty
    // or partial one.
    ModelListDocument(const std::string& fileName, const model_entry_reader& readEntry);

    std::vector<model_entry> models;
};

}  // namespace Orv::xml
