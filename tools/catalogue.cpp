// zq-catalogue: turns the message catalogue source into what a build embeds.
//
//   zq-catalogue SOURCE --blob OUT   records of a 16-bit number, a 16-bit count
//                                    of UTF-16 code units and the units, all
//                                    little-endian (the POSIX build links it)
//   zq-catalogue SOURCE --rc OUT     a STRINGTABLE for the resource compiler
//   zq-catalogue SOURCE --check      exit 0 when SOURCE has every text the
//                                    patcher and the take-back program print,
//                                    and asks in each text only for values the
//                                    programs give it there; else says which
//                                    texts fail, and why
//
// The source has one text a line, "number<TAB>text" in UTF-8, '#' lines and
// blank lines ignored; \n, \t and \\ in a text stand for a line break, a tab
// and a backslash.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& why) {
  fprintf(stderr, "zq-catalogue: %s\n", why.c_str());
  return 1;
}

bool Unescape(const std::string& in, std::string* out) {
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      *out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case '\\': *out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

bool Utf8ToUtf16(const std::string& in, std::vector<unsigned>* out) {
  for (size_t i = 0; i < in.size();) {
    unsigned char lead = static_cast<unsigned char>(in[i]);
    unsigned c;
    int extra;
    if (lead < 0x80) { c = lead; extra = 0; }
    else if (lead >= 0xC2 && lead < 0xE0) { c = lead & 0x1F; extra = 1; }
    else if (lead >= 0xE0 && lead < 0xF0) { c = lead & 0x0F; extra = 2; }
    else if (lead >= 0xF0 && lead < 0xF5) { c = lead & 0x07; extra = 3; }
    else return false;
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      if (i >= in.size()) return false;
      unsigned char b = static_cast<unsigned char>(in[i]);
      if ((b & 0xC0) != 0x80) return false;
      c = c << 6 | (b & 0x3F);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(0xD800 + (c >> 10));
      out->push_back(0xDC00 + (c & 0x3FF));
    } else {
      out->push_back(c);
    }
  }
  return true;
}

bool Parse(const char* path, std::map<int, std::vector<unsigned>>* texts, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) { *error = std::string("cannot read ") + path; return false; }
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    std::string where = std::string(path) + ":" + std::to_string(line_number) + ": ";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    char* end = nullptr;
    long number = strtol(line.c_str(), &end, 10);
    if (tab == std::string::npos || end != line.c_str() + tab || number < 1 || number > 65535) {
      *error = where + "expected \"number<TAB>text\" with a number from 1 to 65535";
      return false;
    }
    std::string text;
    if (!Unescape(line.substr(tab + 1), &text)) { *error = where + "unknown escape"; return false; }
    std::vector<unsigned> units;
    if (!Utf8ToUtf16(text, &units)) { *error = where + "text is not UTF-8"; return false; }
    if (units.size() > 4095) { *error = where + "text too long"; return false; }
    if (!texts->emplace(static_cast<int>(number), units).second) {
      *error = where + "number " + std::to_string(number) + " given twice";
      return false;
    }
  }
  return true;
}

std::string RcLiteral(const std::vector<unsigned>& units) {
  // Everything outside printable ASCII is written as an escape, so the
  // resource compiler's input code page cannot change a text.
  std::string out = "L\"";
  char hex[16];
  for (unsigned u : units) {
    if (u == '"') out += "\"\"";
    else if (u == '\\') out += "\\\\";
    else if (u >= 0x20 && u < 0x7F) out += static_cast<char>(u);
    else { snprintf(hex, sizeof hex, "\\x%04x", u); out += hex; }
  }
  return out + "\"";
}

// What the programs print, and what they fill each text with: a checked
// catalogue cannot show a player a bare placeholder, nor an empty line where
// a text was due.
//
// The texts the patcher prints (19 to 23 fall back to 13, 28 to 23, 29
// to 16 and 48 to 25; 24 to 27 may be left out) and those the take-back program prints,
// which has no others (40 to 47 fall back to older ones, or may be left out).
const int kPatcherTexts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
const int kTakeBackTexts[] = {5, 18, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

// The values each text is printed with, in order: 's' a text, 'n' a number
// (src/resources.h, PrintFormat). A text not listed gets none.
struct TextValues {
  int number;
  const char* kinds;
};
const TextValues kValues[] = {{6, "s"},  {8, "n"},  {9, "nn"}, {14, "n"}, {15, "s"}, {16, "s"}, {17, "nn"},
                              {26, "s"}, {28, "nn"}, {29, "s"}, {33, "n"}, {34, "s"}, {35, "s"}, {36, "s"},
                              {37, "s"}, {38, "s"}, {39, "nn"}, {43, "s"}, {44, "s"}, {45, "s"}, {46, "s"}};

const char* ValuesOf(int number) {
  for (const TextValues& v : kValues)
    if (v.number == number) return v.kinds;
  return "";
}

std::string Describe(const std::string& kinds) {
  if (kinds.empty()) return "no value";
  if (kinds == "s") return "one text (%s)";
  if (kinds == "n") return "one number (%1 or %i)";
  return "two numbers (%1 or %i each)";
}

// The placeholders of a text as the program reads them: "%s" a text, "%i"
// and "%1" a number; a '%' before anything else prints as it stands.
std::string Placeholders(const std::vector<unsigned>& units) {
  std::string kinds;
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    if (units[i] != '%') continue;
    unsigned next = units[i + 1];
    if (next == 's' || next == 'i' || next == '1') {
      kinds += next == 's' ? 's' : 'n';
      ++i;
    }
  }
  return kinds;
}

std::string List(const std::vector<int>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i)
    out += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
  return out;
}

std::vector<int> Missing(const std::map<int, std::vector<unsigned>>& texts, const int* wanted, size_t count) {
  std::vector<int> missing;
  for (size_t i = 0; i < count; ++i)
    if (texts.count(wanted[i]) == 0) missing.push_back(wanted[i]);
  return missing;
}

// Every fault of the catalogue at `path`, one line each.
std::vector<std::string> Faults(const char* path, const std::map<int, std::vector<unsigned>>& texts) {
  std::vector<std::string> faults;
  const std::string where = std::string(path) + ": ";
  const struct {
    const char* program;
    std::vector<int> missing;
  } programs[] = {
      {"the patcher", Missing(texts, kPatcherTexts, sizeof kPatcherTexts / sizeof *kPatcherTexts)},
      {"the take-back program", Missing(texts, kTakeBackTexts, sizeof kTakeBackTexts / sizeof *kTakeBackTexts)},
  };
  for (const auto& p : programs)
    if (!p.missing.empty())
      faults.push_back(where + p.program + " prints text" + (p.missing.size() > 1 ? "s " : " ") +
                       List(p.missing) + ", which this catalogue lacks; copy " +
                       (p.missing.size() > 1 ? "them" : "it") +
                       " from payload/messages.txt and translate " + (p.missing.size() > 1 ? "them" : "it"));
  for (const auto& [number, units] : texts) {
    const std::string given = ValuesOf(number);
    const std::string asked = Placeholders(units);
    const std::string text = where + "text " + std::to_string(number) + ": ";
    const std::string takes = "the program prints it with " + Describe(given);
    for (size_t i = 0; i < asked.size(); ++i) {
      if (i >= given.size()) {
        const size_t extra = asked.size() - given.size();
        faults.push_back(text + "it holds " + std::to_string(asked.size()) + " placeholder" +
                         (asked.size() > 1 ? "s" : "") + " but " + takes + "; remove the last " +
                         (extra > 1 ? std::to_string(extra) : "one") +
                         " (a '%' followed by anything but s, i or 1 prints as it stands)");
        break;
      }
      if (asked[i] != given[i]) {
        faults.push_back(text + "its placeholder " + std::to_string(i + 1) + " asks for " +
                         (asked[i] == 's' ? "a text (%s)" : "a number (%1 or %i)") + ", but " + takes +
                         "; write the placeholder it takes there");
        break;
      }
    }
  }
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[2], "--check") == 0) {
    std::map<int, std::vector<unsigned>> texts;
    std::string error;
    if (!Parse(argv[1], &texts, &error)) return Fail(error);
    std::vector<std::string> faults = Faults(argv[1], texts);
    for (const std::string& fault : faults) Fail(fault);
    return faults.empty() ? 0 : 1;
  }
  if (argc != 4 || (strcmp(argv[2], "--blob") != 0 && strcmp(argv[2], "--rc") != 0))
    return Fail("usage: zq-catalogue SOURCE --blob|--rc OUT, or zq-catalogue SOURCE --check");
  std::map<int, std::vector<unsigned>> texts;
  std::string error;
  if (!Parse(argv[1], &texts, &error)) return Fail(error);
  std::ostringstream out;
  if (strcmp(argv[2], "--blob") == 0) {
    for (const auto& [number, units] : texts) {
      unsigned header[2] = {static_cast<unsigned>(number), static_cast<unsigned>(units.size())};
      for (unsigned h : header) out.put(static_cast<char>(h & 0xFF)).put(static_cast<char>(h >> 8));
      for (unsigned u : units) out.put(static_cast<char>(u & 0xFF)).put(static_cast<char>(u >> 8));
    }
  } else {
    out << "STRINGTABLE\nBEGIN\n";
    for (const auto& [number, units] : texts) out << "  " << number << ", " << RcLiteral(units) << "\n";
    out << "END\n";
  }
  std::ofstream file(argv[3], std::ios::binary);
  file << out.str();
  if (!file.flush()) return Fail(std::string("cannot write ") + argv[3]);
  return 0;
}
