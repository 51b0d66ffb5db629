// Compiled by the test layering.upward_include_fails with the include folders of the model's lowest
// floor (the node base, the IFO tables, the commands): its first include is of that floor and
// resolves; the second is of the floor above and must not.
#include "DVD/node/DvdNode.h"
#include "DVD/tree/Dvd.h"
