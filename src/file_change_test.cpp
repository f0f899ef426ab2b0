#include "file_change.h"

#include "test_util.h"

namespace {

using Effects = std::vector<std::string>;

// Three files of one batch: one the game did not have, one it had (its older
// backup beside it), and one this run already changed (its backup made).
class FileChangeTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::AddFile("d\\old.txt", "installed");
    fake::AddFile("d\\old.txt.bak", "older backup");
    fake::AddFile("d\\again.txt", "first new");
    fake::AddFile("d\\again.txt.bak", "what the player had");
  }

  void Run() {
    files_[0] = Make("d\\new.txt", "d\\new.txt.bak", "fresh");
    files_[1] = Make("d\\old.txt", "d\\old.txt.bak", "replaced");
    files_[2] = Make("d\\again.txt", nullptr, "second new");
    zq::ReplaceFiles(files_, 3);
  }

  static zq::Replacement Make(const char* path, const char* backup, const char* content) {
    zq::Replacement r = {};
    r.path = path;
    r.backup = backup;
    r.data = reinterpret_cast<const unsigned char*>(content);
    r.size = static_cast<int>(strlen(content));
    return r;
  }

  static std::string At(const std::string& name) { return fake::files.count(name) ? fake::files[name].data : "<none>"; }

  static std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    for (const auto& [name, node] : fake::files)
      if (!node.directory && name.size() > 8 && name.compare(name.size() - 8, 8, ".zq-part") == 0)
        left.push_back(name);
    return left;
  }

  zq::Replacement files_[3];
};

// Every new content and kept backup is written, then flushed once, then each
// file is put in place and its old content moved over its older backup.
TEST_F(FileChangeTest, EverythingIsOnDiskBeforeAnyFileChanges) {
  Run();
  EXPECT_EQ(files_[0].outcome, zq::kChangedNoBackup);
  EXPECT_EQ(files_[1].outcome, zq::kChangedWithBackup);
  EXPECT_EQ(files_[2].outcome, zq::kChangedNoBackup);
  EXPECT_EQ(fake::effects, Effects({"mkdir d", "new d\\new.txt", "mkdir d", "new d\\old.txt", "save d\\old.txt -> d\\old.txt.bak", "mkdir d",
                                    "new d\\again.txt", "flush", "place d\\new.txt",
                                    "place d\\old.txt", "place d\\old.txt.bak.ready.zq-part -> d\\old.txt.bak",
                                    "place d\\again.txt"}));
  EXPECT_EQ(At("d\\old.txt.bak"), "installed");
  EXPECT_EQ(At("d\\again.txt.bak"), "what the player had");
}

// What stands at a name decides what may be done there: a folder, a link
// to nothing, what cannot be told and a read-only file stay as they are.
TEST_F(FileChangeTest, OnlyARegularFileOrALinkShowingOneIsReplaced) {
  struct Case {
    const char* what;
    void (*lay)();
    zq::Change outcome;
  };
  const Case cases[] = {
      {"a folder", [] { fake::files["d\\old.txt"] = fake::Node(), fake::files["d\\old.txt"].directory = true; },
       zq::kUnchanged},
      {"cannot tell", [] { fake::unreadable["d\\old.txt"] = zq::host::kWhyFailed; }, zq::kUnchanged},
      {"read-only", [] { fake::files["d\\old.txt"].read_only = true; }, zq::kUnchanged},
      {"a link", [] { fake::files["d\\old.txt"].link = true; }, zq::kChangedWithBackup},
      {"a link to nothing", [] { fake::files["d\\old.txt"].link = fake::files["d\\old.txt"].nowhere = true; },
       zq::kUnchanged},
      {"already new", [] { fake::files["d\\old.txt"].data = "replaced"; }, zq::kAlreadyNew},
      {"leftovers that stay", [] { fake::AddDirectory("d\\old.txt.zq-part"); }, zq::kUnchanged},
  };
  for (const Case& c : cases) {
    SetUp();
    c.lay();
    std::string before = At("d\\old.txt");
    Run();
    EXPECT_EQ(files_[1].outcome, c.outcome) << c.what;
    if (c.outcome == zq::kChangedWithBackup) {
      EXPECT_EQ(At("d\\old.txt"), "replaced") << c.what;
      EXPECT_FALSE(fake::files["d\\old.txt"].link) << c.what;
      EXPECT_EQ(At("d\\old.txt.bak"), "installed") << c.what;
    } else {
      EXPECT_EQ(At("d\\old.txt"), before) << c.what;
      EXPECT_EQ(At("d\\old.txt.bak"), "older backup") << c.what;
      // Refused before anything is written for it.
      for (const std::string& effect : fake::effects) EXPECT_NE(effect, "new d\\old.txt") << c.what;
    }
    // The other files of the batch go on.
    EXPECT_EQ(files_[0].outcome, zq::kChangedNoBackup) << c.what;
    EXPECT_TRUE(Leftovers().empty()) << c.what;
  }
}

// Whichever step fails, each file is as it was with its older backup, or
// new with its old content as its backup (or the backup this run made), and
// its outcome says which; nothing of the program's own stays beside it.
TEST_F(FileChangeTest, AFailureAtAnyStepLosesNothingAndIsToldAsItIs) {
  int step = 0;
  for (;; ++step) {
    SetUp();
    fake::failing_step = step;
    Run();
    std::string what = "step " + std::to_string(step);
    struct Expect {
      const char* path;
      const char* before;
      const char* older;
      const char* after;
      const char* backup;
    } expect[] = {
        {"d\\new.txt", "<none>", "<none>", "fresh", "<none>"},
        {"d\\old.txt", "installed", "older backup", "replaced", "installed"},
        {"d\\again.txt", "first new", "what the player had", "second new", "what the player had"},
    };
    for (int i = 0; i < 3; ++i) {
      const Expect& e = expect[i];
      std::string file = At(e.path), backup = At(std::string(e.path) + ".bak");
      switch (files_[i].outcome) {
        case zq::kChangedWithBackup:
        case zq::kChangedNoBackup:
          EXPECT_EQ(file, e.after) << what << " " << e.path;
          EXPECT_EQ(backup, e.backup) << what << " " << e.path;
          break;
        default:
          EXPECT_EQ(file, e.before) << what << " " << e.path;
          EXPECT_EQ(backup, e.older) << what << " " << e.path;
      }
    }
    EXPECT_TRUE(Leftovers().empty()) << what;
    if (fake::steps <= step) {
      // Nothing failed: every file changed.
      for (const zq::Replacement& r : files_) EXPECT_NE(r.outcome, zq::kUnchanged) << what;
      break;
    }
  }
  EXPECT_GE(step, 7) << "every step was tried";
}

// A file absent when the caller looked never replaces one that appeared
// since.
TEST_F(FileChangeTest, AFileThatAppearedSinceTheLookStays) {
  fake::AddFile("d\\new.txt", "appeared");
  files_[0] = Make("d\\new.txt", "d\\new.txt.bak", "fresh");
  files_[0].looked = true;
  files_[0].found.kind = zq::disk::kNothing;
  zq::ReplaceFiles(files_, 1);
  EXPECT_EQ(files_[0].outcome, zq::kUnchanged);
  EXPECT_EQ(At("d\\new.txt"), "appeared");
  EXPECT_TRUE(Leftovers().empty());
}

// A disk that cannot confirm the batch gets none of it changed.
TEST_F(FileChangeTest, AnUnconfirmedBatchChangesNothing) {
  fake::failing_flush = true;
  Run();
  for (const zq::Replacement& r : files_) EXPECT_EQ(r.outcome, zq::kUnchanged);
  EXPECT_EQ(At("d\\old.txt"), "installed");
  EXPECT_EQ(At("d\\new.txt"), "<none>");
  EXPECT_TRUE(Leftovers().empty());
}

// The old content that cannot take the backup's name puts the file back as
// it was; should that fail too, the file is new and told so, its old
// content waiting beside the backup's name for the next run.
TEST_F(FileChangeTest, AnOldContentThatCannotBecomeTheBackup) {
  fake::failing_places.insert("d\\old.txt.bak");
  Run();
  EXPECT_EQ(files_[1].outcome, zq::kUnchanged);
  EXPECT_EQ(At("d\\old.txt"), "installed");
  EXPECT_EQ(At("d\\old.txt.bak"), "older backup");
  EXPECT_TRUE(Leftovers().empty());

  SetUp();
  fake::failing_places.insert("d\\old.txt.bak");
  // The move back: after three writes, one save, the flush and two
  // placings (the failed move to the backup counts none).
  fake::failing_step = 7;
  Run();
  EXPECT_EQ(files_[1].outcome, zq::kChangedNoBackup);
  EXPECT_EQ(At("d\\old.txt"), "replaced");
  EXPECT_EQ(At("d\\old.txt.bak"), "older backup");
  EXPECT_EQ(At("d\\old.txt.bak.ready.zq-part"), "installed");
}

}  // namespace
