#pragma once
// The geodesy library's start-up.

namespace Orv::geo2 {

// Loads the model catalogues: the geoid models of the ".wkt" files, the
// shift models, then the predefined definitions. The geoid models of the
// list file load on first need, after the ".wkt" ones, so that a model both
// describe is listed once, from its file.
void initialize();

}  // namespace Orv::geo2
