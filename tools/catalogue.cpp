// zq-catalogue: turns the message catalogue source into what a build embeds.
//
//   zq-catalogue SOURCE --blob OUT   records of a 16-bit number, a 16-bit count
//                                    of UTF-16 code units and the units, all
//                                    little-endian (the POSIX build links it)
//   zq-catalogue SOURCE --rc OUT     a STRINGTABLE for the resource compiler
//   zq-catalogue SOURCE --check-take-back
//                                    exit 0 when SOURCE has every text the
//                                    take-back program shows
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

}  // namespace

// The texts the take-back program shows: it has no other words.
const int kTakeBackTexts[] = {5, 18, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[2], "--check-take-back") == 0) {
    std::map<int, std::vector<unsigned>> texts;
    std::string error;
    if (!Parse(argv[1], &texts, &error)) return Fail(error);
    std::string missing;
    for (int number : kTakeBackTexts)
      if (texts.count(number) == 0) missing += (missing.empty() ? "" : ", ") + std::to_string(number);
    if (!missing.empty())
      return Fail(std::string(argv[1]) + ": the take-back program shows texts " + missing +
                  ", which this catalogue lacks; copy them from payload/messages.txt and translate them");
    return 0;
  }
  if (argc != 4 || (strcmp(argv[2], "--blob") != 0 && strcmp(argv[2], "--rc") != 0))
    return Fail("usage: zq-catalogue SOURCE --blob|--rc OUT");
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
