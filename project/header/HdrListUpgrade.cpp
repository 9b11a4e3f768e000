#include "project/header/HdrList.h"

// The conversions of older record layouts build on the record-kind services
// of the header list; until they are carried, a list is left as it was read
// (old record types stay under their own type numbers and sizes).
void CHdrList::UpgradeRecords(int /*upgradeMode*/, bool /*hasEventBlock*/) {}
