// The archive packer: what it packs, and what it refuses to pack.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_util.h"
#include "sample_tree.h"

namespace {

using namespace zq_e2e;

std::string Int32(int value) {
  unsigned v = static_cast<unsigned>(value);
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

std::string Entry(const std::string& name, const std::string& data) {
  return name + std::string(1, '\0') + Int32(static_cast<int>(data.size())) + data;
}

RunResult Pack(const TempDir& dir, const std::string& manifest) {
  WriteFile(dir / "manifest.txt", manifest);
  return RunPatcher(ZQ_PACK, dir.path(), "", false, {"pack", "manifest.txt", "out.bin"});
}

// The packer run in `dir` with its error messages as output.
RunResult PackerShowingErrors(const TempDir& dir, const std::string& verb, const std::string& input) {
  return RunPatcher("/bin/sh", dir.path(), "", false,
                    {"-c", "\"$0\" \"$1\" \"$2\" out.bin 2>&1", ZQ_PACK, verb, input});
}

RunResult PackShowingErrors(const TempDir& dir, const std::string& manifest) {
  WriteFile(dir / "manifest.txt", manifest);
  return PackerShowingErrors(dir, "pack", "manifest.txt");
}

TEST(Packer, PacksTheManifestInOrderAndListsIt) {
  TempDir dir;
  WriteFile(dir / "src/a.txt", "alpha");
  WriteFile(dir / "src/b.bin", std::string("\0\1\2", 3));
  ASSERT_EQ(Pack(dir, "# comment\nsub dir\\a.txt\tsrc/a.txt\n\nb.bin\tsrc/b.bin\n").status, 0);
  std::string expected = std::string("\2\0\0\0", 4) + "sub dir\\a.txt" + std::string("\0\5\0\0\0", 5) +
                         "alpha" + "b.bin" + std::string("\0\3\0\0\0\0\1\2", 8);
  EXPECT_EQ(ReadFile(dir / "out.bin"), expected);
  RunResult listed = RunPatcher(ZQ_PACK, dir.path(), "", false, {"list", "out.bin"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output,
            "5\tsub dir\\a.txt\n3\tb.bin\n2 entries, 40 bytes: 32 of count, names and sizes, 8 of data\n");
}

TEST(Packer, RefusesWhatAWellFormedArchiveMustNotHold) {
  const std::string too_long(2044, 'n');
  const std::string cases[] = {
      "\tf.txt",
      too_long + "\tf.txt",
      "a/b.txt\tf.txt",
      "C:\\b.txt\tf.txt",
      "a\\..\\b.txt\tf.txt",
      "a\\\\b.txt\tf.txt",
      "\\b.txt\tf.txt",
      "a\\\tf.txt",
      "Same.txt\tf.txt\nsame.TXT\tf.txt",
      "Société.txt\tf.txt\nSOCIÉTÉ.TXT\tf.txt",
      "Élder\\a.txt\tf.txt\nélder\\A.TXT\tf.txt",
      "x.zq-part\tf.txt",
      "missing.txt\tno-such-file",
  };
  for (const std::string& manifest : cases) {
    TempDir dir;
    WriteFile(dir / "f.txt", "data");
    EXPECT_NE(Pack(dir, manifest + "\n").status, 0) << manifest.substr(0, 40);
    EXPECT_FALSE(Exists(dir / "out.bin")) << manifest.substr(0, 40);
  }
}

// A manifest is UTF-8, as editors write it today; the archive holds
// Windows-1252, as the installer reads it.
TEST(Packer, StoresAccentedNamesInWindows1252AndListsThemInUtf8) {
  TempDir dir;
  WriteFile(dir / "f.txt", "data");
  // Begins with a byte order mark, as some Windows editors write UTF-8.
  ASSERT_EQ(Pack(dir, "\xEF\xBB\xBFquorlam\\textures\\société\\bannière.tga\tf.txt\n"
                      "quorlam\\ÉLDER\\cœur.txt\tf.txt\n"
                      "quorlam\\l’entrée 5€.txt\tf.txt\n")
                .status,
            0);
  std::string expected = Int32(3) + Entry("quorlam\\textures\\soci\xE9t\xE9\\banni\xE8re.tga", "data") +
                         Entry("quorlam\\\xC9LDER\\c\x9Cur.txt", "data") +
                         Entry("quorlam\\l\x92" "entr\xE9" "e 5\x80.txt", "data");
  EXPECT_EQ(ReadFile(dir / "out.bin"), expected);
  RunResult listed = RunPatcher(ZQ_PACK, dir.path(), "", false, {"list", "out.bin"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output,
            "4\tquorlam\\textures\\société\\bannière.tga\n"
            "4\tquorlam\\ÉLDER\\cœur.txt\n"
            "4\tquorlam\\l’entrée 5€.txt\n"
            "3 entries, 113 bytes: 101 of count, names and sizes, 12 of data\n");
}

// Each manifest line (name, then what the refusal must say) is refused on
// its own, naming its line and entry, and no archive is written.
template <size_t N>
void ExpectEachRefused(const std::pair<std::string, std::string> (&cases)[N]) {
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "f.txt", "data");
    RunResult r = PackShowingErrors(dir, "good.txt\tf.txt\n" + c.first + "\tf.txt\n");
    EXPECT_NE(r.status, 0) << c.first;
    EXPECT_NE(r.output.find("manifest.txt:2: entry \"" + c.first + "\": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.second), std::string::npos) << r.output;
    EXPECT_FALSE(Exists(dir / "out.bin")) << c.first;
  }
}

TEST(Packer, RefusesNamesWindows1252CannotHoldAndSaysWhich) {
  const std::pair<std::string, std::string> cases[] = {
      {"quorlam\\αβ.txt", "'α' (U+03B1) is not in Windows-1252"},
      {"quorlam\\fête 🎉.txt", "'🎉' (U+1F389) is not in Windows-1252"},
      {"quorlam\\Ş.txt", "'Ş' (U+015E) is not in Windows-1252"},
      {"x\xC2\x80.txt", "(U+0080) is not in Windows-1252"},
      // A manifest saved in Windows-1252 rather than UTF-8.
      {"soci\xE9t\xE9.txt", "not UTF-8 text (byte 0xE9 at offset 4)"},
  };
  ExpectEachRefused(cases);
}

// Names Linux keeps but Windows does not, or not as spelt: the installer
// refuses them, so the packer does, saying why.
TEST(Packer, RefusesNamesWindowsCannotKeepAndSaysWhy) {
  const std::pair<std::string, std::string> cases[] = {
      {"quorlam\\nul.txt", "the component \"nul.txt\" names a device on Windows"},
      {"CON", "the component \"CON\" names a device on Windows"},
      {"quorlam\\Com1.dat", "the component \"Com1.dat\" names a device on Windows"},
      {"lpt9\\x.txt", "the component \"lpt9\" names a device on Windows"},
      {"Aux .cfg", "the component \"Aux .cfg\" names a device on Windows"},
      {"prn\\été.txt", "the component \"prn\" names a device on Windows"},
      {"quorlam\\readme.", "the component \"readme.\" ends in '.', which Windows drops"},
      {"dir2 \\y.txt", "the component \"dir2 \" ends in a space, which Windows drops"},
      {"what?.txt", "holds '?', which Windows forbids"},
      {"a*b.txt", "holds '*', which Windows forbids"},
      {"a<b.txt", "holds '<', which Windows forbids"},
      {"a>b.txt", "holds '>', which Windows forbids"},
      {"a\"b.txt", "holds '\"', which Windows forbids"},
      {"a|b.txt", "holds '|', which Windows forbids"},
      {"a\x01" "b.txt", "holds the control character 0x01, which Windows forbids"},
      {"a\x1F" "b.txt", "holds the control character 0x1F, which Windows forbids"},
  };
  ExpectEachRefused(cases);
  // Near misses pack.
  TempDir dir;
  WriteFile(dir / "f.txt", "data");
  EXPECT_EQ(Pack(dir, "console.txt\tf.txt\ncom10.txt\tf.txt\nnull\\a.txt\tf.txt\n.hidden\tf.txt\n").status, 0);
}

// Names that are each fine alone but cannot all be installed as meant: each
// refused naming both lines and the fix, and an older archive removed so no
// later build takes it for this one.
TEST(Packer, RefusesFileSetsThatCannotBeInstalledAsMeant) {
  const std::pair<std::string, std::string> cases[] = {
      {"x\\y\tf.txt\nx\\y\\z\tf.txt",
       ":2: entry \"x\\y\\z\": it needs the folder \"x\\y\", where line 1 (\"x\\y\") puts a file; rename"},
      {"x\\y\\z\tf.txt\nX\\Y\tf.txt", ":2: entry \"X\\Y\": it is a file here, and line 1 (\"x\\y\\z\") makes it a folder"},
      {"w\\v\tf.txt\nw\\V.BAK\tf.txt", ":2: entry \"w\\V.BAK\": it is the backup name of line 1 (\"w\\v\")"},
      {"w\\v.bak\tf.txt\nw\\v\tf.txt", ":2: entry \"w\\v\": its backup name is taken by line 1 (\"w\\v.bak\")"},
      {"w\\v.bak\\x\tf.txt\nw\\v\tf.txt", ":2: entry \"w\\v\": its backup name is a folder that line 1"},
      {"w\\v\tf.txt\nw\\v.bak\\x\tf.txt", "it needs the folder \"w\\v.bak\", which is the backup name of line 1"},
      {"Same.txt\tf.txt\n\nsame.TXT\tf.txt",
       ":3: entry \"same.TXT\": it has the same name as line 1 (\"Same.txt\") when case is ignored; rename or remove"},
      {"quorlam\\MAPS\\sp_dax_3.BSP\tf.txt", "it is the map the correction block is written into"},
      {"Quorlam\\maps\\sp_dax_3.bsp.bak\tf.txt", "it is the backup name of the map the correction block"},
      {"Quorlam\\maps\\sp_dax_3.bsp\\x\tf.txt", "where the map the correction block is written into"},
      {"folder\tsub", ":1: entry \"folder\": sub is a folder, not a file"},
      {"zeros\t/dev/zero", ":1: entry \"zeros\": /dev/zero is no regular file"},
      {"", "the manifest lists no file"},
      {"# only a comment\r\n\r\n", "the manifest lists no file"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "f.txt", "data");
    WriteFile(dir / "sub/g.txt", "data");
    WriteFile(dir / "out.bin", "an older archive");
    RunResult r = PackShowingErrors(dir, c.first + "\n");
    EXPECT_NE(r.status, 0) << c.first;
    EXPECT_NE(r.output.find(c.second), std::string::npos) << r.output;
    EXPECT_FALSE(Exists(dir / "out.bin")) << c.first;
  }
}

// A folder packs as its files, each folder's names in byte order whatever
// order the files were made in, so a folder always gives the same archive.
TEST(Packer, PacksAFolderAsTheSameBytesEachTime) {
  TempDir first, second;
  MakeSampleTree(first / "files");
  MakeSampleTree(second / "files", true);
  std::string expected = Int32(4) + Entry("Quorlam\\deep\\er\\still\\x.cfg", "deep setting\n") +
                         Entry("Quorlam\\textures\\soci\xE9t\xE9\\banni\xE8re.tga", "banner") +
                         Entry("Quorlam\\\xC9LDER\\c\x9Cur.txt", "heart\n") + Entry("empty.dat", "");
  for (const TempDir* dir : {&first, &second}) {
    RunResult r = PackerShowingErrors(*dir, "pack-dir", "files/");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(*dir / "out.bin"), expected);
  }
}

// A large folder takes a while: a terminal shows how far the packing is; a
// pipe (a build's log) gets no progress lines.
TEST(Packer, PackDirShowsItsProgressOnATerminal) {
  TempDir dir;
  for (int i = 0; i < 1000; ++i)
    WriteFile(dir / ("files/folder " + std::to_string(i % 3) + "/f" + std::to_string(i)), "x");
  Terminal terminal(ZQ_PACK, dir.path(), {"pack-dir", "files", "out.bin"});
  EXPECT_TRUE(terminal.ReadUntil("1000 of 1000 files packed")) << terminal.seen;
  EXPECT_NE(terminal.seen.find("\rzq-pack: 500 of 1000 files packed"), std::string::npos) << terminal.seen;
  EXPECT_EQ(terminal.Wait(), 0);
  RunResult piped = PackerShowingErrors(dir, "pack-dir", "files");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, "");
}

// What is not a plain file is refused by its path, and nothing is packed.
TEST(Packer, PackDirRefusesWhatIsNotAFile) {
  const std::pair<void (*)(const std::string&), std::string> cases[] = {
      {[](const std::string& at) { ASSERT_EQ(symlink("empty.dat", at.c_str()), 0); }, "it is a symbolic link"},
      {[](const std::string& at) { ASSERT_EQ(symlink("Quorlam", at.c_str()), 0); }, "it is a symbolic link"},
      {[](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }, "it is a pipe"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    MakeSampleTree(dir / "files");
    c.first(dir / "files/Quorlam/odd");
    WriteFile(dir / "out.bin", "an older archive");
    RunResult r = PackerShowingErrors(dir, "pack-dir", "files");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("files/Quorlam/odd: " + c.second), std::string::npos) << r.output;
    EXPECT_FALSE(Exists(dir / "out.bin")) << c.second;
  }
  TempDir dir;
  MakeDirectories(dir / "files/empty folder");
  RunResult r = PackerShowingErrors(dir, "pack-dir", "files");
  EXPECT_NE(r.output.find("the folder holds no file"), std::string::npos) << r.output;
}

// An archive made elsewhere is judged by the same rules, and its names shown
// in UTF-8.
TEST(Packer, CheckJudgesStoredNamesAsTheInstallerDoes) {
  TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {Int32(1) + Entry("soci\xE9t\xE9.txt", "x"), "well formed, 1 entries"},
      {Int32(2) + Entry("soci\xE9t\xE9.txt", "x") + Entry("SOCI\xC9T\xC9.TXT", "y"),
       "entry 2 \"SOCIÉTÉ.TXT\": it has the same name as entry 1 (\"société.txt\") when case is ignored"},
      {Int32(1) + Entry("quorlam\\\xC9LDER\\nul.txt", "x"),
       "entry 1 \"quorlam\\ÉLDER\\nul.txt\": the component \"nul.txt\" names a device on Windows"},
      {Int32(1) + Entry("quorlam\\readme.", "x"), "ends in '.', which Windows drops"},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "a.bin", c.first);
    RunResult r = RunPatcher("/bin/sh", dir.path(), "", false, {"-c", "\"$0\" check a.bin 2>&1", ZQ_PACK});
    EXPECT_EQ(r.status == 0, c.second.rfind("well", 0) == 0) << r.output;
    EXPECT_NE(r.output.find(c.second), std::string::npos) << r.output;
  }
}

TEST(Packer, CheckFindsArchivesThatRunPastTheirEnd) {
  TempDir dir;
  const std::pair<std::string, int> cases[] = {
      {std::string("\1\0\0\0a\0\1\0\0\0x", 11), 0},
      {std::string("\2\0\0\0a\0\1\0\0\0x", 11), 1},
      {std::string("\1\0\0\0a\0\5\0\0\0x", 11), 1},
      {std::string("\1\0\0\0a\0\1\0\0\0xy", 12), 1},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "a.bin", c.first);
    RunResult r = RunPatcher(ZQ_PACK, dir.path(), "", false, {"check", "a.bin"});
    EXPECT_EQ(r.status != 0, c.second == 1) << c.first.size();
  }
}

// A compressed set lists, checks and records as the archive it holds; the
// same archive and level give the same bytes; a set cut short, with a frame
// damaged or of a window the programs refuse, fails its check saying so;
// what is not a well-formed archive, or an unknown level, is not compressed.
TEST(Packer, CompressesAnArchiveThatListsChecksAndRecordsAsItself) {
  TempDir dir;
  std::string big;
  for (int i = 0; big.size() < (9u << 20); ++i) big += "texture " + std::to_string(i % 977) + " of the caves\n";
  WriteFile(dir / "plain.bin", Int32(3) + Entry("a.txt", "alpha") + Entry("big\\b.dat", big) + Entry("c.txt", "gamma"));
  auto pack = [&](const std::vector<std::string>& args) { return RunPatcher(ZQ_PACK, dir.path(), "", false, args); };
  ASSERT_EQ(pack({"compress", "plain.bin", "packed.bin", "--level", "3"}).status, 0);
  const std::string packed = ReadFile(dir / "packed.bin");
  EXPECT_LT(packed.size(), big.size() / 4);
  ASSERT_EQ(pack({"compress", "plain.bin", "again.bin", "--level", "3"}).status, 0);
  EXPECT_TRUE(ReadFile(dir / "again.bin") == packed);

  RunResult plain_list = pack({"list", "plain.bin"}), packed_list = pack({"list", "packed.bin"});
  EXPECT_EQ(packed_list.output.substr(0, plain_list.output.size()), plain_list.output);
  EXPECT_NE(packed_list.output.find("compressed: " + std::to_string(packed.size()) + " bytes, "), std::string::npos)
      << packed_list.output;
  EXPECT_EQ(pack({"check", "packed.bin"}).status, 0);
  ASSERT_EQ(pack({"record", "plain.bin", "plain.record"}).status, 0);
  ASSERT_EQ(pack({"record", "packed.bin", "packed.record"}).status, 0);
  EXPECT_TRUE(ReadFile(dir / "plain.record") == ReadFile(dir / "packed.record"));

  // The frames follow the head (20 bytes), three frames' sizes and the
  // listing; the large file's frame is the second, and, the file being
  // larger than its window, names that window in the byte after its
  // header's first.
  auto int_at = [&](size_t at) {
    return static_cast<int>(static_cast<unsigned char>(packed[at]) | static_cast<unsigned char>(packed[at + 1]) << 8 |
                            static_cast<unsigned char>(packed[at + 2]) << 16 |
                            static_cast<unsigned char>(packed[at + 3]) << 24);
  };
  size_t second_frame = 20 + 8 * 3 + static_cast<size_t>(int_at(16)) + static_cast<size_t>(int_at(20));
  struct Damage {
    const char* what;
    std::string bytes;
    const char* said;
  };
  std::string flipped = packed, wide = packed;
  flipped[second_frame + 1000] ^= 0x20;
  wide[second_frame + 5] = static_cast<char>(wide[second_frame + 5] + 8);
  const Damage damages[] = {
      {"cut short", packed.substr(0, packed.size() - 1), "do not hold together"},
      {"a byte of a frame changed", flipped, "frame 2"},
      {"a window over 8 MiB", wide, "the programs decode in"},
  };
  for (const Damage& d : damages) {
    WriteFile(dir / "damaged.bin", d.bytes);
    RunResult r = RunPatcher("/bin/sh", dir.path(), "", false, {"-c", "\"$0\" check damaged.bin 2>&1", ZQ_PACK});
    EXPECT_NE(r.status, 0) << d.what;
    EXPECT_NE(r.output.find(d.said), std::string::npos) << d.what << ": " << r.output;
  }
  WriteFile(dir / "short.bin", Int32(2) + Entry("a.txt", "alpha"));
  EXPECT_NE(pack({"compress", "short.bin", "out.bin"}).status, 0);
  // A set compressed already is carried as it is.
  ASSERT_EQ(pack({"compress", "packed.bin", "copied.bin"}).status, 0);
  EXPECT_TRUE(ReadFile(dir / "copied.bin") == packed);
  EXPECT_NE(pack({"compress", "damaged.bin", "out.bin"}).status, 0);
  EXPECT_NE(pack({"compress", "plain.bin", "out.bin", "--level", "23"}).status, 0);
  EXPECT_FALSE(Exists(dir / "out.bin"));
}

}  // namespace

namespace {

// A compiled catalogue of `texts` (number, UTF-16 units as 16-bit values).
std::string Catalogue(const std::vector<std::pair<int, std::u16string>>& texts) {
  std::string blob;
  auto put = [&blob](unsigned v) { blob += static_cast<char>(v & 0xFF), blob += static_cast<char>(v >> 8); };
  for (const auto& [number, units] : texts) {
    put(static_cast<unsigned>(number));
    put(static_cast<unsigned>(units.size()));
    for (char16_t u : units) put(u);
  }
  return blob;
}

// The seal is made only of texts every program loads alike and whole: a
// text the message buffer cannot hold, half of a UTF-16 pair, or a zero
// unit among the texts it covers stops the build, naming the text.
TEST(Packer, SealsOnlyTextsEveryProgramLoadsWhole) {
  TempDir dir;
  WriteFile(dir / "block.bin", "fix");
  WriteFile(dir / "record.bin", std::string(4, '\0'));
  struct Case {
    std::u16string text;
    int number;
    const char* refusal;  // "" when sealed
  } cases[] = {
      {std::u16string(2047, u'a'), 3, ""},
      {std::u16string(1023, u'é') + u"a", 3, ""},
      {std::u16string(2048, u'a'), 3, "text 3 is 2048 bytes of UTF-8, more than the 2047 the program shows"},
      {std::u16string(1024, u'é'), 3, "text 3 is 2048 bytes"},
      {u"a\xD800", 5, "text 5 holds half of a UTF-16 pair"},
      {u"\xDC00z", 5, "text 5 holds half of a UTF-16 pair"},
      {u"\xD83D\xDE00 ok", 5, ""},
      {std::u16string(u"a\0b", 3), 7, "text 7 holds a zero character"},
      {std::u16string(5000, u'a'), 100, ""},  // beyond the texts sealed
  };
  for (const Case& c : cases) {
    WriteFile(dir / "messages.utf16", Catalogue({{1, u"Annulé"}, {c.number, c.text}}));
    RunResult r = RunPatcher("/bin/sh", dir.path(), "", false,
                             {"-c", "\"$0\" seal out.seal --identity-of block.bin record.bin --catalogue messages.utf16 "
                                    "--payload 100 block.bin 2>&1",
                              ZQ_PACK});
    if (*c.refusal == '\0') {
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(ReadFile(dir / "out.seal").size(), 32u);
    } else {
      EXPECT_NE(r.status, 0) << c.refusal;
      EXPECT_NE(r.output.find(c.refusal), std::string::npos) << r.output;
      EXPECT_FALSE(Exists(dir / "out.seal")) << c.refusal;
    }
  }
}

}  // namespace
