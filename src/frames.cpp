#include "frames.h"

#define ZSTD_STATIC_LINKING_ONLY
#include "zstd.h"

#include "platform/platform.h"

namespace zq {

namespace {

// One place for the decoder, used two ways in turn. Decoding a large
// file, it holds the decoder's state, its input block and a window of
// 2^kLongestWindowLog bytes, with room to spare for the state's size on
// either system (DecoderFor checks it fits; the decoder, unable to grow it,
// refuses any frame that would need more). Decoding a frame of small files,
// it holds a smaller state and, after it, what the frame decodes to, which
// the decoder writes there directly, needing no window of its own. The
// piece of a large file in hand has a place of its own.
const size_t kDecoderBytes = (size_t{1} << kLongestWindowLog) + (768 << 10);
const size_t kGroupState = 512 << 10;
static_assert(kGroupState + kGroupBytes <= kDecoderBytes, "a frame of small files fits beside its state");
alignas(64) unsigned char g_memory[kDecoderBytes];
unsigned char* const g_group = g_memory + kGroupState;
unsigned char g_piece[kPieceBytes];
// The compressed bytes a frame of small files is given at a time, each
// let go once read.
const int kGroupStep = 256 << 10;

enum Use { kUnused, kForLarge, kForGroups };
Use g_use = kUnused;
ZSTD_DStream* g_decoder = nullptr;
FileSet g_set;
int g_decoded = 0;
int g_group_frame = -1;  // the frame g_group holds, if any

// The content being handed out.
struct Content {
  bool going;
  bool streaming;       // a large file's frame, decoded as it is asked for
  bool ended;           // the frame is whole
  const unsigned char* slice;  // of g_group, when not streaming
  int left;             // bytes still to hand out
  ZSTD_inBuffer in;
} g_content;

// The decoder set up in the place for `use`: what the place held before
// is gone.
ZSTD_DStream* DecoderFor(Use use) {
  if (g_use == use) return g_decoder;
  g_use = kUnused;
  g_group_frame = -1;
  if (use == kForLarge) {
    if (ZSTD_estimateDStreamSize(size_t{1} << kLongestWindowLog) > kDecoderBytes) return nullptr;
    g_decoder = ZSTD_initStaticDStream(g_memory, kDecoderBytes);
  } else {
    g_decoder = ZSTD_initStaticDStream(g_memory, kGroupState);
    if (g_decoder != nullptr && ZSTD_isError(ZSTD_DCtx_setParameter(g_decoder, ZSTD_d_stableOutBuffer, 1)))
      g_decoder = nullptr;
  }
  if (g_decoder != nullptr &&
      ZSTD_isError(ZSTD_DCtx_setParameter(g_decoder, ZSTD_d_windowLogMax, kLongestWindowLog)))
    g_decoder = nullptr;
  if (g_decoder != nullptr) g_use = use;
  return g_decoder;
}

// Decodes frame `index`, of small files, into g_group, its compressed
// bytes given a step at a time and let go once read.
bool DecodeGroup(int index, const Frame& f) {
  if (g_group_frame == index && g_use == kForGroups) return true;
  ZSTD_DStream* d = DecoderFor(kForGroups);
  if (d == nullptr) return false;
  g_group_frame = -1;
  ++g_decoded;
  ZSTD_DCtx_reset(d, ZSTD_reset_session_only);
  ZSTD_outBuffer out = {g_group, kGroupBytes, 0};
  ZSTD_inBuffer in = {f.bytes, 0, 0};
  for (size_t rest = 1; rest != 0;) {
    size_t before_in = in.pos, before_out = out.pos;
    in.size = in.size + kGroupStep < static_cast<size_t>(f.size) ? in.size + kGroupStep : static_cast<size_t>(f.size);
    rest = ZSTD_decompressStream(d, &out, &in);
    host::ReleasePayload(f.bytes, static_cast<int>(in.pos));
    if (ZSTD_isError(rest)) return false;
    // No progress with the whole frame given: it is cut.
    if (rest != 0 && in.size == static_cast<size_t>(f.size) && in.pos == before_in && out.pos == before_out)
      return false;
  }
  if (out.pos != static_cast<size_t>(f.decoded) || in.pos != static_cast<size_t>(f.size)) return false;
  g_group_frame = index;
  return true;
}

// The next piece of a large file's frame, into g_piece.
int NextStreamed(const unsigned char** piece) {
  ZSTD_outBuffer out = {g_piece, kPieceBytes, 0};
  // A call may give nothing yet while the decoder reads a block's header:
  // it goes on until a piece is whole, the frame ends or it fails.
  while (out.pos < out.size && !g_content.ended) {
    size_t before_in = g_content.in.pos, before_out = out.pos;
    size_t rest = ZSTD_decompressStream(g_decoder, &out, &g_content.in);
    // What it has read of the frame need not stay in memory.
    host::ReleasePayload(static_cast<const unsigned char*>(g_content.in.src), static_cast<int>(g_content.in.pos));
    if (ZSTD_isError(rest)) return 0;
    // The frame is whole, its checksum held: this piece is the last.
    if (rest == 0) g_content.ended = true;
    // No progress with input left to read: the frame is cut.
    else if (g_content.in.pos == before_in && out.pos == before_out) return 0;
  }
  *piece = g_piece;
  return static_cast<int>(out.pos);
}

// Whether the large file's frame ends right after the bytes handed out,
// its checksum read and holding: only then is its last piece given.
bool EndsWhole() {
  unsigned char beyond;
  while (!g_content.ended) {
    ZSTD_outBuffer out = {&beyond, 1, 0};
    size_t before_in = g_content.in.pos;
    size_t rest = ZSTD_decompressStream(g_decoder, &out, &g_content.in);
    if (ZSTD_isError(rest) || out.pos != 0) return false;
    if (rest == 0) g_content.ended = true;
    else if (g_content.in.pos == before_in) return false;
  }
  return true;
}

}  // namespace

SetFault CheckFrames(const FileSet& set) {
  if (!set.packed) return kSetReadable;
  for (int i = 0; i < set.frames; ++i) {
    Frame f = FrameAt(set, i);
    ZSTD_frameHeader header;
    if (ZSTD_getFrameHeader(&header, f.bytes, static_cast<size_t>(f.size)) != 0 ||
        header.frameType != ZSTD_frame)
      return kSetDamaged;
    if (header.windowSize > (1ull << kLongestWindowLog)) return kSetTooLarge;
    if (header.frameContentSize != static_cast<unsigned long long>(f.decoded)) return kSetDamaged;
    size_t size = ZSTD_findFrameCompressedSize(f.bytes, static_cast<size_t>(f.size));
    // Its block headers read, the frame's pages need not stay in memory.
    host::ReleasePayload(f.bytes, f.size);
    if (size != static_cast<size_t>(f.size)) return kSetDamaged;
  }
  return kSetReadable;
}

void UseFileSet(const FileSet& set) {
  g_set = set;
  g_group_frame = -1;
  g_content = {};
}

bool BeginContent(int frame, int offset, int size) {
  g_content = {};
  Frame f = FrameAt(g_set, frame);
  if (f.bytes == nullptr || offset < 0 || size < 0 || static_cast<long long>(offset) + size > f.decoded)
    return false;
  if (f.decoded <= kGroupBytes) {
    if (!DecodeGroup(frame, f)) return false;
    g_content.slice = g_group + offset;
  } else {
    // A large file's frame holds it alone.
    ZSTD_DStream* d = DecoderFor(kForLarge);
    if (d == nullptr || offset != 0 || size != f.decoded) return false;
    ++g_decoded;
    ZSTD_DCtx_reset(d, ZSTD_reset_session_only);
    g_content.in = {f.bytes, static_cast<size_t>(f.size), 0};
    g_content.streaming = true;
  }
  g_content.left = size;
  g_content.going = true;
  return true;
}

int NextPiece(const unsigned char** piece) {
  if (!g_content.going || g_content.left == 0) return 0;
  int n = 0;
  if (g_content.streaming) {
    n = NextStreamed(piece);
  } else {
    n = g_content.left;
    *piece = g_content.slice;
  }
  // A frame that decodes to more than it said is not the one checked.
  if (n <= 0 || n > g_content.left || (g_content.streaming && n == g_content.left && !EndsWhole())) {
    g_content.going = false;
    return 0;
  }
  g_content.left -= n;
  return n;
}

int FramesDecoded() { return g_decoded; }

}  // namespace zq
