// main() of every GUI test binary: GTK on the test's display, with GLib
// warnings made fatal so that a missing handler or a broken interface file
// fails the test instead of scrolling past.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Discovery lists the tests without a display; only running needs one.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return RUN_ALL_TESTS();
  }
  std::setlocale(LC_ALL, "C.UTF-8");
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
  return RUN_ALL_TESTS();
}
