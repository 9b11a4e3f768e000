#include "foundation/xml/ModelListDocument.h"

#include <fstream>

#include "foundation/xml/XmlReader.h"

namespace Orv::xml {

ModelListDocument::ModelListDocument(const std::string& fileName, const model_entry_reader& readEntry) {
    if (fileName.empty() || !readEntry) return;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return;
    reader r(file);
    if (!read_to_element(r, "GEOIDMODELS")) return;
    model_entry entry;
    try {
        while (readEntry(r, entry)) models.push_back(entry);
    } catch (...) {
        // An entry reader that throws ends the list; what was read stays.
    }
}

}  // namespace Orv::xml
