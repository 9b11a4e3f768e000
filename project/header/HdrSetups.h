#pragma once
// The header entry that holds the set-up of an observation definition.

struct sHdrEntry;
struct sObsDef;
class CHdrList;
class CNodeDefList;
class CSysDefList;

// Null when nothing matches, for an observation of type 0 or a negative
// pairKey, and for observation types without a set-up record. Systems named
// by device keys are found through `systems`, nodes through `nodes`; a node
// that does not exist (or a missing list) matches no record. `unused` is
// not read.
sHdrEntry* FindHeaderEntryOfObservation(const sObsDef* observation, const CHdrList& headers,
                                        const CSysDefList* systems, const void* unused,
                                        const CNodeDefList* nodes);
