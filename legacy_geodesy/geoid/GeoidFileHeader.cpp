#include "legacy_geodesy/geoid/GeoidInfo.h"

// The model file headers are not read yet: the area stays as loaded.
int CGeoidInfo::ReadFileHeader() { return 0; }
