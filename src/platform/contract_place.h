// What the contract test needs done that the seam itself cannot do: a
// scratch folder to work in, and the odd things a player's disk can hold
// (links, FIFOs, folders that cannot be listed). One implementation per
// host, and one for the disk in memory, picked by the build. Paths are as
// the seam takes them: relative to the working directory, '\' between names.
#ifndef ZQ_PLATFORM_CONTRACT_PLACE_H
#define ZQ_PLATFORM_CONTRACT_PLACE_H

#include <string>

namespace contract {

/// Makes a fresh, empty folder for the test `name` and makes it the working
/// directory: "" or why it cannot. ZQ_CONTRACT_DIR, where set, names the
/// folder to make it in (a disk of the kind ZQ_CONTRACT_DISK names).
std::string EnterScratch(const std::string& name);
/// Goes back where EnterScratch was called from and removes the scratch
/// folder with everything in it.
void LeaveScratch();

/// What ZQ_CONTRACT_DISK says the scratch folder's disk is: "" when unset,
/// "fake" for the disk in memory.
std::string DiskKind();

/// Makes a symbolic link at `path` holding `target` (relative to the
/// link's folder): false where the system or the account cannot.
bool MakeLink(const std::string& target, const std::string& path);
/// Makes a FIFO at `path`: false where the system has none.
bool MakeFifo(const std::string& path);
/// Marks the file at `path` read-only.
bool MakeReadOnly(const std::string& path);
/// Leaves the folder `path` enterable but not listable: false where the
/// system cannot, or the account would list it anyway.
bool DenyListing(const std::string& path);
/// Undoes DenyListing, so the folder can be removed.
void AllowListing(const std::string& path);
/// Whether the account writes whatever permissions say (root on Linux).
bool WritesAnything();
/// Sends this process an interruption (Ctrl-C): false where that cannot be
/// done safely from inside the process.
bool Interrupt();

}  // namespace contract

#endif
