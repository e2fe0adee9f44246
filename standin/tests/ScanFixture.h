// The fixture of the scanner's tests: a tree built from a description in a
// temporary folder, a configuration file, and a run of the scanner binary
// whose report lines are compared with expected ones ("{R}" stands for the
// tree's root).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/TestSupport.h"

namespace standin::test {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The phrase that a reader taking the first known phrase in its order of
// precedence finds in `line`, or "" for none.
std::string FirstPhrase(const std::string& line);

class ScanTest : public ::testing::Test {
 protected:
  std::string Root() const { return tmp_ / "tree"; }
  std::string R(const std::string& relative) const { return Root() + "/" + relative; }

  // Builds (or adds to) the tree.
  void Tree(const std::string& description);
  // Writes the configuration: the [Scanner] keys given, and the demo bases
  // and the usual ExcludePaths unless the keys name them. Values are
  // written as given (quote strings yourself); "{R}" is replaced.
  std::string Config(const Keys& keys);
  // Runs the scanner over the targets ("{R}" replaced).
  RunResult Scan(const std::vector<std::string>& targets, const Keys& keys = {},
                 const std::string& mode = "-fl", const ChildOptions& options = {});
  // The object lines of a report, "{R}" for the root. Checks on the way
  // that the report starts with the three information lines and that the
  // lines after the objects carry no phrase.
  std::vector<std::string> Objects(const RunResult& result);
  std::vector<std::string> ScanObjects(const std::vector<std::string>& targets,
                                       const Keys& keys = {}) {
    return Objects(Scan(targets, keys));
  }

  std::string Subst(const std::string& text) const;

  TempDir tmp_;
};

}  // namespace standin::test
