// The catalogue compiler's check: a catalogue the build takes lets both
// programs print every text they print, with every value in its place.
#include <gtest/gtest.h>

#include <string>

#include "run_util.h"

namespace {

using namespace zq_e2e;

// The check run on `catalogue`: its messages and status.
RunResult Check(const std::string& catalogue) {
  TempDir dir;
  WriteFile(dir / "messages.txt", catalogue);
  return RunPatcher("/bin/sh", dir.path(), "", false,
                    {"-c", "\"$0\" messages.txt --check 2>&1", ZQ_CATALOGUE});
}

// The project's catalogue with text `number` made `text` (or left out when
// `text` is null).
std::string With(int number, const char* text) {
  std::string catalogue = ReadFile(ZQ_SOURCE_DIR "/payload/messages.txt");
  std::string key = "\n" + std::to_string(number) + "\t";
  size_t start = catalogue.find(key);
  if (start == std::string::npos) return catalogue + (text ? key.substr(1) + text + "\n" : "");
  size_t end = catalogue.find('\n', start + 1);
  return catalogue.substr(0, start + 1) + (text ? key.substr(1) + text + "\n" : "") + catalogue.substr(end + 1);
}

TEST(CatalogueCheck, TakesTextsThatAskOnlyForWhatTheProgramGives) {
  const std::pair<int, const char*> cases[] = {
      {8, "%i octet"},                    // either number placeholder
      {9, "%1 octets, à %i"},
      {9, "%1 octets"},                   // a value left out
      {6, "Recherche"},
      {12, "100% sûr, 5%d, %x"},          // '%' before anything else stands
      {13, "100%"},                       // even last
      {25, "Sceau vérifié"},              // an optional text, no value
      {21, nullptr},                      // texts the patcher can do without
      {24, nullptr},
      {27, nullptr},                      // another run here: the cancel alone
      {47, nullptr},                      // the same, for the take-back program
      {28, nullptr},
      {29, nullptr},
      {28, "Disque plein: %i Mo sur %1"},
  };
  EXPECT_EQ(Check(ReadFile(ZQ_SOURCE_DIR "/payload/messages.txt")).status, 0);
  for (const auto& c : cases) {
    RunResult r = Check(With(c.first, c.second));
    EXPECT_EQ(r.status, 0) << c.first << ": " << (c.second ? c.second : "(left out)") << "\n" << r.output;
  }
}

TEST(CatalogueCheck, RefusesAPlaceholderTheProgramDoesNotFillNamingTheText) {
  const struct {
    int number;
    const char* text;
    const char* said;
  } cases[] = {
      {8, "%s", "text 8: its placeholder 1 asks for a text (%s), but the program prints it with one number"},
      {6, "%1", "text 6: its placeholder 1 asks for a number (%1 or %i), but the program prints it with one text"},
      {39, "%i sur %s", "text 39: its placeholder 2 asks for a text (%s), but the program prints it with two numbers"},
      {8, "%1 et %1", "text 8: it holds 2 placeholders but the program prints it with one number"},
      {15, "%s %s", "text 15: it holds 2 placeholders but the program prints it with one text"},
      {12, "%s", "text 12: it holds 1 placeholder but the program prints it with no value"},
      {25, "%1", "text 25: it holds 1 placeholder but the program prints it with no value"},
      {47, "%s", "text 47: it holds 1 placeholder but the program prints it with no value"},
      {28, "%1 Mo: %s", "text 28: its placeholder 2 asks for a text (%s), but the program prints it with two numbers"},
      {29, "%1", "text 29: its placeholder 1 asks for a number (%1 or %i), but the program prints it with one text"},
      {1, "50%%s", "text 1: it holds 1 placeholder"},  // "%%" is no escape: "%s" follows
  };
  for (const auto& c : cases) {
    RunResult r = Check(With(c.number, c.text));
    EXPECT_NE(r.status, 0) << c.text;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << c.text << "\n" << r.output;
  }
}

TEST(CatalogueCheck, RefusesAMissingTextNamingItAndTheProgramThatPrintsIt) {
  const struct {
    int number;
    const char* said;
  } cases[] = {
      {1, "the patcher prints text 1, which this catalogue lacks"},
      {17, "the patcher prints text 17, which"},
      {30, "the take-back program prints text 30, which"},
      {39, "the take-back program prints text 39, which"},
  };
  for (const auto& c : cases) {
    RunResult r = Check(With(c.number, nullptr));
    EXPECT_NE(r.status, 0) << c.number;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << c.number << "\n" << r.output;
  }
  // Both programs print 5 and 18: each is named.
  RunResult r = Check(With(18, nullptr));
  EXPECT_NE(r.output.find("the patcher prints text 18,"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the take-back program prints text 18,"), std::string::npos) << r.output;
}

}  // namespace
