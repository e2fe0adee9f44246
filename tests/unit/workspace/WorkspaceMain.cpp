// The workspace takes its folders from the main configuration, which takes
// HOME when it is first used, and GLib fixes the file-name encoding on its
// first conversion: both are set here, before anything runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TestSupport.h"

int main(int argc, char** argv) {
  setenv("G_FILENAME_ENCODING", "ISO-8859-1", 1);
  std::unique_ptr<vt_test::TempDir> home = std::make_unique<vt_test::TempDir>();
  setenv("HOME", home->path().c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  home.reset();
  return result;
}
