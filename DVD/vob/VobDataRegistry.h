#pragma once
// What the views read of the registry of VOB data sets (g_vobDataSets), without its lock.
#include <vector>

class CVobData;

// The registered data sets in the order they were registered, a copy taken under the registry's
// lock. Only the interface thread deletes data sets (CVobData::ReleaseUnused), so on it they stay
// valid until it releases them.
std::vector<CVobData*> RegisteredVobData();
