// A small program that starts as the real one does: it parses its command
// line and hands it to a running instance, or becomes the instance and
// prints each command line it is given, one line each:
//   primary bus=1
//   line scan=1 paths=/a|/b missing=/c
// (with " startup=ID" after a start that had a desktop start-up id)
// Paths are escaped as C strings, so that odd bytes can be compared.
// Usage: desktop_instance_probe APPLICATION-ID LINES [ARGUMENTS...]; as the
// instance it ends after LINES command lines.
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/CommandLine.h"
#include "desktop/SingleInstance.h"

namespace {

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    char* escaped = g_strescape(path.c_str(), nullptr);
    text += (text.empty() ? "" : "|") + std::string(escaped);
    g_free(escaped);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s APPLICATION-ID LINES [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const std::string id = argv[1];
  const int lines = std::atoi(argv[2]);
  std::vector<const char*> args{"VantorGUI_Unix"};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  char* cwd = g_get_current_dir();
  const desktop::CommandLine line =
      desktop::ParseCommandLine(static_cast<int>(args.size()), args.data(), cwd);
  g_free(cwd);
  if (line.exit) {
    g_print("%s", line.output.c_str());
    g_printerr("%s", line.error.c_str());
    return line.exit_status;
  }
  g_printerr("%s", desktop::MissingPathsMessage(line).c_str());

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int received = 0;
  desktop::SingleInstance instance(id);
  int status = 0;
  const auto role = instance.Start(
      line,
      [&](const desktop::CommandLine& given) {
        std::printf("line scan=%d paths=%s missing=%s%s%s\n", given.scan ? 1 : 0,
                    Joined(given.paths).c_str(), Joined(given.missing).c_str(),
                    given.startup_id.empty() ? "" : " startup=", given.startup_id.c_str());
        std::fflush(stdout);
        if (++received == lines) g_main_loop_quit(loop);
      },
      &status);
  if (role == desktop::SingleInstance::Role::kHandedOver) {
    std::printf("handed-over %d\n", status);
    g_main_loop_unref(loop);
    return status;
  }
  std::printf("primary bus=%d\n", instance.Connection() ? 1 : 0);
  std::fflush(stdout);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
