#include "frames.h"

#define ZSTD_STATIC_LINKING_ONLY
#include "zstd.h"

namespace zq {

namespace {

// The decoder's own memory: its state, its input block and a window of
// 2^kLongestWindowLog bytes, with room to spare for the state's size on
// either system (Decoder checks it fits). The decoder, unable to grow it,
// refuses any frame that would need more.
const size_t kDecoderBytes = (size_t{1} << kLongestWindowLog) + (768 << 10);
alignas(64) unsigned char g_decoder_memory[kDecoderBytes];
// A frame of small files, decoded whole; or the piece of a large one in
// hand, which takes its place (the packer never puts a large file among a
// frame's small ones, so none is decoded twice for it).
unsigned char g_group[kGroupBytes];
unsigned char* const g_piece = g_group;
static_assert(kPieceBytes <= kGroupBytes, "a piece fits where a frame of small files goes");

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

ZSTD_DStream* Decoder() {
  if (g_decoder != nullptr) return g_decoder;
  if (ZSTD_estimateDStreamSize(size_t{1} << kLongestWindowLog) > kDecoderBytes) return nullptr;
  g_decoder = ZSTD_initStaticDStream(g_decoder_memory, kDecoderBytes);
  if (g_decoder != nullptr &&
      ZSTD_isError(ZSTD_DCtx_setParameter(g_decoder, ZSTD_d_windowLogMax, kLongestWindowLog)))
    g_decoder = nullptr;
  return g_decoder;
}

// Decodes frame `index`, of small files, into g_group.
bool DecodeGroup(int index, const Frame& f) {
  if (g_group_frame == index) return true;
  g_group_frame = -1;
  ZSTD_DStream* d = Decoder();
  if (d == nullptr) return false;
  ++g_decoded;
  ZSTD_DCtx_reset(d, ZSTD_reset_session_only);
  size_t n = ZSTD_decompressDCtx(d, g_group, sizeof g_group, f.bytes, static_cast<size_t>(f.size));
  if (ZSTD_isError(n) || n != static_cast<size_t>(f.decoded)) return false;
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
    if (ZSTD_findFrameCompressedSize(f.bytes, static_cast<size_t>(f.size)) != static_cast<size_t>(f.size))
      return kSetDamaged;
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
    ZSTD_DStream* d = Decoder();
    if (d == nullptr || offset != 0 || size != f.decoded) return false;
    g_group_frame = -1;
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
