/*
 * Turns an archive into a compressed set and back. Compress reads the entries, gathers their
 * contents into frames, compresses the frames on several threads, then writes a header, a table of
 * frame sizes, a listing with each file's digest and place, and the frames themselves. Expand
 * takes the reverse path, checking each frame's header and decoded size and each file's digest as
 * it rebuilds the archive in the listed order. Both clear *fault at the start, and on failure set
 * it and return an empty string. Both reuse a static entry, so neither may run twice at once.
 */
#include "packing.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "archive.h"
#include "archive_bytes.h"
#include "digest.h"
#include "file_set.h"

namespace zq_pack {

namespace {

const long long kSmallFrameBytes = zq::kGroupBytes / 2;

struct Listed {
  std::string name;
  // Not owned: it must stay readable until the digests are taken, after all frames are compressed.
  const unsigned char* data;
  int size;
  int frame;
  int offset;
};

// What one frame decodes to: the contents of the files it holds, in order.
struct Framed {
  std::vector<size_t> files;  // indexes into the entries
  long long decoded = 0;
  std::string compressed;
  // Kept per frame so that the threads can report without a lock.
  std::string fault;
};

std::string Compressed(const std::string& raw, int level, std::string* fault) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  if (c == nullptr) {
    *fault = "no memory to compress";
    return "";
  }
  // Long matching inside the window the programs decode in; the checksum
  // tells a frame damaged after the program's own check; the content size
  // in the header lets the program check what each frame decodes to before
  // it changes anything.
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1);
  ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, zq::kLongestWindowLog);
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 1);
  // ZSTD_compressBound is the worst case for this input size, so the output cannot run out of
  // room.
  std::string out(ZSTD_compressBound(raw.size()), '\0');
  size_t n = ZSTD_compress2(c, &out[0], out.size(), raw.data(), raw.size());
  // Freed before the result is tested, so both ways out release it; the error code lives in n, not
  // in the context.
  ZSTD_freeCCtx(c);
  if (ZSTD_isError(n)) {
    *fault = std::string("compression failed: ") + ZSTD_getErrorName(n);
    return "";
  }
  out.resize(n);
  return out;
}

}  // namespace

bool IsPacked(const std::string& bytes) {
  return bytes.size() >= 4 && memcmp(bytes.data(), zq::kPackedMagic, 4) == 0;
}

std::string Compress(const std::string& archive, int level, std::string* fault) {
  *fault = "";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(archive.data());
  int length = static_cast<int>(archive.size());
  int count = zq::ReadEntryCount(p, length);
  std::vector<Listed> entries;
  int cursor = zq::kCountSize;
  static zq::Entry entry;
  for (int i = 0; i < count; ++i) {
    // ReadEntry moves the cursor past the entry, so the start is kept for copying the name, which
    // comes first.
    int start = cursor;
    if (!zq::ReadEntry(p, length, &cursor, &entry)) {
      *fault = "entry " + std::to_string(i + 1) + " runs past the end of the archive";
      return "";
    }
    entries.push_back({std::string(archive, static_cast<size_t>(start), static_cast<size_t>(entry.name_length)),
                       entry.data, entry.size, 0, 0});
  }
  // Small files together, in the archive's order, in frames of up to half
  // what a frame of small files may hold: the program decodes each whole,
  // and a smaller frame takes less of a player's memory for a fraction of
  // a per cent more to download. A file larger than a frame may hold has a
  // frame of its own.
  std::vector<Framed> frames;
  bool group_open = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    Listed& e = entries[i];
    // Suppose kGroupBytes were 100, so a small frame holds 50. Sizes 30, 30, 10 give frames {30}
    // and {30, 10}, since 30 + 30 passes 50. A file of 80 opens a group too, but whatever follows
    // would overflow it, so it stays alone; one of 120 closes the group, so the next file starts
    // afresh.
    if (e.size > zq::kGroupBytes) {
      frames.emplace_back();
      group_open = false;
    } else if (!group_open || frames.back().decoded + e.size > kSmallFrameBytes) {
      frames.emplace_back();
      group_open = true;
    }
    Framed& f = frames.back();
    e.frame = static_cast<int>(frames.size() - 1);
    // The offset is the total before this file is added: files of 100, 50 and 7 bytes in one frame
    // start at 0, 100 and 150.
    e.offset = static_cast<int>(f.decoded);
    f.files.push_back(i);
    f.decoded += e.size;
  }
  // Each frame on its own, frames side by side: the bytes do not depend on
  // how many cores there are.
  std::atomic<size_t> next{0};
  auto work = [&]() {
    // The atomic step gives each index to one thread, which writes only to that frame; the vector
    // must not grow while threads run.
    for (size_t k; (k = next++) < frames.size();) {
      Framed& f = frames[k];
      std::string raw;
      raw.reserve(static_cast<size_t>(f.decoded));
      for (size_t i : f.files) raw.append(reinterpret_cast<const char*>(entries[i].data), static_cast<size_t>(entries[i].size));
      f.compressed = Compressed(raw, level, &f.fault);
    }
  };
  // hardware_concurrency may return 0 when it cannot tell.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::min<size_t>(cores, frames.size()); ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  // Faults are read after the joins and in frame order, so with several the lowest frame's is
  // reported, whichever thread failed first.
  for (const Framed& f : frames)
    if (!f.fault.empty()) {
      *fault = f.fault;
      return "";
    }
  std::string listing;
  for (const Listed& e : entries) {
    unsigned char digest[zq::kDigestSize];
    zq::DigestOf(e.data, static_cast<size_t>(e.size), digest);
    // A row is the name, a zero byte, the size, the digest of the uncompressed content, the frame
    // and the offset. Expand finds the name by counting back from the row's end, so a change of
    // layout must be made on both sides.
    listing += e.name;
    listing += '\0';
    listing += zq_bytes::Int32(e.size);
    listing.append(reinterpret_cast<const char*>(digest), sizeof digest);
    listing += zq_bytes::Int32(e.frame) + zq_bytes::Int32(e.offset);
  }
  std::string out(reinterpret_cast<const char*>(zq::kPackedMagic), 4);
  out += zq_bytes::Int32(zq::kPackedVersion) + zq_bytes::Int32(count) +
         zq_bytes::Int32(static_cast<int>(frames.size())) + zq_bytes::Int32(static_cast<int>(listing.size()));
  for (const Framed& f : frames)
    out += zq_bytes::Int32(static_cast<int>(f.compressed.size())) + zq_bytes::Int32(static_cast<int>(f.decoded));
  out += listing;
  for (const Framed& f : frames) out += f.compressed;
  if (out.size() > static_cast<size_t>(INT32_MAX)) {
    *fault = "the compressed set would pass 2147483647 bytes, the most the installer reads";
    return "";
  }
  return out;
}

std::string Expand(const std::string& packed, std::string* fault) {
  *fault = "";
  if (packed.size() > static_cast<size_t>(INT32_MAX)) {
    *fault = "the set is larger than 2147483647 bytes";
    return "";
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(packed.data());
  zq::FileSet set;
  switch (zq::OpenFileSet(p, static_cast<int>(packed.size()), &set)) {
    case zq::kSetReadable:
      break;
    case zq::kSetNewer:
      *fault = "a compressed set of version " + std::to_string(zq::GetInt32(p + 4)) + ", which this build (version " +
               std::to_string(zq::kPackedVersion) + ") cannot read";
      return "";
    default:
      *fault = "the compressed set's frames and listing do not hold together: it is cut short or damaged";
      return "";
  }
  std::vector<std::string> decoded(static_cast<size_t>(set.frames));
  for (int i = 0; i < set.frames; ++i) {
    zq::Frame f = zq::FrameAt(set, i);
    std::string which = "frame " + std::to_string(i + 1);
    ZSTD_frameHeader header;
    // A result of 0 means a whole header was read; a positive one means more bytes are needed.
    // Skippable frames hold no file content and are refused too.
    if (ZSTD_getFrameHeader(&header, f.bytes, static_cast<size_t>(f.size)) != 0 || header.frameType != ZSTD_frame) {
      *fault = which + ": no compressed frame starts there";
      return "";
    }
    if (header.windowSize > (1ull << zq::kLongestWindowLog)) {
      *fault = which + ": its window of " + std::to_string(header.windowSize) + " bytes is more than the " +
               std::to_string(1 << zq::kLongestWindowLog) + " the programs decode in";
      return "";
    }
    std::string& out = decoded[static_cast<size_t>(i)];
    out.resize(static_cast<size_t>(f.decoded));
    size_t n = ZSTD_decompress(&out[0], out.size(), f.bytes, static_cast<size_t>(f.size));
    // A header without a content size fails here as well, because zstd reports an unknown size as
    // a huge value no buffer reaches.
    if (ZSTD_isError(n) || n != out.size() || header.frameContentSize != out.size()) {
      *fault = which + ": does not decode to the " + std::to_string(f.decoded) + " bytes the set says" +
               (ZSTD_isError(n) ? std::string(" (") + ZSTD_getErrorName(n) + ")" : std::string());
      return "";
    }
  }
  std::string archive = zq_bytes::Int32(set.count);
  int cursor = zq::FirstEntry(set);
  static zq::SetEntry listed;
  for (int i = 0; i < set.count && zq::NextEntry(set, &cursor, &listed); ++i) {
    // The cursor is already past the row, so stepping back over the fixed fields, the zero byte
    // and the name gives the name's start: for a 5-byte name, cursor - kListedSize - 6.
    std::string name(packed, static_cast<size_t>(cursor - zq::kListedSize - listed.entry.name_length - 1),
                     static_cast<size_t>(listed.entry.name_length));
    std::string data = decoded[static_cast<size_t>(listed.frame)].substr(static_cast<size_t>(listed.offset),
                                                                          static_cast<size_t>(listed.entry.size));
    unsigned char digest[zq::kDigestSize];
    zq::DigestOf(data.data(), data.size(), digest);
    // The frame's checksum covers the frame as a whole; this test also shows that the listed
    // offset and size cut out the right bytes for this entry.
    if (memcmp(digest, listed.digest, zq::kDigestSize) != 0) {
      *fault = "entry " + std::to_string(i + 1) + ": its content does not have the digest the set lists";
      return "";
    }
    archive += zq_bytes::Entry(name, data);
  }
  return archive;
}

}  // namespace zq_pack
