// The Windows program, run under Wine: the same dialogue and the same files
// as the Linux program, with Windows line endings and the ANSI code page on
// a pipe, accents intact on a console whatever its code page, keys read one
// press at a time, and files whole whatever comes in the way (a read-only
// file, another process holding a file, a console closed part-way).
//
// Every test runs in this build's Wine prefix and a locale it sets itself:
// Wine takes its code pages from the locale (C.UTF-8: ANSI code page 1252,
// the terminal in UTF-8), so the caller's must not decide what it sees.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>

#include "damage.h"
#include "disks.h"
#include "installation.h"
#include "messages.h"
#include "run_util.h"
#include "two_runs.h"

namespace {

using namespace zq_e2e;

// The low byte of STATUS_CONTROL_C_EXIT (0xC000013A): the program ended
// itself as interrupted.
const int kInterruptedStatus = 0x3A;

std::string FindWine() {
  const char* path = getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/wine";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

void UseLocale(const std::string& locale, const std::string& locale_dir = "") {
  setenv("LANG", locale.c_str(), 1);
  setenv("LC_ALL", locale.c_str(), 1);
  if (locale_dir.empty())
    unsetenv("LOCPATH");
  else
    setenv("LOCPATH", locale_dir.c_str(), 1);
}

// A folder holding the glibc locale `locale` (e.g. "ru_RU.UTF-8"), made from
// the sources of Debian's `locales` package with no change to the system;
// empty when it cannot be made. Wine needs it to write UTF-8 to a terminal.
std::string LocaleDir(const std::string& locale) {
  std::string dir = std::string(ZQ_WINE_PREFIX) + "-locales";
  std::string made = dir + "/" + locale;
  if (Exists(made + "/LC_CTYPE")) return dir;
  MakeDirectories(dir);
  std::string source = locale.substr(0, locale.find('.'));
  pid_t pid = fork();
  if (pid == 0) {
    execlp("localedef", "localedef", "-i", source.c_str(), "-f", "UTF-8", made.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // warnings give status 1 with a usable locale
  return Exists(made + "/LC_CTYPE") ? dir : "";
}

// What a Windows program writes to a pipe: CR LF line breaks, and the ANSI
// code page (1252, where the catalogue's accented letters have the same
// codes as in Latin-1).
std::string AsWindowsWrites(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n') {
      out += "\r\n";
    } else if (c == 0xC3 && i + 1 < utf8.size()) {
      out += static_cast<char>(0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// What is left of a console's output once its control sequences are gone;
// Wine draws spaces and tabs as cursor moves, so white space is dropped from
// both sides of a comparison.
std::string VisibleText(const std::string& screen) {
  std::string out;
  for (size_t i = 0; i < screen.size(); ++i) {
    char c = screen[i];
    if (c == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      i += 2;
      while (i < screen.size() && !(screen[i] >= '@' && screen[i] <= '~')) ++i;
      continue;
    }
    if (c == '\r' || c == ' ' || c == '\t') continue;
    out += c;
  }
  return out;
}

// The catalogue's reasons why the map is refused, by number.
std::string Refusal(int n) {
  switch (n) {
    case 20:
      return "Fichier protégé en écriture: retirez la lecture seule ou lancez le patch avec les droits "
             "d'administrateur\n";
    case 21:
      return "Fichier utilisé par un autre programme: fermez le jeu puis relancez le patch\n";
    case 22:
      return "Fichier trop court pour la correction: il est incomplet ou d'une autre version du jeu\n";
    case 23:
      return "Sauvegarde impossible (disque plein ou protégé): le fichier n'a pas été modifié\n";
    default:
      return "";
  }
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void SleepMs(int ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// Reads what the terminal shows for `ms` milliseconds.
void Watch(Terminal& terminal, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return;
    struct pollfd p = {terminal.master, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(terminal.master, chunk, sizeof chunk);
    if (n <= 0) return;
    terminal.seen.append(chunk, static_cast<size_t>(n));
  }
}

// Waits for `prompt` on the screen, then types `keys` as a player does: a
// moment after the question shows (the program drops what was typed before
// the question, and a program as fast as this test could type in between).
bool Answer(Terminal& terminal, const std::string& prompt, const std::string& keys) {
  if (!terminal.ReadUntil(prompt, VisibleText)) return false;
  SleepMs(400);
  return terminal.Type(keys);
}

bool StillRunning(const Terminal& terminal) {
  int status;
  return waitpid(terminal.pid, &status, WNOHANG) == 0;
}

std::string Leftovers(const std::string& dir) {
  std::string found;
  for (const std::string& p : ListTree(dir))
    if (Has(p, ".zq-part")) found += p + "\n";
  return found;
}

// Whether a user other than the owner can pass through every folder above
// `path`.
bool OthersCanReach(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    struct stat st;
    if (stat(path.substr(0, slash).c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
  }
  return true;
}

std::string OrNone(const std::string& path) { return Exists(path) ? ReadFile(path) : "<none>"; }

class WineTest : public testing::Test {
 protected:
  void SetUp() override {
    program_ = ZQ_WINDOWS_PROGRAM;
    if (program_.empty()) GTEST_SKIP() << "no Windows program built (configure with -DZQ_WINDOWS_PROGRAM=...)";
    // Named yet not there: the build put it elsewhere, and no Wine test may
    // pass by being skipped.
    if (!Exists(program_)) FAIL() << "no Windows program at " << program_;
    wine_ = FindWine();
    if (wine_.empty()) GTEST_SKIP() << "Wine is not installed";
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEPREFIX", ZQ_WINE_PREFIX, 1);
    unsetenv("LANGUAGE");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("TERM", "xterm", 1);  // the terminal Wine's console draws on
    UseLocale("C.UTF-8");
    files_ = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  }

  // A Windows program built beside the patcher (see tests/CMakeLists.txt),
  // or a file its build made in the build's own folder, above it.
  std::string Beside(const std::string& name) {
    std::string dir = program_.substr(0, program_.rfind('/'));
    for (const std::string& in : {dir, dir.substr(0, dir.rfind('/'))}) {
      std::string path = in + "/" + name;
      if (Exists(path)) return path;
    }
    return "";
  }

  RunResult RunOnPipe(const std::string& dir, const std::string& keys) {
    return RunPatcher(wine_, dir, keys, false, {program_});
  }

  // A whole run at a console: yes, yes, a key; returns what the screen showed.
  std::string PatchOnAConsole(const std::string& dir) {
    Terminal terminal(wine_, dir, {program_}, 250);  // wide: no line wraps
    EXPECT_GE(terminal.pid, 0);
    EXPECT_TRUE(Answer(terminal, "patch?o/n", "o"));
    EXPECT_TRUE(Answer(terminal, "dessus?o/n", "o"));
    EXPECT_TRUE(Answer(terminal, "touche", "k"));
    int status = terminal.Wait();
    terminal.ReadUntil("never comes");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return terminal.seen;
  }

  std::string program_;
  std::string wine_;
  std::vector<StandIn> files_;
};

TEST_F(WineTest, DialoguePathsOnAPipe) {
  TempDir dir;
  RunResult cancelled = RunOnPipe(dir.path(), "n");
  EXPECT_EQ(cancelled.output, AsWindowsWrites(kOpening + kCancelled));
  EXPECT_EQ(cancelled.status, 0);
  RunResult not_found = RunOnPipe(dir.path(), "O");
  EXPECT_EQ(not_found.output, AsWindowsWrites(kOpening + kNotFound + kCancelled));
  EXPECT_EQ(not_found.status, 0);
  EXPECT_TRUE(ListTree(dir.path()).empty());
}

// The same installation patched by both programs ends up the same, file for
// file and backup for backup, and both say the same, line for line.
TEST_F(WineTest, PatchesAnInstallationAsTheLinuxProgramDoes) {
  std::string target = RandomBytes(kOffset + 3000, 11);
  TempDir on_windows, on_linux;
  for (const TempDir* dir : {&on_windows, &on_linux}) {
    WriteFile(*dir / kTarget, target);
    WriteFile(*dir / files_[5].relative, "installed before");
    WriteFile(*dir / (files_[5].relative + ".bak"), "older backup");
  }
  RunResult windows = RunOnPipe(on_windows.path(), "onxo");
  RunResult native = RunPatcher(ZQ_PROGRAM, on_linux.path(), "onxo");
  EXPECT_EQ(windows.status, 0);
  EXPECT_EQ(windows.output, AsWindowsWrites(native.output));
  EXPECT_TRUE(Has(native.output, Msg(17, "34", "34")));

  // The same names, the same bytes, the patch's record included.
  EXPECT_EQ(ListTree(on_windows.path()), ListTree(on_linux.path()));
  EXPECT_TRUE(ReadTree(on_windows.path()) == ReadTree(on_linux.path()));
  EXPECT_TRUE(ReadFile(on_windows / kTarget) == Corrected(target));
  EXPECT_TRUE(ReadFile(on_windows / (std::string(kTarget) + ".bak")) == target);
  EXPECT_EQ(ReadFile(on_windows / (files_[5].relative + ".bak")), "installed before");
}

// An archive of accented names (stored in Windows-1252) on an installation
// whose names Wine keeps in UTF-8: both programs find the same existing
// files whatever their case, and leave the same tree, file for file and
// backup for backup; on Windows whatever its ANSI code page, since the names
// are read as Windows-1252 there too.
TEST_F(WineTest, AccentedNamesLeaveTheSameTreeAsTheLinuxProgram) {
  std::string accented = Beside("zelQuorlamPatch_accented.exe");
  if (accented.empty()) GTEST_SKIP() << "no zelQuorlamPatch_accented.exe beside the program";
  for (const char* locale : {"C.UTF-8" /* code page 1252 */, "ru_RU.UTF-8" /* 1251 */}) {
    std::string locale_dir = std::string(locale) == "C.UTF-8" ? "" : LocaleDir(locale);
    if (std::string(locale) != "C.UTF-8" && locale_dir.empty())
      GTEST_SKIP() << "cannot make the locale " << locale << " (localedef, locales)";
    UseLocale(locale, locale_dir);
    std::string target = RandomBytes(kOffset + 300, 14);
    TempDir on_windows, on_linux;
    for (const TempDir* dir : {&on_windows, &on_linux}) {
      WriteFile(*dir / kTarget, target);
      WriteFile(*dir / "Quorlam/textures/SOCIÉTÉ/Bannière.TGA", "old banner");
      WriteFile(*dir / "Quorlam/Élder/CŒUR.TXT", "old heart");
      WriteFile(*dir / "Quorlam/Élder/cœur.txt.bak", "older backup");
    }
    RunResult windows = RunPatcher(wine_, on_windows.path(), "oo", false, {accented});
    RunResult native = RunPatcher(ZQ_PROGRAM_ACCENTED, on_linux.path(), "oo");
    EXPECT_TRUE(Has(windows.output, "4 sur 4")) << locale << "\n" << windows.output;
    EXPECT_TRUE(Has(native.output, Msg(17, "4", "4"))) << native.output;

    EXPECT_EQ(ListTree(on_windows.path()), ListTree(on_linux.path())) << locale;
    EXPECT_TRUE(ReadTree(on_windows.path()) == ReadTree(on_linux.path())) << locale;
    // What both must show: the existing spellings kept, no second folder,
    // the old contents in their backups.
    EXPECT_EQ(ReadFile(on_linux / "Quorlam/textures/SOCIÉTÉ/Bannière.TGA"),
              "content of quorlam\\textures\\société\\bannière.tga\n");
    EXPECT_EQ(ReadFile(on_linux / "Quorlam/Élder/cœur.txt.bak"), "old heart");
    EXPECT_FALSE(Exists(on_linux / "Quorlam/textures/société"));
    EXPECT_EQ(ReadFile(on_linux / "Quorlam/l’entrée 5€.txt"), "content of quorlam\\l’entrée 5€.txt\n");
  }
}

// A file set carried compressed, a large file among them, decoded by the
// Windows program: the same tree as the Linux program leaves from the same
// files carried plain, a run again finding every file new.
TEST_F(WineTest, ACompressedSetLeavesTheTreeTheLinuxProgramLeavesFromThePlainOne) {
  std::string packed = Beside("zelQuorlamPatch_packed.exe");
  if (packed.empty()) GTEST_SKIP() << "no zelQuorlamPatch_packed.exe beside the program";
  std::string target = RandomBytes(kOffset + 300, 15);
  TempDir on_windows, on_linux;
  for (const TempDir* dir : {&on_windows, &on_linux}) {
    WriteFile(*dir / kTarget, target);
    WriteFile(*dir / "Quorlam/large/big.dat", "the game's own large file");
  }
  RunResult windows = RunPatcher(wine_, on_windows.path(), "oo", false, {packed});
  RunResult native = RunPatcher(ZQ_PROGRAM_PLAIN, on_linux.path(), "oo");
  EXPECT_TRUE(Has(windows.output, "46 sur 46")) << windows.output;
  EXPECT_TRUE(Has(native.output, Msg(17, "46", "46"))) << native.output;
  EXPECT_TRUE(ReadTree(on_windows.path()) == ReadTree(on_linux.path()));
  EXPECT_EQ(ReadFile(on_windows / "Quorlam/large/big.dat.bak"), "the game's own large file");
  windows = RunPatcher(wine_, on_windows.path(), "oo", false, {packed});
  EXPECT_TRUE(Has(windows.output, "46 sur 46")) << windows.output;
  EXPECT_EQ(ReadFile(on_windows / "Quorlam/large/big.dat"), ReadFile(on_linux / "Quorlam/large/big.dat"));
}

TEST_F(WineTest, FilesInTheWayAreReportedAndKept) {
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 12));
  MakeDirectories(dir / files_[3].relative);  // a folder where a file goes
  RunResult r = RunOnPipe(dir.path(), "oo");
  EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(16, files_[3].name))));
  EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(17, "33", "34"))));
  EXPECT_EQ(Leftovers(dir.path()), "");
}

// On a console, one key at a time without Enter and without echo, and the
// accented letters shown as such.
TEST_F(WineTest, OnAConsoleKeysNeedNoEnterAndAccentsShow) {
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 13));
  std::string screen = PatchOnAConsole(dir.path());
  RunResult native = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");  // the same lines, a second time
  std::string expected = VisibleText(native.output);
  EXPECT_EQ(VisibleText(screen), expected);
  EXPECT_TRUE(Has(expected, "remplacés"));
  EXPECT_TRUE(Has(expected, "succés"));
  // The Linux program found every file as the Windows one wrote it: nothing
  // to save, nothing replaced.
  for (const StandIn& f : files_) {
    EXPECT_EQ(ReadFile(dir / f.relative), f.content) << f.name;
    EXPECT_FALSE(Exists(dir / (f.relative + ".bak"))) << f.name;
  }
}

// Under a locale whose ANSI code page has no 'é' nor 'ç', the console still
// shows them: the text reaches it as UTF-16. Redirected, the text is in that
// code page, as a Windows program's narrow text is.
TEST_F(WineTest, AccentsShowOnAConsoleWhateverTheCodePage) {
  for (const char* locale : {"ru_RU.UTF-8" /* code page 1251 */, "ja_JP.UTF-8" /* 932 */}) {
    std::string locale_dir = LocaleDir(locale);
    if (locale_dir.empty()) GTEST_SKIP() << "cannot make the locale " << locale << " (localedef, locales)";
    UseLocale(locale, locale_dir);
    TempDir dir;
    RunResult piped = RunOnPipe(dir.path(), "n");
    EXPECT_EQ(piped.status, 0) << locale;
    EXPECT_FALSE(Has(piped.output, "remplac\xe9s")) << locale << ": not the 1252 code page";
    EXPECT_TRUE(Has(piped.output, "Voulez-vous appliquer le patch? o/n\r\n")) << locale;

    WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 14));
    std::string screen = VisibleText(PatchOnAConsole(dir.path()));
    std::string expected = VisibleText(RunPatcher(ZQ_PROGRAM, dir.path(), "oo").output);
    EXPECT_EQ(screen, expected) << locale;
    for (const char* word : {"remplacés", "succés", "çi-dessus"}) EXPECT_TRUE(Has(screen, word)) << locale << " " << word;
  }
}

// Keys typed before a question shows do not answer it; the closing key is
// one typed once "Appuyez sur une touche" shows.
TEST_F(WineTest, KeysTypedAheadAnswerNothing) {
  TempDir dir;
  std::string target = RandomBytes(kOffset + 200, 15);
  WriteFile(dir / kTarget, target);
  Terminal terminal(wine_, dir.path(), {program_}, 250);
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(terminal.Type("oo"));  // before anything shows
  ASSERT_TRUE(terminal.ReadUntil("patch?o/n", VisibleText));
  Watch(terminal, 1500);
  EXPECT_FALSE(Has(VisibleText(terminal.seen), "Recherche")) << "the first question was answered ahead";
  EXPECT_TRUE(ReadFile(dir / kTarget) == target);

  SleepMs(100);
  ASSERT_TRUE(terminal.Type("oo"));  // one yes, and one typed ahead of the second question
  ASSERT_TRUE(terminal.ReadUntil("dessus?o/n", VisibleText));
  Watch(terminal, 1500);
  EXPECT_FALSE(Has(VisibleText(terminal.seen), "Extraction")) << "the second question was answered ahead";
  EXPECT_FALSE(Exists(dir / files_[0].relative));

  ASSERT_TRUE(terminal.Type("o\r"));  // yes, and Enter typed ahead of the closing key
  ASSERT_TRUE(terminal.ReadUntil("touche", VisibleText));
  Watch(terminal, 1500);
  EXPECT_TRUE(StillRunning(terminal)) << "the closing key was typed ahead";
  ASSERT_TRUE(terminal.Type("k"));
  int status = terminal.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Has(VisibleText(terminal.seen), VisibleText(Msg(17, "34", "34"))));
  EXPECT_TRUE(ReadFile(dir / kTarget) == Corrected(target));
}

// A cursor key (no character) and 'à' (0xE0 in Windows-1252, the code that
// prefixes cursor keys in _getch) are each one press that says no: the key
// after them is read as itself. The console reads keys in code page 1252 (as
// after "chcp 1252"), where a narrow read gives 'à' as 0xE0. A cursor key
// closes the run at the end.
TEST_F(WineTest, CursorKeysAndAccentedKeysAreOnePressEach) {
  std::string helper = Beside("zq_test_helper.exe");
  if (helper.empty()) GTEST_SKIP() << "no zq_test_helper.exe beside the program";
  std::string program = "Z:" + program_;
  for (char& c : program)
    if (c == '/') c = '\\';
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 16));
  Terminal terminal(wine_, dir.path(), {helper, "cp1252", program}, 250);
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(Answer(terminal, "patch?o/n", "o"));
  ASSERT_TRUE(Answer(terminal, "dessus?o/n", "\x1b[A"));  // up
  SleepMs(300);
  ASSERT_TRUE(terminal.Type("\xc3\xa0"));  // à
  SleepMs(300);
  ASSERT_TRUE(terminal.Type("o"));
  ASSERT_TRUE(Answer(terminal, "touche", "\x1b[B"));  // down
  int status = terminal.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Has(VisibleText(terminal.seen), VisibleText(Msg(17, "34", "34"))));
}

// Ctrl-C at a question ends the run as interrupted, never taken as a key:
// nothing more is changed, and the terminal is as it was.
TEST_F(WineTest, CtrlCAtTheSecondQuestionEndsTheRun) {
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 17));
  Terminal terminal(wine_, dir.path(), {program_}, 250);
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(Answer(terminal, "patch?o/n", "o"));
  ASSERT_TRUE(Answer(terminal, "dessus?o/n", "\x03"));
  int status = -1;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    Watch(terminal, 50);
    SleepMs(50);
    ended = waitpid(terminal.pid, &status, WNOHANG) == terminal.pid;
  }
  ASSERT_TRUE(ended) << "Ctrl-C did not end the run";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kInterruptedStatus) << status;
  EXPECT_FALSE(Has(VisibleText(terminal.seen), "Extraction"));
  EXPECT_FALSE(Exists(dir / files_[0].relative));
  struct termios t;
  ASSERT_EQ(tcgetattr(terminal.master, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO)) << "terminal left raw";
}

// A read-only map is refused with its own message before anything is saved:
// its older backup stays as it was, run after run. Run as an unprivileged
// user, for whom Wine honours read-only files.
TEST_F(WineTest, AReadOnlyMapIsRefusedAndKeepsItsOlderBackup) {
  TempDir dir;
  std::string program = dir / "zelQuorlamPatch.exe";
  WriteFile(program, ReadFile(program_));
  chmod(program.c_str(), 0755);
  std::string home = getenv("HOME") != nullptr ? getenv("HOME") : "";
  if (geteuid() == 0) {
    // An unprivileged user needs a Wine prefix of its own, in a folder it
    // can reach.
    std::string own = std::string(ZQ_WINE_PREFIX) + "-nobody";
    if (!OthersCanReach(own)) own = "/tmp/zq-wine-nobody";
    MakeDirectories(own);
    GiveToUnprivileged(own);
    setenv("WINEPREFIX", (own + "/prefix").c_str(), 1);
    setenv("HOME", own.c_str(), 1);
  }
  std::string backup = dir / (std::string(kTarget) + ".bak");
  WriteFile(backup, "older backup");
  for (int run = 1; run <= 2; ++run) {
    std::string target = RandomBytes(kOffset + 200, 20 + run);  // the map changed between runs
    chmod((dir / kTarget).c_str(), 0644);
    WriteFile(dir / kTarget, target);
    chmod((dir / kTarget).c_str(), 0444);
    GiveToUnprivileged(dir.path());
    RunResult r = RunPatcher(wine_, dir.path(), "oo", true, {program});
    EXPECT_EQ(r.status, 0) << run;
    EXPECT_TRUE(Has(r.output, AsWindowsWrites(Refusal(20) + kCancelled))) << run << r.output;
    EXPECT_TRUE(ReadFile(dir / kTarget) == target) << run;
    EXPECT_EQ(OrNone(backup), "older backup") << run;
  }
  EXPECT_EQ(Leftovers(dir.path()), "");
  if (home.empty())
    unsetenv("HOME");
  else
    setenv("HOME", home.c_str(), 1);
}

// Another Windows process holds a file of the archive: without sharing it
// for a moment, the change waits for it; for longer than about two seconds,
// or sharing everything (as a running game may: the file can be copied but
// not replaced), the file is reported and left as it was with its older
// backup, and the run goes on.
TEST_F(WineTest, AFileHeldByAnotherProcess) {
  std::string helper = Beside("zq_test_helper.exe");
  if (helper.empty()) GTEST_SKIP() << "no zq_test_helper.exe beside the program";
  const StandIn& held = files_[0];
  struct Case {
    const char* hold_ms;
    const char* sharing;
    bool replaced;
  } cases[] = {{"800", "none", true}, {"6000", "none", false}, {"6000", "all", false}};
  for (const Case& c : cases) {
    std::string label = std::string(c.hold_ms) + " ms, sharing " + c.sharing;
    TempDir dir;
    WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 18));
    WriteFile(dir / held.relative, "installed before");
    WriteFile(dir / (held.relative + ".bak"), "older backup");
    Child patcher = Spawn(wine_, dir.path(), false, {program_});
    std::string said;
    ASSERT_TRUE(ReadUntil(patcher, "patch? o/n", &said));
    Child holder = Spawn(wine_, dir.path(), false, {helper, "hold", held.name, c.hold_ms, c.sharing});
    std::string holder_said;
    ASSERT_TRUE(ReadUntil(holder, "held", &holder_said)) << holder_said;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write(patcher.keys, "oo", 2), 2);
    RunResult r = Finish(patcher, said);
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    Finish(holder);
    EXPECT_EQ(r.status, 0) << label;
    if (c.replaced) {
      EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(15, held.name)))) << r.output;
      EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(17, "34", "34"))));
      EXPECT_EQ(ReadFile(dir / held.relative), held.content);
      EXPECT_EQ(OrNone(dir / (held.relative + ".bak")), "installed before");
    } else {
      EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(16, held.name)))) << label << r.output;
      EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(17, "33", "34")))) << label;
      EXPECT_EQ(ReadFile(dir / held.relative), "installed before") << label;
      EXPECT_EQ(OrNone(dir / (held.relative + ".bak")), "older backup") << label;
      EXPECT_LT(spent.count(), 5500) << label << ": waited for the file to be released";
    }
    EXPECT_EQ(Leftovers(dir.path()), "") << label;
  }
}

// The map as the game may hold it, or that cannot take the block or its
// backup: each refused with its own message before anything is saved, the
// map and its older backup as they were.
TEST_F(WineTest, AMapThatCannotBeCorrectedIsRefusedWithItsReason) {
  std::string helper = Beside("zq_test_helper.exe");
  if (helper.empty()) GTEST_SKIP() << "no zq_test_helper.exe beside the program";
  std::string backup_name = std::string(kTarget) + ".bak";
  struct Case {
    const char* what;
    int message;
    size_t size;          // of the map
    const char* sharing;  // of the game holding the map, or null
    bool backup_folder;   // a folder where the backup goes
  } cases[] = {
      {"held by the game, sharing only reading", 21, kOffset + 200, "read", false},
      {"too short", 22, kOffset, nullptr, false},
      {"no room for its backup", 23, kOffset + 200, nullptr, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string target = RandomBytes(c.size, 23);
    WriteFile(dir / kTarget, target);
    if (c.backup_folder)
      MakeDirectories(dir / backup_name);
    else
      WriteFile(dir / backup_name, "older backup");
    Child holder;
    std::string holder_said;
    if (c.sharing != nullptr) {
      holder = Spawn(wine_, dir.path(), false, {helper, "hold", kTargetPath, "5000", c.sharing});
      ASSERT_TRUE(ReadUntil(holder, "held", &holder_said)) << holder_said;
    }
    RunResult r = RunOnPipe(dir.path(), "oo");
    if (c.sharing != nullptr) Finish(holder);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(6, kTargetPath) + Refusal(c.message) + kCancelled)))
        << c.what << "\n" << r.output;
    EXPECT_TRUE(ReadFile(dir / kTarget) == target) << c.what;
    if (!c.backup_folder) {
      EXPECT_EQ(ReadFile(dir / backup_name), "older backup") << c.what;
    }
    EXPECT_FALSE(Exists(dir / files_[0].relative)) << c.what;
    EXPECT_EQ(Leftovers(dir.path()), "") << c.what;
  }
}

// A second run on the same installation, where some of the game's own files
// stood at names of the archive: it says what the first one said, and every
// backup, the map's too, still holds what was there before the first run.
TEST_F(WineTest, ASecondRunKeepsTheOriginalsInEveryBackup) {
  TempDir dir;
  std::string target = RandomBytes(kOffset + 300, 24);
  WriteFile(dir / kTarget, target);
  std::vector<size_t> installed = {0, 3, 7, files_.size() - 1};
  for (size_t i : installed) WriteFile(dir / files_[i].relative, "the game's own " + std::to_string(i));
  RunResult first = RunOnPipe(dir.path(), "oo");
  RunResult second = RunOnPipe(dir.path(), "oo");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 0);
  EXPECT_TRUE(Has(first.output, AsWindowsWrites(Msg(17, "34", "34")))) << first.output;
  EXPECT_EQ(second.output, first.output);
  EXPECT_TRUE(ReadFile(dir / kTarget) == Corrected(target));
  EXPECT_TRUE(ReadFile(dir / (std::string(kTarget) + ".bak")) == target);
  for (size_t i = 0; i < files_.size(); ++i) {
    bool was_there = std::find(installed.begin(), installed.end(), i) != installed.end();
    EXPECT_EQ(ReadFile(dir / files_[i].relative), files_[i].content) << files_[i].name;
    EXPECT_EQ(OrNone(dir / (files_[i].relative + ".bak")),
              was_there ? "the game's own " + std::to_string(i) : "<none>")
        << files_[i].name;
  }
  EXPECT_EQ(Leftovers(dir.path()), "");
}

// Patch, take back with the Windows take-back program, patch again, take
// back: the installation ends byte for byte as it began, and the screen is
// the Linux program's, as Windows writes it.
TEST_F(WineTest, TakingThePatchBackLeavesTheInstallationAsItWas) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  if (take_back.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe beside the patcher";
  TempDir dir, linux_dir;
  std::string target = RandomBytes(kOffset + 300, 25);
  for (const TempDir* d : {&dir, &linux_dir}) {
    WriteFile(*d / kTarget, target);
    for (size_t i : {size_t{0}, size_t{5}}) WriteFile(*d / files_[i].relative, "the game's own " + std::to_string(i));
  }
  std::map<std::string, std::string> before = ReadTree(dir.path());
  ASSERT_EQ(RunPatcher(ZQ_PROGRAM, linux_dir.path(), "oo").status, 0);
  std::string linux_screen = RunPatcher(ZQ_TAKEBACK, linux_dir.path(), "o").output;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(RunOnPipe(dir.path(), "oo").status, 0);
    RunResult r = RunPatcher(wine_, dir.path(), "o", false, {take_back});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, AsWindowsWrites(linux_screen)) << round;
    // Compared, not printed: the map is megabytes. The folders the patch
    // made are gone with its files.
    EXPECT_TRUE(ReadTree(dir.path()) == before) << round;
  }
}

// Two patches stacked over a game that holds the player's own backups, on
// Windows and across systems: the later one's backups keep the earlier
// one's, so taken back last first, or first first and then again once the
// later one is gone, the game ends byte for byte as it began.
TEST_F(WineTest, StackedPatchesTakenBackInEitherOrderLeaveTheGameAsItBegan) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  std::string stacked = Beside("zelQuorlamPatch_stacked.exe"), stacked_back = Beside("zelQuorlamUnpatch_stacked.exe");
  if (take_back.empty() || stacked.empty() || stacked_back.empty())
    GTEST_SKIP() << "no zelQuorlamUnpatch.exe or stacked patch beside the patcher";
  for (bool later_first : {true, false}) {
    SCOPED_TRACE(later_first ? "the later patch taken back first" : "the earlier patch taken back first");
    TempDir dir;
    WriteFile(dir / kTarget, RandomBytes(kOffset + 300, 26));
    WriteFile(dir / (std::string(kTarget) + ".bak"), "the player's own copy of the map");
    WriteFile(dir / files_[0].relative, "the game's own lights");
    WriteFile(dir / (files_[0].relative + ".bak"), "the player's own backup");
    std::map<std::string, std::string> before;
    for (const auto& [path, content] : ReadTree(dir.path()))
      if (path.back() != '/') before[path] = content;
    // The earlier patch by the Windows program, the later by the Linux one
    // or the Windows one in turn.
    ASSERT_EQ(RunOnPipe(dir.path(), "oo").status, 0);
    if (later_first)
      ASSERT_EQ(RunPatcher(wine_, dir.path(), "oo", false, {stacked}).status, 0);
    else
      ASSERT_EQ(RunPatcher(ZQ_PROGRAM_STACKED, dir.path(), "oo").status, 0);
    EXPECT_EQ(ReadFile(dir / files_[0].relative).rfind("the second patch's", 0), 0u);
    if (later_first) {
      EXPECT_NE(RunPatcher(wine_, dir.path(), "o", false, {stacked_back}).output.find(AsWindowsWrites(Msg(39, "5", "5"))),
                std::string::npos);
      EXPECT_NE(RunPatcher(wine_, dir.path(), "o", false, {take_back}).output.find(AsWindowsWrites(Msg(39, "35", "35"))),
                std::string::npos);
    } else {
      RunPatcher(wine_, dir.path(), "o", false, {take_back});
      EXPECT_NE(RunPatcher(ZQ_TAKEBACK_STACKED, dir.path(), "o").output.find(Msg(39, "5", "5")), std::string::npos);
      EXPECT_NE(RunPatcher(wine_, dir.path(), "o", false, {take_back}).output.find(AsWindowsWrites(Msg(39, "35", "35"))),
                std::string::npos);
    }
    std::map<std::string, std::string> now;
    for (const auto& [path, content] : ReadTree(dir.path()))
      if (path.back() != '/') now[path] = content;
    EXPECT_TRUE(now == before);
  }
}

// The Windows take-back program removes the folders the patch made with its
// files, as the Linux one does: one where the player put a file stays, and
// so does a link at a folder's name, with the folder it leads to.
TEST_F(WineTest, AFolderThePatchMadeStaysOnlyForWhatElseItHolds) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  if (take_back.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe beside the patcher";
  TempDir dir, outside;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 300, 29));
  std::map<std::string, std::string> expected = ReadTree(dir.path());
  ASSERT_EQ(RunOnPipe(dir.path(), "oo").status, 0);
  const std::string scripts = dir / "Quorlam/maps/scripts", entities = dir / "Quorlam/maps/entities";
  WriteFile(scripts + "/mine.txt", "the player's");
  ASSERT_EQ(rename(entities.c_str(), (outside / "entities").c_str()), 0);
  ASSERT_EQ(symlink((outside / "entities").c_str(), entities.c_str()), 0);

  RunResult r = RunPatcher(wine_, dir.path(), "o", false, {take_back});
  EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(39, "35", "35")))) << r.output;
  expected["Quorlam/maps/scripts/"] = "<folder>";
  expected["Quorlam/maps/scripts/mine.txt"] = "the player's";
  expected["Quorlam/maps/entities"] = "<other>";
  EXPECT_TRUE(ReadTree(dir.path()) == expected);
  EXPECT_EQ(ListTree(outside.path()), std::vector<std::string>({"entities/"}));
}

// A record marked read-only (the game folder copied from a disc) is
// written anew by the next run and removed by the take-back, which the
// system refuses for a read-only file until its mark is taken off.
TEST_F(WineTest, AReadOnlyRecordIsWrittenAnewAndTakenBack) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  if (take_back.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe beside the patcher";
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 300, 33));
  WriteFile(dir / files_[0].relative, "the game's own lights");
  const auto before = ReadTree(dir.path());
  ASSERT_EQ(RunOnPipe(dir.path(), "oo").status, 0);
  const std::string record = dir / RecordFileIn(dir.path());
  ASSERT_EQ(chmod(record.c_str(), 0444), 0);
  WriteFile(dir / files_[0].relative, "updated by the game");
  EXPECT_TRUE(Has(RunOnPipe(dir.path(), "oo").output, AsWindowsWrites(Msg(17, "34", "34"))));
  ASSERT_EQ(chmod(record.c_str(), 0444), 0);
  RunResult r = RunPatcher(wine_, dir.path(), "o", false, {take_back});
  EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(39, "35", "35")))) << r.output;
  EXPECT_EQ(RecordFileIn(dir.path()), "");
  auto expected = before;
  expected[files_[0].relative] = "updated by the game";
  EXPECT_TRUE(ReadTree(dir.path()) == expected);
}

// The Windows take-back program acts on the patch's record alone, as the
// Linux one does, and either takes back what the other system's patcher
// did: a deleted backup leaves its file as the patch made it, another
// tool's backup and the player's own copy of a patched file stay, a file
// the game holds is left and told, and run from another folder it changes
// nothing.
TEST_F(WineTest, TheTakeBackActsOnThePatchsRecordAlone) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  std::string helper = Beside("zq_test_helper.exe");
  if (take_back.empty() || helper.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe or zq_test_helper.exe";
  TempDir dir, empty;
  const std::string target = RandomBytes(kOffset + 300, 27);
  WriteFile(dir / kTarget, target);
  const StandIn &gone = files_[0], &added = files_[2], &mine = files_[3], &held = files_[5];
  for (const StandIn* f : {&gone, &held}) WriteFile(dir / f->relative, "the game's own " + f->name);
  WriteFile(dir / (added.relative + ".bak"), "another tool's backup");
  WriteFile(dir / mine.relative, mine.content);
  WriteFile(dir / (mine.relative + ".bak"), "the player's older file");
  ASSERT_TRUE(Has(RunOnPipe(dir.path(), "oo").output, AsWindowsWrites(Msg(17, "34", "34"))));
  ASSERT_EQ(unlink((dir / (gone.relative + ".bak")).c_str()), 0);
  const std::map<std::string, std::string> patched = ReadTree(dir.path());

  for (const std::string& elsewhere : {empty.path(), dir / "Quorlam"}) {
    RunResult r = RunPatcher(wine_, elsewhere, "o", false, {take_back});
    EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(41)))) << elsewhere << r.output;
    EXPECT_FALSE(Has(r.output, AsWindowsWrites(Msg(33, "35")))) << elsewhere;
  }
  // Another patch's take-back program finds only this patch's record.
  std::string other = Beside("zelQuorlamUnpatch_bulk.exe");
  if (!other.empty()) {
    RunResult r = RunPatcher(wine_, dir.path(), "o", false, {other});
    EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(42)))) << r.output;
  }
  EXPECT_TRUE(ReadTree(dir.path()) == patched);
  EXPECT_TRUE(ListTree(empty.path()).empty());

  Child holder = Spawn(wine_, dir.path(), false, {helper, "hold", held.name, "8000", "none"});
  std::string holder_said;
  ASSERT_TRUE(ReadUntil(holder, "held", &holder_said)) << holder_said;
  RunResult r = RunPatcher(wine_, dir.path(), "o", false, {take_back});
  Finish(holder);
  for (const std::string& line : {Msg(45, gone.name), Msg(35, added.name), Msg(36, mine.name), Msg(43, held.name),
                                  Msg(34, kTargetPath), Msg(39, "33", "35")})
    EXPECT_TRUE(Has(r.output, AsWindowsWrites(line))) << line << r.output;
  EXPECT_EQ(ReadFile(dir / gone.relative), gone.content);
  EXPECT_FALSE(Exists(dir / added.relative));
  EXPECT_EQ(ReadFile(dir / (added.relative + ".bak")), "another tool's backup");
  EXPECT_EQ(ReadFile(dir / mine.relative), mine.content);
  EXPECT_EQ(ReadFile(dir / (mine.relative + ".bak")), "the player's older file");
  EXPECT_EQ(ReadFile(dir / held.relative), held.content);
  EXPECT_TRUE(ReadFile(dir / kTarget) == target);

  // What is left, the Linux take-back program finishes from the same record.
  r = RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
  EXPECT_TRUE(Has(r.output, Msg(34, held.name)) && Has(r.output, Msg(45, gone.name))) << r.output;
  EXPECT_EQ(ReadFile(dir / held.relative), "the game's own " + held.name);
  EXPECT_EQ(Leftovers(dir.path()), "");
}

// A map whose content is also a file outside the game (a second link, or a
// symbolic link, which Wine shows as a plain file): the Windows programs
// correct the map's name alone and take it back there, as the Linux ones
// do; the file outside never changes.
TEST_F(WineTest, AMapSharingItsContentWithAFileOutsideIsCorrectedUnderItsNameAlone) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  if (take_back.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe beside the patcher";
  const std::string target = RandomBytes(kOffset + 300, 26);
  const std::string backup = std::string(kTarget) + ".bak";
  for (bool symbolic : {false, true}) {
    TempDir dir, outside;
    const std::string shared = outside / "sp_dax_3.bsp";
    ASSERT_TRUE(ShareMap(dir, shared, target, symbolic));

    RunResult patched = RunOnPipe(dir.path(), "oo");
    EXPECT_TRUE(Has(patched.output, AsWindowsWrites(Msg(17, "34", "34")))) << symbolic << patched.output;
    EXPECT_TRUE(MapStandsAlone(dir)) << symbolic;
    EXPECT_TRUE(ReadFile(dir / kTarget) == Corrected(target)) << symbolic;
    EXPECT_TRUE(ReadFile(dir / backup) == target) << symbolic;
    EXPECT_TRUE(ReadFile(shared) == target) << symbolic;

    RunResult back = RunPatcher(wine_, dir.path(), "o", false, {take_back});
    EXPECT_TRUE(Has(back.output, AsWindowsWrites(Msg(34, kTargetPath) + Msg(39, "35", "35"))))
        << symbolic << back.output;
    EXPECT_TRUE(ReadFile(dir / kTarget) == target) << symbolic;
    EXPECT_FALSE(Exists(dir / backup)) << symbolic;
    EXPECT_TRUE(ReadFile(shared) == target) << symbolic;
    EXPECT_EQ(Leftovers(dir.path()), "") << symbolic;
  }
}

// A copy with a byte changed in any payload or text says so after the
// first yes and changes nothing, as the Linux program does; a copy cut
// short changes nothing either: Wine, as Windows, refuses to start one cut
// inside its sections, and one whose last section lost bytes finds itself
// shorter than its image.
TEST_F(WineTest, ADamagedProgramChangesNothing) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  if (take_back.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe beside the patcher";
  const std::string blob = ReadFile(ZQ_CATALOGUE_BLOB);
  TempDir game, copies;
  WriteFile(game / kTarget, RandomBytes(kOffset + 300, 27));
  ASSERT_EQ(RunOnPipe(game.path(), "oo").status, 0);  // what the take-back program would change
  const std::map<std::string, std::string> before = ReadTree(game.path());
  struct Case {
    const char* what;
    const std::string& program;
    std::string part;
    const std::string& expected;
  } cases[] = {
      {"the patcher's block", program_, Block(), kDamagedPatch},
      {"the patcher's archive", program_, ReadFile(ZQ_ARCHIVE), kDamagedPatch},
      {"a text of the patcher", program_, CatalogueUnits(blob, 11), kDamagedPatch},
      {"the patcher's seal", program_, ReadFile(Beside("zelQuorlamPatch_payload.seal")), kDamagedPatch},
      {"the take-back's record", take_back, ReadFile(Beside("zelQuorlamUnpatch.record")), kDamagedTakeBack},
      {"a text of the take-back", take_back, CatalogueUnits(blob, 36), kDamagedTakeBack},
  };
  for (const Case& c : cases) {
    std::string copy = CopyWithByteChanged(c.program, c.part, copies.path());
    ASSERT_FALSE(copy.empty()) << c.what << ": not found once in " << c.program;
    RunResult r = RunPatcher(wine_, game.path(), "oo", false, {copy});
    EXPECT_EQ(r.output, AsWindowsWrites(c.expected)) << c.what;
    EXPECT_TRUE(ReadTree(game.path()) == before) << c.what;
  }

  const std::string program = ReadFile(program_);
  const std::string archive = ReadFile(ZQ_ARCHIVE);
  size_t archive_at = FindOnce(program, archive);
  ASSERT_NE(archive_at, std::string::npos);
  for (size_t cut : {archive_at + archive.size() / 2, program.size() / 100, size_t{100}}) {
    RunResult r = RunPatcher(wine_, game.path(), "oo", false, {CopyCutShort(program_, cut, copies.path())});
    EXPECT_NE(r.status, 0) << cut;
    EXPECT_FALSE(Has(r.output, "zelQuorlamPatch v1.1")) << cut << ": " << r.output;
    EXPECT_TRUE(ReadTree(game.path()) == before) << cut;
  }
  RunResult r = RunPatcher(wine_, game.path(), "oo", false, {CopyCutShort(program_, program.size() - 1, copies.path())});
  EXPECT_EQ(r.output, AsWindowsWrites(kDamagedPatch));
  EXPECT_TRUE(ReadTree(game.path()) == before);
}

// The Linux programs stopped part-way on a disk both systems use: killed
// between a file's two moves, the Linux patcher leaves the file new and its
// old content beside the backup name (a second link where the disk has
// links); killed while copying it where the disk has none, a copy on its
// way. The Windows programs read them as the Linux host meant them: taken
// back, or patched, nothing is lost and nothing left over.
TEST_F(WineTest, WhatAStoppedLinuxRunLeftIsSettledByTheWindowsPrograms) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  if (take_back.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe beside the patcher";
  TempDir dir;
  std::string target = RandomBytes(kOffset + 300, 26);
  WriteFile(dir / kTarget, target);
  const size_t kOwn[] = {0, 5};
  for (size_t i : kOwn) WriteFile(dir / files_[i].relative, "the game's own " + std::to_string(i));
  auto files = [&] {
    std::map<std::string, std::string> now;
    for (const auto& [path, content] : ReadTree(dir.path()))
      if (path.back() != '/') now[path] = content;
    return now;
  };
  const std::map<std::string, std::string> before = files();
  auto lay = [&] {
    ASSERT_EQ(RunPatcher(ZQ_PROGRAM, dir.path(), "oo").status, 0);
    std::string first = dir / files_[0].relative, second = dir / files_[5].relative;
    ASSERT_EQ(rename((first + ".bak").c_str(), (first + ".bak.ready.zq-part").c_str()), 0);
    ASSERT_EQ(rename((second + ".bak").c_str(), (second + ".bak.ready.zq-part").c_str()), 0);
    WriteFile(second + ".bak", "an older backup");
    WriteFile(dir / (files_[7].relative + ".bak.copy.zq-part"), "cut");
  };
  const std::string done = AsWindowsWrites(Msg(39, "35", "35"));

  lay();
  RunResult back = RunPatcher(wine_, dir.path(), "o", false, {take_back});
  EXPECT_TRUE(Has(back.output, done)) << back.output;
  EXPECT_TRUE(files() == before) << Leftovers(dir.path());

  lay();
  RunResult patched = RunOnPipe(dir.path(), "oo");
  EXPECT_TRUE(Has(patched.output, AsWindowsWrites(Msg(17, "34", "34")))) << patched.output;
  for (size_t i : kOwn) {
    EXPECT_EQ(ReadFile(dir / files_[i].relative), files_[i].content) << i;
    EXPECT_EQ(ReadFile(dir / (files_[i].relative + ".bak")), "the game's own " + std::to_string(i)) << i;
  }
  EXPECT_EQ(Leftovers(dir.path()), "");
  EXPECT_TRUE(Has(RunPatcher(wine_, dir.path(), "o", false, {take_back}).output, done));
  EXPECT_TRUE(files() == before) << Leftovers(dir.path());
}

// One program at a time in a game folder, whichever system runs it: the
// Windows programs keep each other out, and a Linux and a Windows program
// on the same folder do too (Wine takes a Windows program's lock as a POSIX
// record lock on the Unix file, which a Linux run's lock meets). Each second
// program says so in its own words and changes nothing, the first goes on
// undisturbed, and neither leaves its lock file. A Windows run killed
// outright keeps no one out: the next takes the lock.
TEST_F(WineTest, OneProgramAtATimeInAFolderWhicheverSystemRunsIt) {
  std::string take_back = Beside("zelQuorlamUnpatch.exe");
  if (take_back.empty()) GTEST_SKIP() << "no zelQuorlamUnpatch.exe beside the patcher";
  const Started windows_patcher = {"the Windows patcher", wine_, {program_}, false};
  const Started windows_take_back = {"the Windows take-back program", wine_, {take_back}, true};
  const Started linux_patcher = {"the Linux patcher", ZQ_PROGRAM, {}, false};
  const Started linux_take_back = {"the Linux take-back program", ZQ_TAKEBACK, {}, true};
  auto shown = [&](const Started& p, const std::string& text) { return p.file == wine_ ? AsWindowsWrites(text) : text; };
  const struct {
    const Started& first;
    const Started& second;
  } pairs[] = {
      {windows_patcher, windows_patcher},   {windows_patcher, windows_take_back},
      {windows_take_back, windows_patcher}, {windows_take_back, windows_take_back},
      {linux_patcher, windows_patcher},     {windows_patcher, linux_patcher},
      {linux_take_back, windows_take_back}, {windows_take_back, linux_patcher},
  };
  std::string target = RandomBytes(kOffset + 300, 31);
  for (const auto& p : pairs) {
    std::string label = p.first.what + " held, then " + p.second.what;
    TempDir dir;
    WriteFile(dir / kTarget, target);
    if (p.first.take_back) {
      ASSERT_TRUE(Has(RunPatcher(ZQ_PROGRAM, dir.path(), "oo ").output, Msg(17, "34", "34"))) << label;
    }
    TwoRuns runs = RunWhileHeld(p.first, p.second, dir.path());
    EXPECT_EQ(runs.second, shown(p.second, Busy(p.second.take_back))) << label;
    EXPECT_TRUE(runs.unchanged) << label;
    std::string totals = p.first.take_back ? Msg(39, "35", "35") : Msg(17, "34", "34");
    EXPECT_TRUE(Has(runs.first, shown(p.first, totals))) << label << "\n" << runs.first;
    EXPECT_FALSE(Exists(dir / kLockFile)) << label;
  }

  for (const Started* first : {&windows_patcher, &windows_take_back}) {
    TempDir dir;
    WriteFile(dir / kTarget, target);
    if (first->take_back) {
      ASSERT_TRUE(Has(RunPatcher(ZQ_PROGRAM, dir.path(), "oo ").output, Msg(17, "34", "34")));
    }
    std::string seen;
    Child held = HoldAtAKey(*first, dir.path(), &seen);
    ASSERT_EQ(kill(held.pid, SIGKILL), 0);
    EXPECT_EQ(Finish(held, seen).status, 128 + SIGKILL) << first->what;
    RunResult next = RunOnPipe(dir.path(), "oo ");
    EXPECT_TRUE(Has(next.output, AsWindowsWrites(Msg(17, "34", "34")))) << first->what << " killed\n" << next.output;
    EXPECT_FALSE(Exists(dir / kLockFile)) << first->what;
  }
}

// A tmpfs of `options` mounted over `path` for the life of the object;
// `why` says why there is none (not root, or no mount allowed here).
struct SmallDisk {
  SmallDisk(const std::string& at, const char* options) : path(at) {
    if (geteuid() != 0)
      why = "mounting a small disk needs root";
    else if (mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0)
      why = std::string("cannot mount a tmpfs here: ") + strerror(errno);
  }
  ~SmallDisk() {
    if (why.empty()) umount2(path.c_str(), MNT_DETACH);
  }
  std::string path, why;
};

// A disk short of room for the run is told as the Linux program tells it,
// and nothing changes; a disk another program fills while the patcher waits
// at its second question has each file that no longer fits say the disk is
// full.
TEST_F(WineTest, ADiskShortOfRoomIsToldAsOnLinux) {
  {
    TempDir dir;
    // The map takes 9.3 MB: its backup does not fit beside it.
    SmallDisk disk(dir.path(), "size=12m");
    if (!disk.why.empty()) GTEST_SKIP() << disk.why;
    std::string target = RandomBytes(kOffset + 3000, 23);
    WriteFile(dir / kTarget, target);
    RunResult native = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");
    ASSERT_TRUE(Has(native.output, "Espace disque insuffisant: 11 Mo")) << native.output;
    RunResult windows = RunOnPipe(dir.path(), "oo");
    EXPECT_EQ(windows.status, 0);
    EXPECT_EQ(windows.output, AsWindowsWrites(native.output));
    EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>({"Quorlam/", "Quorlam/maps/", kTarget}));
    EXPECT_TRUE(ReadFile(dir / kTarget) == target);
  }
  TempDir dir;
  SmallDisk disk(dir.path(), "size=24m");
  ASSERT_EQ(disk.why, "");
  std::string target = RandomBytes(kOffset + 3000, 24);
  WriteFile(dir / kTarget, target);
  Child patcher = Spawn(wine_, dir.path(), false, {program_});
  std::string seen;
  EXPECT_EQ(write(patcher.keys, "o", 1), 1);
  bool asked = ReadUntil(patcher, AsWindowsWrites(Msg(4)), &seen);
  // Room for part of the 1.7 MB file set.
  Filler filler(dir.path(), 700 << 10);
  EXPECT_EQ(write(patcher.keys, "o", 1), 1);
  RunResult r = Finish(patcher, seen);
  ASSERT_TRUE(asked) << r.output;
  ASSERT_EQ(filler.error(), "");
  int written = 0, refused = 0;
  for (const StandIn& f : files_) {
    bool ok = Has(r.output, AsWindowsWrites(Msg(15, f.name)));
    bool full = Has(r.output, AsWindowsWrites(Msg(29, f.name)));
    EXPECT_NE(ok, full) << f.name << "\n" << r.output;
    written += ok;
    refused += full;
    EXPECT_EQ(OrNone(dir / f.relative), ok ? f.content : "<none>") << f.name;
  }
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0) << "the disk never filled: the case did not happen";
  EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(17, std::to_string(written), "34"))));
  filler.Remove();
  EXPECT_EQ(Leftovers(dir.path()), "");
}

// The console is closed part-way through the extraction, as Windows closes
// it (the close event, then, as soon as the program's handler returns, the
// end by force), or Ctrl-C comes. The file in hand ends whole, and the run
// ends once the stage has reported every file that changed: every file is
// its original or wholly new with its original as its backup, each new one
// is reported, and nothing is left beside them.
//
// The program is held mid-extraction while the interruption comes: its
// output is a pipe of one page that the test stops reading once a chosen
// file is reported, so the program waits in its report, a few lines further
// on, until the event is delivered and the test reads again.
TEST_F(WineTest, InterruptedMidwayLeavesEveryFileWholeAndReported) {
  std::string helper = Beside("zq_test_helper.exe");
  std::string bulk = Beside("zelQuorlamPatch_bulk.exe");
  if (helper.empty() || bulk.empty()) GTEST_SKIP() << "no zq_test_helper.exe or zelQuorlamPatch_bulk.exe";
  std::vector<StandIn> files = LoadFileSet(ZQ_BULK_LIST, ZQ_BULK_FILES);
  ASSERT_EQ(files.size(), 480u);
  auto original = [](size_t i) { return "original " + std::to_string(i) + std::string(20000 + 37 * i, 'o'); };
  std::string target = RandomBytes(kOffset + 200, 19);
  for (const char* how : {"close", "ctrlc"}) {
    // Held in the report of the first file, then of later ones: the first
    // batch, and further on.
    for (size_t held_after : {size_t{0}, size_t{160}, size_t{300}}) {
      std::string label = std::string(how) + " once " + files[held_after].name + " is reported";
      TempDir dir;
      WriteFile(dir / kTarget, target);
      for (size_t i = 0; i < files.size(); ++i) WriteFile(dir / files[i].relative, original(i));
      Child patcher = Spawn(wine_, dir.path(), false, {bulk});
      ASSERT_GE(fcntl(patcher.screen, F_SETPIPE_SZ, 4096), 0);
      std::string said;
      ASSERT_TRUE(ReadUntil(patcher, "patch? o/n", &said));
      ASSERT_EQ(write(patcher.keys, "oo", 2), 2);
      ASSERT_TRUE(ReadUntil(patcher, AsWindowsWrites(Msg(15, files[held_after].name)), &said)) << label;
      Child sender = Spawn(wine_, dir.path(), false, {helper, how, "zelQuorlamPatch_bulk.exe"});
      std::string sent;
      EXPECT_TRUE(ReadUntil(sender, "delivered", &sent)) << label << ": " << sent;
      RunResult r = Finish(patcher, said);
      sent = Finish(sender, sent).output;
      EXPECT_TRUE(Has(sent, std::string(how) == "close" ? "closed" : "interrupted")) << sent;
      // A closed console's end by force may race the program's own end, and
      // Wine then reports either status: the totals tell a run cut short.
      if (std::string(how) == "ctrlc") {
        EXPECT_EQ(r.status, kInterruptedStatus) << label;
      }
      EXPECT_FALSE(Has(r.output, "fichiers extraits")) << label << ": the totals of a run cut short";
      EXPECT_EQ(Leftovers(dir.path()), "") << label;
      size_t replaced = 0;
      for (size_t i = 0; i < files.size(); ++i) {
        std::string now = ReadFile(dir / files[i].relative);
        std::string bak = OrNone(dir / (files[i].relative + ".bak"));
        bool is_new = now == files[i].content;
        EXPECT_TRUE(is_new ? bak == original(i) : (now == original(i) && bak == "<none>"))
            << label << ": " << files[i].name;
        if (is_new) {
          EXPECT_TRUE(Has(r.output, AsWindowsWrites(Msg(15, files[i].name)))) << label << ": " << files[i].name;
        }
        replaced += is_new;
      }
      EXPECT_TRUE(ReadFile(dir / kTarget) == Corrected(target)) << label;
      EXPECT_GT(replaced, held_after) << label << ": a file reported new is not";
      EXPECT_LT(replaced, files.size()) << label << ": the interruption came after the extraction";
    }
  }
}

}  // namespace
