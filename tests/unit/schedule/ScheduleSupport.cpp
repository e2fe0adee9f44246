/*
 * Helpers that let the schedule tests check quoting with real processes instead of by comparing
 * strings. A test writes the script from RecordingProgram with WriteProgram, has it run through a
 * shell with Spawn, and reads back with RecordedWords exactly the arguments that arrived.
 * ScopedEnv changes the environment of the test process itself, which the processes started by
 * Spawn inherit.
 */
#include "ScheduleSupport.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/Files.h"

namespace scheduletest {

std::vector<std::string> OddTargets() {
  return {"/home/ann/plain",
          "/home/ann/with  two spaces",
          "/home/ann/it's",
          "/home/ann/100%",
          "/home/ann/50% off 'now'%",
          "/home/ann/$HOME",
          "/home/ann/${PATH}x",
          "/home/ann/back\\slash\\%d\\",
          "/home/ann/\"double\"",
          "/home/ann/;rm -rf ~;",
          "/home/ann/`id`$(id)",
          "/home/ann/tab\there",
          "/home/ann/caf\xe9 \xff",
          "/home/ann/\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
          "/home/ann/#hash # not a comment",
          "/home/ann/-dash",
          "/home/ann/*glob?[x]",
          "/home/ann/~tilde",
          "/home/ann/a&b|c>d<e",
          "/home/ann/%%n %h %i specifiers"};
}

void WriteProgram(const std::string& path, const std::string& script) {
  ASSERT_TRUE(testsupport::WriteFile(path, script)) << path;
  ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

std::string ShellQuoted(const std::string& s) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RecordingProgram(const std::string& argvFile) {
  // NUL is the one byte an argument cannot hold, so spaces and line breaks inside a word stay
  // unambiguous. The redirection is on the loop, so the file is replaced on each run and exists
  // even without arguments.
  return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + ShellQuoted(argvFile) +
         "\n";
}

std::vector<std::string> RecordedWords(const std::string& argvFile) {
  std::vector<std::string> words;
  const std::string bytes = testsupport::ReadFile(argvFile);
  std::size_t from = 0;
  for (std::size_t nul; (nul = bytes.find('\0', from)) != std::string::npos; from = nul + 1)
    words.push_back(bytes.substr(from, nul - from));
  // After the last NUL, `from` is the size of the file; anything else means that the output was
  // cut short.
  EXPECT_EQ(from, bytes.size()) << "a word without its NUL";
  return words;
}

Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  // These pointers borrow from `argv`, which has to outlive the call; the closing null ends the
  // list for GLib.
  std::vector<const gchar*> args;
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  gchar** envp = g_get_environ();
  for (const std::string& v : env) {
    const std::string::size_type eq = v.find('=');
    // The call takes over the array and may move it, so its result must replace `envp`. The split
    // is at the first "=", so a value may hold more of them.
    envp = g_environ_setenv(envp, v.substr(0, eq).c_str(), v.c_str() + eq + 1, TRUE);
  }
  Spawned s;
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran =
      g_spawn_sync(nullptr, const_cast<gchar**>(args.data()), envp, G_SPAWN_SEARCH_PATH, nullptr,
                   nullptr, &out, &err, &status, &error);
  g_strfreev(envp);
  EXPECT_TRUE(ran) << argv[0] << ": " << (error ? error->message : "");
  g_clear_error(&error);
  if (ran) {
    // A child ended by a signal has no exit code and keeps -1.
    s.exited = WIFEXITED(status);
    s.code = s.exited ? WEXITSTATUS(status) : -1;
    s.out = out ? out : "";
    s.err = err ? err : "";
  }
  g_free(out);
  g_free(err);
  return s;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  // An unset variable and an empty one differ, and the destructor needs to know which to bring
  // back.
  had_ = old != nullptr;
  if (old) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace scheduletest
