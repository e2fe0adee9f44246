// vt-bench-gen: makes the benchmarks' inputs.
//
//   vt-bench-gen tree ROOT BASEFILE
//   vt-bench-gen report FILE TREE [LINES]
//   vt-bench-gen home HOME BASEMASK [--target PATH]... [--tree-targets TREE COUNT] [--keys N]
//
// --tree-targets lists COUNT folders of the tree (at most 5,000).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/gen/Generate.h"
#include "bench/support/Layout.h"

namespace {

int Usage() {
  std::fputs(
      "usage: vt-bench-gen tree ROOT BASEFILE\n"
      "       vt-bench-gen report FILE TREE [LINES]\n"
      "       vt-bench-gen home HOME BASEMASK [--target PATH]... [--tree-targets TREE COUNT]"
      " [--keys N]\n",
      stderr);
  return 2;
}

// A path whose text holds "Ok" would make every report line about it read
// as a clean object's, whatever its verdict.
bool UsableRoot(const std::string& path) {
  if (path.find("Ok") == std::string::npos) return true;
  std::fprintf(stderr, "vt-bench-gen: %s holds a report phrase; choose another folder\n",
               path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string what = argv[1];
  if (what == "tree" && argc == 4) {
    if (!UsableRoot(argv[2])) return 1;
    return bench::WriteTree(argv[2], argv[3]) ? 0 : 1;
  }
  if (what == "report" && (argc == 4 || argc == 5)) {
    if (!UsableRoot(argv[3])) return 1;
    const long lines = argc == 5 ? std::atol(argv[4]) : 1000000;
    return bench::WriteReport(argv[2], argv[3], lines) ? 0 : 1;
  }
  if (what == "home" && argc >= 4) {
    bench::HomeSpec spec;
    spec.home = argv[2];
    spec.bases = argv[3];
    for (int i = 4; i < argc; ++i) {
      const std::string option = argv[i];
      if (option == "--target" && i + 1 < argc) {
        spec.targets.push_back(argv[++i]);
      } else if (option == "--tree-targets" && i + 2 < argc) {
        const bench::TreeLayout tree(argv[i + 1]);
        const long count = std::atol(argv[i + 2]);
        i += 2;
        // Folders spread over the whole tree, as a user's picks would be.
        for (long k = 0; k < count; ++k)
          spec.targets.push_back(tree.Root() + "/" +
                                 bench::TreeLayout::Folder(static_cast<std::size_t>(k) * 5 %
                                                           bench::TreeLayout::kFolders));
      } else if (option == "--keys" && i + 1 < argc) {
        spec.keys = std::atoi(argv[++i]);
      } else {
        return Usage();
      }
    }
    return bench::WriteHome(spec) ? 0 : 1;
  }
  return Usage();
}
