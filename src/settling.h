// Settling what stopped runs left beside a file, whichever system ran them
// (leftovers.h says what each name means): decided here for both systems,
// done through the host's looks, comparisons, moves and removals.
#ifndef ZQ_SETTLING_H
#define ZQ_SETTLING_H

namespace zq {

/// Settles what stopped runs, of either system, left beside the file `path`
/// and its backup `backup` (null when this run made that backup, which then
/// stays as it is), each name found in any letter case, as SettleLeftover
/// decides and in the order that keeps every state told right: a complete
/// copy of the old content becomes the backup, the rest goes. What the
/// host's listings met beside other files is settled too, short of making a
/// backup, which waits for its own file. False when anything of ours stays
/// beside `path`, or cannot be told: the file is then left as it is.
/// Outside a batch and a held file, an interruption that came since the
/// last change ends the run here, first.
bool SettleLeftovers(const char* path, const char* backup);


}  // namespace zq

#endif
