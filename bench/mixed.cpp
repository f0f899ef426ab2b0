// The bench's mixed file set: files of the kinds a game patch carries, in the
// proportions one has, so that download sizes and install times are measured
// on data that compresses as a patch does, not on random bytes alone.
//
//   g++ -O2 -std=c++17 bench/mixed.cpp -o zq-mixed && ./zq-mixed OUTDIR
//
// Writes OUTDIR/files/quorlam/... and OUTDIR/manifest.txt, as zq-standin does.
// Everything comes from one pseudo-random sequence with a fixed seed, drawn
// in a fixed order, so every run writes the same bytes. The kinds:
//   media     sound and video streams: incompressible bytes in frames with
//             a short header each, about a third of all bytes;
//   textures  a header, then mip levels of RGBA pixels, each after a chunk
//             header: smooth gradients with a little noise;
//   levels    fixed-size binary records whose fields repeat a few values;
//   text      scripts, configs (key = value) and dialogue lines made of
//             French and English words from a small vocabulary;
//   small     a few hundred bytes to a few KiB, folders several levels deep.
// Most files are small; most bytes are in files of a few MB to about 20 MB.
#include <stdio.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

uint64_t g_state = 0x5a51u;  // the fixed seed

uint64_t Next() {  // splitmix64: the same sequence on every machine
  uint64_t z = (g_state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// A whole number from lo to hi, both included.
long Between(long lo, long hi) { return lo + static_cast<long>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

// Sizes spread evenly on a log scale, as file sizes are: many near the
// bottom of the range, a few near its top.
long LogBetween(long lo, long hi) {
  double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
  return static_cast<long>(std::exp(std::log(static_cast<double>(lo)) +
                                    u * (std::log(static_cast<double>(hi)) - std::log(static_cast<double>(lo)))));
}

// The vocabulary of every text: French and English words, a theme a line.
const char kVocabulary[] = R"(
porte door pierre stone caverne cave garde guard feu fire eau water torche torch chemin path
nord north sud south ombre shadow lumiere light
cle key coffre chest epee sword bouclier shield marchand merchant pont bridge tour tower village ville city mur wall
ennemi enemy ami friend quete quest
trouver find ouvrir open fermer close
le la les un une the a of de du et and vers to dans in avec with pour for est is sont are vous you nous we il he elle she
rapide fast lent slow grand large petit small vieux old nouveau new rouge red noir black or gold argent silver
mine roche rock mousse moss brique brick sombre dark
)";

std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = text;; ++c) {
    if (*c > ' ') {
      word += *c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
    if (!*c) return words;
  }
}

std::string Word() {
  static const std::vector<std::string> words = SplitWords(kVocabulary);
  return words[Next() % words.size()];
}

std::string Sentence() {
  std::string s = Word();
  s[0] = static_cast<char>(s[0] - 'a' + 'A');
  for (long i = Between(3, 14); i > 0; --i) s += " " + Word();
  return s + (Next() % 5 ? "." : "?");
}

std::string Identifier() { return Word() + "_" + Word(); }

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v));
  out.push_back(static_cast<char>(v >> 8));
}
void PutFloat(std::string& out, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  Put32(out, v);
}

// Appends blocks to out until it holds size bytes, and cuts it there:
// every kind of file is made of blocks of its own.
template <class Block>
std::string Grow(long size, std::string out, Block block) {
  while (static_cast<long>(out.size()) < size) block(out);
  out.resize(static_cast<size_t>(size));
  return out;
}

// Compressed audio or video: frames of 2 to 8 KiB, each a short header and
// bytes no compressor can shrink.
std::string Media(long size, const char* magic) {
  std::string head(magic, 4);
  Put32(head, static_cast<uint32_t>(size));
  uint32_t frame = 0;
  return Grow(size, head, [&](std::string& out) {
    out += "FRM";
    Put32(out, frame++);
    Put16(out, static_cast<uint16_t>(Between(2048, 8192)));
    for (long n = Between(256, 1024); n > 0; --n) {
      uint64_t r = Next();
      out.append(reinterpret_cast<const char*>(&r), 8);
    }
  });
}

// A texture of side x side pixels and its mip levels down to 4 x 4.
std::string Texture(int side) {
  std::string out = "QTEX";
  Put32(out, 3);
  Put32(out, static_cast<uint32_t>(side));
  Put32(out, static_cast<uint32_t>(side));
  Put32(out, 0x52474241);  // RGBA
  int base[4], dx[4], dy[4];
  for (int c = 0; c < 4; ++c) {
    base[c] = static_cast<int>(Between(0, 255));
    dx[c] = static_cast<int>(Between(-255, 255));
    dy[c] = static_cast<int>(Between(-255, 255));
  }
  int noise = static_cast<int>(Between(1, 6));
  for (int level = 0, w = side; w >= 4; ++level, w /= 2) {
    out += "MIPL";
    Put32(out, static_cast<uint32_t>(level));
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(w) * static_cast<uint32_t>(w) * 4u);
    for (int y = 0; y < w; ++y) {
      for (int x = 0; x < w; ++x) {
        uint64_t r = Next();
        for (int c = 0; c < 4; ++c) {
          int v = base[c] + dx[c] * x / w + dy[c] * y / w;
          if (c < 3) v += static_cast<int>((r >> (8 * c)) % (2 * noise + 1)) - noise;
          else v = 255;  // most textures are opaque
          out.push_back(static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : v));
        }
      }
    }
  }
  return out;
}

// A level: sections of 48-byte records (entities, brushes, paths) whose
// kinds, flags, materials and tags come from a few values each.
std::string Level(long size) {
  std::string head = "QLVL";
  Put32(head, 12);
  std::vector<std::string> tags;
  for (int i = 0; i < 24; ++i) tags.push_back(Identifier().substr(0, 15));
  uint32_t id = 0;
  return Grow(size, head, [&](std::string& out) {
    static const char* const kSections[] = {"ENTS", "BRSH", "PATH", "LITE"};
    out += kSections[Next() % 4];
    long count = Between(200, 4000);
    Put32(out, static_cast<uint32_t>(count));
    uint32_t kind = static_cast<uint32_t>(Between(1, 8));
    for (long i = 0; i < count; ++i) {
      if (Next() % 8 == 0) kind = static_cast<uint32_t>(Between(1, 8));
      Put32(out, kind);
      Put32(out, ++id);
      for (int axis = 0; axis < 3; ++axis)
        PutFloat(out, static_cast<float>(Between(-256, 256) * 16) + (Next() % 4 == 0 ? 0.5f : 0.0f));
      Put32(out, Next() % 3 ? 0x0001u : static_cast<uint32_t>(1u << Between(0, 7)));
      Put16(out, static_cast<uint16_t>(Between(0, 19)));
      Put16(out, 0);
      Put32(out, Next() % 2 ? 0 : id - 1);
      std::string tag = tags[Next() % tags.size()];
      tag.resize(16, '\0');
      out += tag;
    }
  });
}

std::string Script(long size) {
  return Grow(size, "-- " + Sentence() + "\n", [](std::string& out) {
    out += "function on_" + Identifier() + "(self, other)\n";
    for (long n = Between(2, 8); n > 0; --n) {
      switch (Next() % 4) {
        case 0: out += "  self:set(\"" + Identifier() + "\", " + std::to_string(Between(0, 500)) + ")\n"; break;
        case 1: out += "  say(other, \"" + Sentence() + "\")\n"; break;
        case 2: out += "  if self." + Word() + " then open(\"" + Identifier() + "\") end\n"; break;
        default: out += "  wait(" + std::to_string(Between(1, 30)) + " / 10)\n"; break;
      }
    }
    out += "end\n\n";
  });
}

std::string Config(long size) {
  return Grow(size, "# " + Sentence() + "\n", [](std::string& out) {
    out += "\n[" + Identifier() + "]\n";
    for (long n = Between(3, 12); n > 0; --n) {
      out += Identifier() + " = ";
      switch (Next() % 4) {
        case 0: out += std::to_string(Between(0, 2000)); break;
        case 1: out += Next() % 2 ? "true" : "false"; break;
        case 2: out += std::to_string(Between(0, 100)) + "." + std::to_string(Between(0, 99)); break;
        default: out += "\"" + Word() + " " + Word() + "\""; break;
      }
      out += "\n";
    }
  });
}

std::string Dialogue(long size) {
  int line = 0;
  return Grow(size, "", [&](std::string& out) {
    char id[32];
    snprintf(id, sizeof id, "DLG_%06d\t", ++line);
    out += id + Sentence() + "\n";
  });
}

struct Writer {
  std::string out_dir;
  std::string manifest = "# The bench's mixed file set, written by bench/mixed.cpp.\n";
  long files = 0;
  long long bytes = 0;
  bool ok = true;

  // name is relative to the game's root folder, with '/' between folders.
  void Write(const std::string& name, const std::string& content) {
    std::string path = out_dir + "/files/" + name;
    for (size_t i = 1; i < path.size(); ++i)
      if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file.flush()) {
      fprintf(stderr, "zq-mixed: cannot write %s\n", path.c_str());
      ok = false;
    }
    std::string stored = name;
    for (char& c : stored)
      if (c == '/') c = '\\';
    manifest += stored + "\tfiles/" + name + "\n";
    ++files;
    bytes += static_cast<long long>(content.size());
  }
};

std::string Numbered(const std::string& stem, int n, const char* ext) {
  char number[16];
  snprintf(number, sizeof number, "%03d", n);
  return stem + "_" + number + ext;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zq-mixed OUTDIR\n");
    return 1;
  }
  Writer w;
  w.out_dir = argv[1];
  mkdir(w.out_dir.c_str(), 0777);
  const std::string root = "quorlam/";

  // Media: a few long videos, some music, many short sounds.
  for (int i = 0; i < 4; ++i) w.Write(Numbered(root + "video/" + Word(), i, ".vid"), Media(LogBetween(6 << 20, 20 << 20), "QVID"));
  for (int i = 0; i < 12; ++i) w.Write(Numbered(root + "sound/music/" + Word(), i, ".snd"), Media(LogBetween(1 << 20, 4 << 20), "QSND"));
  for (int i = 0; i < 240; ++i) {
    std::string folder = root + "sound/fx/" + Word() + "/";
    w.Write(Numbered(folder + Word(), i, ".snd"), Media(LogBetween(3 << 10, 160 << 10), "QSND"));
  }

  // Textures: the largest about 20 MB with its mip levels, most small.
  const int sides[] = {2048, 1024, 1024, 1024};
  for (int i = 0; i < 4; ++i) w.Write(Numbered(root + "textures/sky/" + Word(), i, ".tex"), Texture(sides[i]));
  for (int i = 0; i < 12; ++i) w.Write(Numbered(root + "textures/walls/" + Word(), i, ".tex"), Texture(512));
  for (int i = 0; i < 40; ++i) w.Write(Numbered(root + "textures/" + Word() + "/" + Word(), i, ".tex"), Texture(256));
  for (int i = 0; i < 160; ++i) {
    std::string folder = root + "textures/" + Word() + "/" + Word() + "/";
    w.Write(Numbered(folder + Word(), i, ".tex"), Texture(Next() % 2 ? 128 : 64));
  }

  // Levels: a few large ones, and their smaller parts.
  for (int i = 0; i < 7; ++i) w.Write(Numbered(root + "maps/" + Word(), i, ".lvl"), Level(LogBetween(2 << 20, 12 << 20)));
  for (int i = 0; i < 40; ++i) w.Write(Numbered(root + "maps/parts/" + Word(), i, ".lvl"), Level(LogBetween(20 << 10, 400 << 10)));

  // Text: scripts, configs and dialogue.
  for (int i = 0; i < 400; ++i) {
    std::string folder = root + "scripts/" + Word() + "/";
    w.Write(Numbered(folder + Word(), i, ".scr"), Script(LogBetween(1 << 10, 60 << 10)));
  }
  for (int i = 0; i < 100; ++i) w.Write(Numbered(root + "config/" + Word(), i, ".cfg"), Config(LogBetween(500, 20 << 10)));
  for (int i = 0; i < 10; ++i) w.Write(Numbered(root + "text/" + Word(), i, ".txt"), Dialogue(LogBetween(200 << 10, 1500 << 10)));

  // Small files several folders down: interface pieces, item cards, icons.
  for (int i = 0; i < 2500; ++i) {
    std::string folder = root + "data/" + Word() + "/" + Word() + "/" + Word() + "/";
    if (Next() % 2) folder += Word() + "/";
    long size = LogBetween(200, 8 << 10);
    switch (Next() % 3) {
      case 0: w.Write(Numbered(folder + Word(), i, ".cfg"), Config(size)); break;
      case 1: w.Write(Numbered(folder + Word(), i, ".dat"), Level(size)); break;
      default: w.Write(Numbered(folder + Word(), i, ".ico"), Media(size, "QICO")); break;
    }
  }

  std::ofstream out(w.out_dir + "/manifest.txt", std::ios::binary);
  out << w.manifest;
  if (!out.flush() || !w.ok) {
    fprintf(stderr, "zq-mixed: cannot write the file set\n");
    return 1;
  }
  printf("%ld files, %lld bytes\n", w.files, w.bytes);
  return 0;
}
