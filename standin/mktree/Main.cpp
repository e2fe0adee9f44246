// vt-mktree [--bases FILE]... DESCRIPTION|- ROOT
// Builds the tree of DESCRIPTION (see TreeBuilder.h) under ROOT; sig:NAME
// pieces take their bytes from the given virus bases.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/Signatures.h"
#include "mktree/TreeBuilder.h"

// Exits with 2 for wrong arguments or an input that cannot be opened, and with 1 when the tree
// cannot be built. Bad lines in a base only cause warnings.
int main(int argc, char** argv) {
  std::vector<standin::Signature> signatures;
  int i = 1;
  // Testing i + 1 keeps the file name inside argv. All bases append to one list.
  for (; i + 1 < argc && std::strcmp(argv[i], "--bases") == 0; i += 2) {
    std::vector<std::string> warnings;
    if (!standin::LoadBaseFile(argv[i + 1], &signatures, &warnings)) {
      std::fprintf(stderr, "vt-mktree: cannot read %s\n", argv[i + 1]);
      return 2;
    }
    for (const std::string& w : warnings) std::fprintf(stderr, "vt-mktree: %s\n", w.c_str());
  }
  // i now stands on the first word after the options: "--bases F D R" has argc 5 and i 3, which
  // leaves the two required.
  if (argc - i != 2) {
    std::fputs("usage: vt-mktree [--bases FILE]... DESCRIPTION|- ROOT\n", stderr);
    return 2;
  }
  std::ostringstream description;
  if (std::strcmp(argv[i], "-") == 0) {
    description << std::cin.rdbuf();
  } else {
    std::ifstream in(argv[i]);
    if (!in) {
      std::fprintf(stderr, "vt-mktree: cannot read %s\n", argv[i]);
      return 2;
    }
    description << in.rdbuf();
  }
  std::string error;
  if (!standin::BuildTree(description.str(), argv[i + 1], signatures, &error)) {
    std::fprintf(stderr, "vt-mktree: %s: %s\n", argv[i], error.c_str());
    return 1;
  }
  return 0;
}
