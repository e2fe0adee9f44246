// A user's settings file, written by the program's own writer from the
// defaults of that HOME, with the benchmark's bases and targets.
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/gen/Generate.h"
#include "bench/support/Bench.h"
#include "config/ConfHolder.h"

namespace bench {

namespace {

int KeyLines(const std::string& text) {
  int keys = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ';' && line[0] != '[' && line.find(" = ") != std::string::npos)
      ++keys;
  }
  return keys;
}

}  // namespace

bool WriteHome(const HomeSpec& spec) {
  if (!MakeDirs(spec.home + "/.vantor")) return false;
  setenv("HOME", spec.home.c_str(), 1);
  ConfHolder conf;  // its defaults follow HOME
  conf.GetValueV("VirusBase").clear();
  conf.AddStringToVector("VirusBase", spec.bases);
  conf.SetValueB("ScanSubDirectories", true);
  // Closing the window must not rewrite the file between runs.
  conf.SetValueB("GUI_AutoSaveSettingsAtExit", false);
  ConfHolder::StringList& targets = conf.GetValueV("GUI_DefaultPaths");
  targets.assign(spec.targets.begin(), spec.targets.end());
  const std::string file = conf.GetMyVantorIniFile();
  if (!conf.CreateIniFile(file, ConfHolder::PartAll)) return false;
  const std::string text = ReadText(file);
  // Readers before 7f49b2b skipped a line of 64 KB or more, so that such
  // settings were not the ones the program ran with. The bench still keeps
  // below it, so that its figures stay comparable with the earlier ones.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() >= 65535) {
      std::fprintf(stderr, "vt-bench-gen: a line of %zu bytes in %s would not be read back\n",
                   line.size(), file.c_str());
      return false;
    }
  }
  if (spec.keys <= 0) return true;

  const int written = KeyLines(text);
  std::ofstream out(file, std::ios::app);
  // Options of a later scanner version: the reader skips keys it does not
  // know, but it still has to read them.
  out << "[Scanner]\n";
  for (int k = written; k < spec.keys; ++k) {
    char line[96];
    std::snprintf(line, sizeof line, "ExtensionOption%03d = \"value of option %d\"\n", k, k);
    out << line;
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace bench
