/*
 * Gives the history tests sample runs and a way to check output with a real Python interpreter.
 * OddRun is fixed and holds awkward names and nested findings, while RunAt makes simple runs that
 * differ by time. The text from PythonUnescape goes in front of a test's own script, Python runs
 * the whole and returns what it printed, and FromHex turns hex fields of such output back into
 * bytes.
 */
#include "HistorySupport.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace historytest {

using history::Finding;
using history::RunRecord;

RunRecord OddRun() {
  RunRecord r;
  r.kind = history::RunKind::Cure;
  r.origin = history::RunOrigin::Scheduled;
  r.start = *history::ParseTimestamp("2024-05-03T14:22:05.123456+02:00");
  r.end = *history::ParseTimestamp("2024-05-03T14:25:10.250000+02:00");
  r.ending = history::RunEnding::Stopped;
  r.reason = "Stopped by the user\nbefore the end";
  r.targets = {"/home/ann/Downloads", "/home/ann/odd\tname\n", "/home/ann/caf\xe9"};
  r.checked = 1200;
  r.detections = 4;
  r.notChecked = 3;
  r.engineVersion = "7.1 (x)";
  r.shellVersion = "2.5";
  r.virusRecords = "98765";
  r.findings = {
      Finding{"/home/ann/a.zip",
              "archive: infected",
              {Finding{"a.zip/inner.zip",
                       "archive",
                       {Finding{"inner.zip/eicar.com", "infected: EICAR-Test-File", {}}}},
               Finding{"a.zip/clean.txt", "", {}}}},
      Finding{"/home/ann/\xd0\x9f\xd1\x80\xd0\xb8, \"quoted\".exe", "deleted", {}},
      Finding{"/home/ann/bad\xff\xfe name\\x41", "cured \x80", {}},
      Finding{"/home/ann/line\r\nbreak", "infected: Test", {}},
  };
  return r;
}

RunRecord RunAt(std::int64_t unixSeconds) {
  RunRecord r;
  r.start = *history::Timestamp::At(unixSeconds, "UTC");
  r.end = *history::Timestamp::At(unixSeconds + 60, "UTC");
  r.targets = {"/home/ann"};
  // The count follows the time, so 1700000123 gives 123.
  r.checked = static_cast<std::uint64_t>(unixSeconds % 1000);
  r.findings = {Finding{"/home/ann/x", "infected: X", {}}};
  return r;
}

std::string PythonUnescape(const std::string& encoding) {
  // A doubled backslash is matched as a pair, so an x41 after it stays plain text and is not read
  // as hex. An escape that ESC does not list raises an error.
  return R"PY(
import re
ESC = {'\\': b'\\', 't': b'\t', 'n': b'\n', 'r': b'\r'}
def unescape(field):
    out = bytearray()
    for m in re.finditer(r'\\x([0-9A-Fa-f]{2})|\\(.)|([^\\]+)', field):
        if m.group(1): out += bytes([int(m.group(1), 16)])
        elif m.group(2): out += ESC[m.group(2)]
        else: out += m.group(3).encode(')PY" +
         encoding + "')\n    return bytes(out)\n";
}

std::string Python(const std::string& script, const std::vector<std::string>& args) {
  // The pointers borrow from script and args, which outlive the call.
  std::vector<const char*> argv = {"/usr/bin/python3", "-c", script.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                    G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error);
  EXPECT_TRUE(ran) << (error ? error->message : "");
  if (error) g_error_free(error);
  std::string text = out ? out : "";
  // A failing script fails the test, but its output is still returned. ASSERT cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << (err ? err : "");
  g_free(out);
  g_free(err);
  return text;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // A single digit left at the end is dropped, so a lone - gives no bytes.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace historytest
