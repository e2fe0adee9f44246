// What the schedule tests share: programs of their own, real child
// processes, and target names that quoting gets wrong.
#pragma once

#include <string>
#include <vector>

namespace scheduletest {

// Target names with every character that a unit file, cron or the shell
// reads as more than a character. All of them can be in a crontab line.
std::vector<std::string> OddTargets();

// `s` in single quotes for the shell scripts of the tests.
std::string ShellQuoted(const std::string& s);

// Writes an executable shell script.
void WriteProgram(const std::string& path, const std::string& script);

// A program that writes each of its arguments, each ended by a NUL byte,
// to `argvFile`.
std::string RecordingProgram(const std::string& argvFile);

// The NUL-ended words that RecordingProgram wrote.
std::vector<std::string> RecordedWords(const std::string& argvFile);

struct Spawned {
  bool exited = false;
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `argv` to its end with `env` ("NAME=value") added to the
// environment.
Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_;
  std::string old_;
};

}  // namespace scheduletest
