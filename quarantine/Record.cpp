/*
 * Turns a record into lines of "key=value" under a fixed first line, and back, and keeps that text
 * in one file per id. WriteRecord sends Format's text through a temporary file and a rename;
 * ReadRecord bounds the size and hands the text to Parse, which fills the caller's record only
 * once every check has passed. The id is not in the text: it is the file's name, so ReadRecord
 * adds it last. Paths and detections are escaped, so no value can break a line.
 */
#include "quarantine/Record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>

#include <glib.h>

#include "quarantine/FileOps.h"
#include "quarantine/StepHook.h"

namespace quarantine {
namespace detail {

namespace {

// Parse compares this whole line with its newline, so text with any other ending to the line is
// refused.
constexpr char kMagic[] = "VantorGUI_Unix quarantine record 1";
// A record holds a few paths; anything larger was not written by us.
constexpr off_t kMaxRecord = 1 << 20;

// These words are stored on disk. ParseState searches through this function, so reading and
// writing share one spelling; a new state must also join the array there.
const char* StateName(State state) {
  switch (state) {
    case State::kPending:
      return "pending";
    case State::kComplete:
      return "complete";
    case State::kRestoring:
      return "restoring";
    case State::kDeleting:
      return "deleting";
  }
  return "";
}

bool ParseState(const std::string& text, State* state) {
  const State states[] = {State::kPending, State::kComplete, State::kRestoring, State::kDeleting};
  const State* found = std::find_if(std::begin(states), std::end(states),
                                    [&text](State s) { return text == StateName(s); });
  if (found == std::end(states)) return false;
  *state = *found;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The fraction is padded to nine digits: 5 s and 42 ns become "5.000000042".
std::string Time(const timespec& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(t.tv_sec),
                static_cast<long>(t.tv_nsec));
  return text;
}

// The whole text must be digits of `base` and at most `max`, itself allowed. `*value` changes only
// on success.
bool Unsigned(const std::string& text, unsigned base, std::uint64_t max, std::uint64_t* value) {
  guint64 out = 0;
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  if (!g_ascii_string_to_unsigned(text.c_str(), base, 0, max, &out, nullptr)) return false;
  *value = out;
  return true;
}

// Exactly nine digits must follow the dot, so "5.42" is refused instead of being read as 42 ns.
// Only the seconds carry a sign: "-1.500000000" is half a second before the epoch.
bool ParseTime(const std::string& text, timespec* t) {
  const std::string::size_type dot = text.find('.');
  if (dot == std::string::npos || text.size() - dot - 1 != 9) return false;
  gint64 seconds = 0;
  std::uint64_t nanoseconds = 0;
  if (!g_ascii_string_to_signed(text.substr(0, dot).c_str(), 10, INT64_MIN, INT64_MAX, &seconds,
                                nullptr) ||
      !Unsigned(text.substr(dot + 1), 10, 999999999, &nanoseconds))
    return false;
  t->tv_sec = static_cast<time_t>(seconds);
  t->tv_nsec = static_cast<long>(nanoseconds);
  return true;
}

std::string Date(std::int64_t seconds) {
  std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> date(
      g_date_time_new_from_unix_utc(seconds), &g_date_time_unref);
  // GLib returns null for a moment outside the years 1 to 9999.
  if (!date) return std::string();
  std::unique_ptr<gchar, decltype(&g_free)> text(g_date_time_format(date.get(), "%FT%TZ"), &g_free);
  return text ? std::string(text.get()) : std::string();
}

// With no default time zone given, GLib refuses a text that does not name its own, such as one
// without the final "Z".
bool ParseDate(const std::string& text, std::int64_t* seconds) {
  std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> date(
      g_date_time_new_from_iso8601(text.c_str(), nullptr), &g_date_time_unref);
  if (!date) return false;
  *seconds = g_date_time_to_unix(date.get());
  return true;
}

// Removes a temporary record that could not take its name.
void Discard(int dir, const std::string& name) {
  // The caller reports why the write failed, and unlinkat may overwrite that errno.
  const int error = errno;
  unlinkat(dir, name.c_str(), 0);
  errno = error;
}

}  // namespace

// "/a b%" becomes "/a%20b%25", and a newline "%0A".
std::string Escape(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    // A plain char may be negative for bytes above 127, which would make the index b >> 4 negative
    // too.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b > ' ' && b <= '~' && b != '%') {
      text += c;
    } else {
      text += '%';
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
  }
  return text;
}

// Accepts more than Escape writes, such as lower-case digits or "%41" for "A", but a raw space,
// control or non-ASCII byte fails. `*bytes` is set only on success.
bool Unescape(const std::string& text, std::string* bytes) {
  std::string out;
  out.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 fails it; "%41" has size 3 and
      // passes.
      if (i + 2 >= text.size()) return false;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c > ' ' && c <= '~') {
      out += static_cast<char>(c);
    } else {
      return false;
    }
  }
  *bytes = std::move(out);
  return true;
}

// The digest is left out while it is empty and the target unless restoring; Parse demands each in
// the states that need it.
std::string Format(const Record& record) {
  const Entry& e = record.entry;
  char mode[16];
  // The mask drops the file type: 0100644 is written as "0644".
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(e.mode & 07777));
  std::string text = std::string(kMagic) + "\n";
  auto add = [&text](const char* key, const std::string& value) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  };
  add("state", StateName(record.state));
  add("path", Escape(e.path));
  add("size", std::to_string(e.size));
  add("mode", mode);
  add("uid", std::to_string(e.uid));
  add("gid", std::to_string(e.gid));
  add("atime", Time(e.atime));
  add("mtime", Time(e.mtime));
  add("device", std::to_string(record.device));
  add("inode", std::to_string(record.inode));
  if (!e.sha256.empty()) add("sha256", e.sha256);
  add("detection", Escape(e.detection));
  add("quarantined", Date(e.quarantined));
  if (record.state == State::kRestoring) add("target", Escape(record.target));
  return text;
}

bool Parse(const std::string& text, Record* record) {
  const std::string magic = std::string(kMagic) + "\n";
  // Empty text already fails the first test, so back() is never called on it. The final newline
  // shows the text was not cut within its last line, and lets each find below succeed.
  if (text.compare(0, magic.size(), magic) != 0 || text.back() != '\n') return false;
  std::map<std::string, std::string> values;
  std::string::size_type start = magic.size();
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Only the first '=' splits, so a path such as "/a=b", which Escape leaves alone, stays whole.
    const std::string::size_type equals = line.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    // A key given twice leaves no way to know which one was meant.
    if (!values.emplace(line.substr(0, equals), line.substr(equals + 1)).second) return false;
  }
  auto has = [&values](const char* key) { return values.count(key) != 0; };
  // Presence is checked first because values[key] below would quietly create an empty value, and
  // an empty detection would pass. Unknown keys are ignored.
  for (const char* key : {"state", "path", "size", "mode", "uid", "gid", "atime", "mtime", "device",
                          "inode", "detection", "quarantined"}) {
    if (!has(key)) return false;
  }

  Record r;
  Entry& e = r.entry;
  std::uint64_t size = 0, mode = 0, uid = 0, gid = 0, device = 0, inode = 0;
  if (!ParseState(values["state"], &r.state) || !Unescape(values["path"], &e.path) ||
      e.path.empty() || e.path[0] != '/' || !Unsigned(values["size"], 10, INT64_MAX, &size) ||
      !Unsigned(values["mode"], 8, 07777, &mode) ||
      !Unsigned(values["uid"], 10, static_cast<uid_t>(-1), &uid) ||
      !Unsigned(values["gid"], 10, static_cast<gid_t>(-1), &gid) ||
      !ParseTime(values["atime"], &e.atime) || !ParseTime(values["mtime"], &e.mtime) ||
      !Unsigned(values["device"], 10, static_cast<dev_t>(-1), &device) ||
      !Unsigned(values["inode"], 10, static_cast<ino_t>(-1), &inode) ||
      !Unescape(values["detection"], &e.detection) ||
      !ParseDate(values["quarantined"], &e.quarantined))
    return false;
  // Only a pending record may lack the digest, since its content may not have been hashed yet.
  if (has("sha256")) {
    e.sha256 = values["sha256"];
    if (!IsLowerHex(e.sha256, 64)) return false;
  } else if (r.state != State::kPending) {
    return false;
  }
  if (r.state == State::kRestoring) {
    if (!has("target") || !Unescape(values["target"], &r.target) || r.target.empty() ||
        r.target[0] != '/')
      return false;
  }
  e.size = size;
  e.mode = static_cast<mode_t>(mode);
  e.uid = static_cast<uid_t>(uid);
  e.gid = static_cast<gid_t>(gid);
  r.device = static_cast<dev_t>(device);
  r.inode = static_cast<ino_t>(inode);
  *record = std::move(r);
  return true;
}

std::string RecordName(const std::string& id) {
  return id + ".record";
}

// On failure errno tells the caller why, so each early return keeps it.
bool WriteRecord(int dir, const Record& record) {
  const std::string text = Format(record);
  const std::string name = RecordName(record.entry.id);
  std::string temp;
  Fd fd;
  for (int attempt = 0; attempt < 8 && !fd.valid(); ++attempt) {
    // Recovery's IsTemporary knows this shape, a dot, the record's name and a suffix, and clears
    // what a crash leaves behind. Changing one means changing the other.
    temp = "." + name + "." + NewId().substr(0, 8);
    // O_EXCL fails on a name already taken; only that case is tried again, with a new suffix.
    fd.Reset(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid() && errno != EEXIST) return false;
  }
  if (!fd.valid()) return false;

  const char* data = text.data();
  std::size_t left = text.size();
  // write may take only part of the data, so the loop moves on by what was written. A result of 0
  // sets no errno, hence EIO.
  while (left > 0) {
    const ssize_t n = write(fd.get(), data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      Discard(dir, temp);
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the record's name on an
  // empty or partial file.
  if (fsync(fd.get()) != 0 || close(fd.Release()) != 0) {
    Discard(dir, temp);
    return false;
  }
  Reached(Step::kRecordTemp);
  if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    Discard(dir, temp);
    return false;
  }
  // The rename itself lasts through a crash only once the folder is synced.
  if (!SyncDir(dir)) return false;
  Reached(Step::kRecordInPlace);
  return true;
}

bool ReadRecord(int dir, const std::string& id, Record* record) {
  // O_NONBLOCK keeps a FIFO of this name from hanging the open; the check for a regular file then
  // turns it away.
  Fd fd(openat(dir, RecordName(id).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxRecord) {
    errno = EINVAL;
    return false;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The file may grow after fstat, so the limit is checked again here; at most one buffer is
    // read beyond it.
    if (text.size() > static_cast<std::size_t>(kMaxRecord)) break;
  }
  if (text.size() > static_cast<std::size_t>(kMaxRecord) || !Parse(text, record)) {
    errno = EINVAL;
    return false;
  }
  record->entry.id = id;
  return true;
}

// A record already gone counts as removed, so an interrupted removal can be repeated.
bool RemoveRecord(int dir, const std::string& id) {
  if (unlinkat(dir, RecordName(id).c_str(), 0) != 0 && errno != ENOENT) return false;
  return SyncDir(dir);
}

}  // namespace detail
}  // namespace quarantine
