// Compiled by the tests layering.upward_include_fails.* with the include folders of one floor (its
// own and those of the floors below): the first include, a header of that floor, resolves; the
// second, a header of a floor above, must not.
#include QUILLMOOR_PROBE_OWN
#include QUILLMOOR_PROBE_ABOVE
