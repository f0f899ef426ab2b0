// Taking the patch back: each file the patch wrote, and the map it
// corrected, put back as the player had them.
#ifndef ZQ_TAKEBACK_H
#define ZQ_TAKEBACK_H

namespace zq {

/// Puts back from its backup each file the record says the patch wrote and
/// still holding that, removes those the patch added, leaves every other
/// file as it is, then the map; one line per file, then the totals, all on
/// disk before the totals show.
void take_back_patch();

}  // namespace zq

#endif
