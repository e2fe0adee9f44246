// vt-bench-settings: the user settings file written and read back, as a
// save and a load of the program do it.
//
//   vt-bench-settings RESULTS CYCLES
//
// HOME holds the settings to start from (vt-bench-gen home). Each cycle is
// a save (CreateIniFile of the main configuration to its own file, with
// every section) followed by the start-up read of that file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/Bench.h"
#include "config/ConfHolder.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) <= 0) {
    std::fputs("usage: vt-bench-settings RESULTS CYCLES\n", stderr);
    return 2;
  }
  const int cycles = std::atoi(argv[2]);
  ConfHolder& conf = getMainConf();
  if (!conf.SetAllVariablesFromIniFile(nullptr)) {
    std::fputs("vt-bench-settings: cannot read the user settings file\n", stderr);
    return 1;
  }
  const std::string file = conf.GetMyVantorIniFile();
  const std::size_t targets = conf.GetValueV("GUI_DefaultPaths").size();
  if (targets == 0) {
    std::fputs("vt-bench-settings: the settings hold no target list\n", stderr);
    return 1;
  }
  double writing = 0, reading = 0;
  for (int c = 0; c < cycles; ++c) {
    const double start = bench::Now();
    const bool written = conf.CreateIniFile(file, ConfHolder::PartAll);
    const double between = bench::Now();
    const bool read = conf.SetAllVariablesFromIniFile(nullptr);
    reading += bench::Now() - between;
    writing += between - start;
    if (!written || !read) {
      std::fprintf(stderr, "vt-bench-settings: cycle %d failed\n", c);
      return 1;
    }
  }
  // The round trips must carry the settings, or they did less than a save.
  if (conf.GetValueV("GUI_DefaultPaths").size() != targets) {
    std::fputs("vt-bench-settings: the target list did not survive\n", stderr);
    return 1;
  }
  bench::Results r;
  r.Set("total_s", writing + reading);
  r.Set("write_s", writing);
  r.Set("read_s", reading);
  r.Set("targets", static_cast<double>(targets));
  r.Set("bytes", static_cast<double>(bench::ReadText(file).size()));
  return r.Append(argv[1]) ? 0 : 1;
}
