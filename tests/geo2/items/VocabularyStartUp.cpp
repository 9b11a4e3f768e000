// Reads compound names while this unit's statics are initialised, in
// whatever order the linker put the units.
#include <string>

#include "geo2/items/Vocabulary.h"

namespace vocab = Orv::geo2::vocab;

namespace VocabularyStartUp {

extern const std::string easting_and_northing;
extern const std::string latitude_and_longitude;

const std::string easting_and_northing(vocab::grid::easting_and_northing_difference_file);
const std::string latitude_and_longitude(vocab::grid::latitude_and_longitude_difference_file);

}  // namespace VocabularyStartUp
