// zq-standin: writes the stand-in file set and its manifest.
//
//   zq-standin LIST OUTDIR
//
// LIST has one file a line, "size<TAB>stored name". Each file gets a first
// line saying that it is a stand-in, then bytes from a fixed pseudo-random
// sequence seeded by its name, so the same list always gives the same files.
#include <stdio.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

int Fail(const std::string& why) {
  fprintf(stderr, "zq-standin: %s\n", why.c_str());
  return 1;
}

void MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: zq-standin LIST OUTDIR");
  std::ifstream list(argv[1], std::ios::binary);
  if (!list) return Fail(std::string("cannot read ") + argv[1]);
  std::string out_dir = argv[2];
  mkdir(out_dir.c_str(), 0777);
  std::string manifest = "# Stand-in file set, written by zq-standin: not the real patch.\n";
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return Fail("expected \"size<TAB>name\": " + line);
    long size = std::stol(line.substr(0, tab));
    std::string name = line.substr(tab + 1);
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::string content = "STAND-IN data for " + name + ": not part of the real patch.\n";
    uint64_t state = 1469598103934665603ull;
    for (char c : name) state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    while (static_cast<long>(content.size()) < size) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      content.push_back(static_cast<char>(state >> 24));
    }
    content.resize(static_cast<size_t>(size));
    std::string path = out_dir + "/files/" + relative;
    MakeParents(path);
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file.flush()) return Fail("cannot write " + path);
    manifest += name + "\tfiles/" + relative + "\n";
  }
  std::ofstream out(out_dir + "/manifest.txt", std::ios::binary);
  out << manifest;
  if (!out.flush()) return Fail("cannot write the manifest");
  return 0;
}
