// The tree: folders first, then the files, each written in one call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bench/gen/Generate.h"
#include "bench/support/Bench.h"
#include "bench/support/Layout.h"

namespace bench {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The pattern of the first signature of category "infected".
std::string InfectedSignature(const std::string& baseFile) {
  std::ifstream in(baseFile);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, category, hex;
    if (!(fields >> name >> category >> hex) || category != "infected") continue;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
      // One bad digit ends the search with an empty result, even if a later line would qualify;
      // WriteTree refuses that just as it refuses a file without a match.
      if (hi < 0 || lo < 0) return std::string();
      // Two digits make one byte: "4d" gives 4 * 16 + 13 = 77.
      bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
  }
  return std::string();
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  // O_EXCL makes an existing file an error, so nothing already there is overwritten.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // close comes first in the condition so that the descriptor is released even after a short
  // write, and an error it reports counts as failure.
  return close(fd) == 0 && done == bytes.size();
}

}  // namespace

bool WriteTree(const std::string& root, const std::string& baseFile) {
  const std::string signature = InfectedSignature(baseFile);
  // The smallest file has 100 bytes, and Content plants a signature only if its length plus 2 is
  // below the file's size. With at most 90 bytes (92 < 100) no infected file is left without it.
  if (signature.empty() || signature.size() > 90) {
    std::fprintf(stderr, "vt-bench-gen: no usable signature of category infected in %s\n",
                 baseFile.c_str());
    return false;
  }
  // An existing root fails here too, so a tree is never mixed with older files.
  if (mkdir(root.c_str(), 0755) != 0) {
    std::fprintf(stderr, "vt-bench-gen: cannot create %s: %s\n", root.c_str(),
                 std::strerror(errno));
    return false;
  }
  const TreeLayout tree(root);
  // Folder numbers put parents before children, so a plain mkdir is enough at each step.
  for (std::size_t f = 0; f < TreeLayout::kFolders; ++f) {
    const std::string dir = root + "/" + TreeLayout::Folder(f);
    if (mkdir(dir.c_str(), 0755) != 0) {
      std::fprintf(stderr, "vt-bench-gen: cannot create %s\n", dir.c_str());
      return false;
    }
  }
  std::size_t infected = 0;
  for (std::size_t i = 0; i < TreeLayout::kFiles; ++i) {
    if (!WriteWhole(tree.Path(i), TreeLayout::Content(i, signature))) {
      std::fprintf(stderr, "vt-bench-gen: cannot write %s\n", tree.Path(i).c_str());
      return false;
    }
    if (TreeLayout::Infected(i)) ++infected;
  }
  Results manifest;
  manifest.Set("files", static_cast<double>(TreeLayout::kFiles));
  manifest.Set("folders", static_cast<double>(TreeLayout::kFolders));
  manifest.Set("bytes", static_cast<double>(TreeLayout::TotalBytes()));
  manifest.Set("infected", static_cast<double>(infected));
  const std::string file = root + ".manifest";
  // Append adds to the end of a file, so an older manifest has to go first.
  unlink(file.c_str());
  return manifest.Append(file);
}

}  // namespace bench
