#pragma once
// The geodesy library's start-up and shut-down.

namespace Orv::geo2 {

// Loads the model catalogues: the geoid models of the ".wkt" files, the
// shift models, then the predefined definitions. The geoid models of the
// list file load on first need, after the ".wkt" ones, so that a model both
// describe is listed once, from its file. Once set up, a further call does
// nothing.
void initialize();

// Releases what set-up loaded; harmless when the library is not set up.
void shutdown();

// Empties and reloads the shift and geoid model registries.
void reload_catalogues();

// Reads the current project's folders again.
void reload_resource_folders();

// True once `initialize` has completed and until `shutdown`.
bool is_initialised();

}  // namespace Orv::geo2
