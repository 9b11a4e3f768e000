#pragma once
// The process-wide default ellipsoid and projection of the point records and
// this layer's geo2 start are shared by every datum transformation: records
// made under the defaults keep raw pointers to them. They are released only
// when no other transformation object lives.

class CHdrList;
class CSysDefList;
struct GeodeticSetup;

int LiveDatumTrafoObjects();
void AddLiveDatumTrafo();
void RemoveLiveDatumTrafo();
// Releases the default ellipsoid, the default projection and the geo2 start
// when at most `own` objects (the caller's) live; true when released.
bool ReleaseLayerDefaults(int own);

// LoadGeodeticSetup for a caller that is itself `own` live objects.
int LoadGeodeticSetupFor(GeodeticSetup* setup, CHdrList* project, const CSysDefList* systems, int messageMode,
                         int own);
