// Archives as byte strings, for the tools and tests that write them. The
// format itself is archive.h's; this only gathers its pieces in strings.
#ifndef ZQ_ARCHIVE_BYTES_H
#define ZQ_ARCHIVE_BYTES_H

#include <string>
#include <utility>
#include <vector>

#include "archive.h"

namespace zq_bytes {

/// The format's 32-bit integer.
inline std::string Int32(int value) {
  unsigned char bytes[4];
  zq::PutInt32(value, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), 4);
}

/// One entry as stored: name, terminator, size, data.
inline std::string Entry(const std::string& name, const std::string& data) {
  std::string header(name.size() + 1 + zq::kSizeFieldSize, '\0');
  zq::PutEntryHeader(name.data(), static_cast<int>(name.size()), static_cast<int>(data.size()),
                     reinterpret_cast<unsigned char*>(&header[0]));
  return header + data;
}

/// A well-formed archive of the given entries.
inline std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive = Int32(static_cast<int>(entries.size()));
  for (const auto& e : entries) archive += Entry(e.first, e.second);
  return archive;
}

}  // namespace zq_bytes

#endif
