// What the files of the Linux host share, and nothing of the seam: only the
// host includes it. The program links no C++ library, so nothing here
// allocates: fixed buffers, and memory taken from the system in ranges.
#ifndef ZQ_PLATFORM_POSIX_HOST_H
#define ZQ_PLATFORM_POSIX_HOST_H

#include "platform/platform.h"

namespace zq {
namespace host {
namespace posix {

/// Room for a path the system can name, its terminator included (PATH_MAX).
const int kDiskPathSize = 4096;

/// The system's form of the program's path `path`: '/' for '\', "." for
/// the working directory; false when the system names nothing so long.
bool DiskPathOf(const char* path, char (&out)[kDiskPathSize]);

/// What stood in the way, as the system's error `error` says.
Why WhyOf(int error);

/// What stands at `path` (the system's form) where a call that wanted a
/// folder there said ENOTDIR: kWhyLink, kWhyExists for something else, or
/// kWhyMissing where a name on the way is no folder.
Why WhyNotAFolder(const char* path);

}  // namespace posix
}  // namespace host
}  // namespace zq

#endif
