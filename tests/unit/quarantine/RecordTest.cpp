// The record's text form: every byte of a name comes back, and a record
// that is damaged in any way is not taken for a good one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarantine/Record.h"

namespace {

using quarantine::detail::Escape;
using quarantine::detail::Format;
using quarantine::detail::Parse;
using quarantine::detail::Record;
using quarantine::detail::State;
using quarantine::detail::Unescape;

// The counter is an int because an unsigned char would wrap from 255 to 0 and never end the loop.
// Where char is signed, the values from 128 up turn negative, which Escape has to cope with too.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Escapes every byte value and reads it back. Two passes over the 256 values put 0xff next to 0x00
// as well.
TEST(QuarantineRecord, EscapingKeepsEveryByteOnOnePrintableLine) {
  const std::string bytes = AllBytes() + AllBytes();
  const std::string text = Escape(bytes);
  // A space is shut out along with control characters and bytes above '~', so a newline in a name
  // can never start a new line of the record.
  for (char c : text) ASSERT_TRUE(c > ' ' && c <= '~') << static_cast<int>(c);
  std::string back;
  ASSERT_TRUE(Unescape(text, &back));
  EXPECT_TRUE(back == bytes);
  // The percent sign must itself be escaped, or a name that really holds "%41" would come back as
  // "A".
  EXPECT_EQ("%25", Escape("%"));
  EXPECT_EQ("a%20b%0A", Escape("a b\n"));
}

// Covers an escape cut short after none or one digit, digits that are not hexadecimal, and raw
// bytes that Escape would never write: a space, a tab and 0x80.
TEST(QuarantineRecord, MalformedEscapesAreRefused) {
  for (const std::string text : {"%", "%4", "ab%G1", "%4x", "a b", "tab\there", "\x80"}) {
    // The output must stay as it was on failure, even for "ab%G1", where two good characters come
    // before the bad escape.
    std::string bytes = "untouched";
    EXPECT_FALSE(Unescape(text, &bytes)) << text;
    EXPECT_EQ("untouched", bytes);
  }
}

// Fills a record with values at the edges of their ranges. Digest and target are set only in the
// states that need them, so the others must come back with empty strings.
Record Sample(State state) {
  Record r;
  r.state = state;
  // The path holds a byte that is not valid UTF-8, a newline and a literal "%41", which must
  // return as three characters and not as "A".
  r.entry.path = std::string("/home/u/odd\xff\n-name %41 ", 22);
  r.entry.detection = "Test.Sig\n(second line)";
  r.entry.size = 12345;
  r.entry.mode = 04751;
  r.entry.uid = 1000;
  // This is the highest usable group id, as the one above it means "leave unchanged" to chown().
  // It does not fit a signed 32-bit number.
  r.entry.gid = 4294967294u;
  // Negative seconds stand for a time before 1970, with the largest nanosecond part there is.
  r.entry.atime = {-5, 999999999};
  r.entry.mtime = {1700000000, 123456789};
  r.entry.quarantined = 1714558830;
  r.device = 2049;
  // The largest 64-bit value, which a parser going through a signed type would lose.
  r.inode = 18446744073709551615ull;
  if (state != State::kPending) r.entry.sha256 = std::string(64, 'a');
  if (state == State::kRestoring) r.target = "/elsewhere/new\tname";
  return r;
}

// Compares field by field, so a new field in the record needs its own line here or its loss goes
// unnoticed.
TEST(QuarantineRecord, EveryStateComesBackAsWritten) {
  for (State state : {State::kPending, State::kComplete, State::kRestoring, State::kDeleting}) {
    const Record r = Sample(state);
    Record back;
    ASSERT_TRUE(Parse(Format(r), &back)) << Format(r);
    EXPECT_EQ(state, back.state);
    EXPECT_TRUE(back.entry.path == r.entry.path);
    EXPECT_EQ(r.entry.detection, back.entry.detection);
    EXPECT_EQ(r.entry.size, back.entry.size);
    EXPECT_EQ(r.entry.mode, back.entry.mode);
    EXPECT_EQ(r.entry.uid, back.entry.uid);
    EXPECT_EQ(r.entry.gid, back.entry.gid);
    EXPECT_EQ(r.entry.atime.tv_sec, back.entry.atime.tv_sec);
    EXPECT_EQ(r.entry.atime.tv_nsec, back.entry.atime.tv_nsec);
    EXPECT_EQ(r.entry.mtime.tv_sec, back.entry.mtime.tv_sec);
    EXPECT_EQ(r.entry.mtime.tv_nsec, back.entry.mtime.tv_nsec);
    EXPECT_EQ(r.entry.quarantined, back.entry.quarantined);
    EXPECT_EQ(r.device, back.device);
    EXPECT_EQ(r.inode, back.inode);
    EXPECT_EQ(r.entry.sha256, back.entry.sha256);
    EXPECT_EQ(r.target, back.target);
  }
}

// The sample's 1714558830 seconds are 10:20:30 on that day in UTC, so formatting in local time
// would show another hour in most zones. The newlines around the text make sure the value fills
// its whole line.
TEST(QuarantineRecord, TheDateIsWrittenInUtc) {
  const std::string text = Format(Sample(State::kComplete));
  EXPECT_NE(std::string::npos, text.find("\nquarantined=2024-05-01T10:20:30Z\n")) << text;
}

// Replaces the line starting with `key=` by `line` ("" drops it).
std::string WithLine(const std::string& text, const std::string& key, const std::string& line) {
  // The leading newline ties the key to the start of a line, so the first line of the record can
  // never match. In "h\nsize=5\nmode=1\n" the key "size" gives at = 1 and end = 8, and what is
  // kept is "h\n" and "mode=1\n". The line must end in a newline, as `end` is not checked.
  const std::string::size_type at = text.find("\n" + key + "=");
  if (at == std::string::npos) return text;
  const std::string::size_type end = text.find('\n', at + 1);
  return text.substr(0, at + 1) + (line.empty() ? "" : line + "\n") + text.substr(end + 1);
}

// Each case starts from a record that parses and damages it, so a refusal can be put down to that
// damage.
TEST(QuarantineRecord, DamagedRecordsAreRefused) {
  const std::string good = Format(Sample(State::kComplete));
  struct Case {
    const char* what;
    std::string text;
  };
  // Some cases sit just past a limit: octal 10000 is one more than 07777, the digest has 63 digits
  // instead of 64, and the nanoseconds have 8 digits instead of 9. The record cut short lacks only
  // its final newline.
  std::vector<Case> cases = {
      {"empty", ""},
      {"another first line", "VantorGUI_Unix quarantine record 2" + good.substr(good.find('\n'))},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a line without a key", good + "=value\n"},
      {"a line without '='", good + "garbage\n"},
      {"a key twice", good + "size=1\n"},
      {"an unknown state", WithLine(good, "state", "state=done")},
      {"a relative path", WithLine(good, "path", "path=relative/name")},
      {"an escape cut short", WithLine(good, "path", "path=/a%4")},
      {"a negative size", WithLine(good, "size", "size=-1")},
      {"a size with a sign", WithLine(good, "size", "size=+1")},
      {"a size with a space", WithLine(good, "size", "size= 1")},
      {"a mode too large", WithLine(good, "mode", "mode=10000")},
      {"a mode not in octal", WithLine(good, "mode", "mode=0789")},
      {"a time without nanoseconds", WithLine(good, "mtime", "mtime=1700000000")},
      {"a time with 8 digits", WithLine(good, "mtime", "mtime=1700000000.12345678")},
      {"a digest too short", WithLine(good, "sha256", "sha256=" + std::string(63, 'a'))},
      {"a digest in capitals", WithLine(good, "sha256", "sha256=" + std::string(64, 'A'))},
      {"a complete record without digest", WithLine(good, "sha256", "")},
      {"a date that is none", WithLine(good, "quarantined", "quarantined=yesterday")},
      {"a restore without target",
       WithLine(WithLine(good, "state", "state=restoring"), "target", "")},
  };
  // Drops each key that a complete record must have. The digest and the target depend on the state
  // and have their own cases above.
  for (const char* key : {"state", "path", "size", "mode", "uid", "gid", "atime", "mtime", "device",
                          "inode", "detection", "quarantined"})
    cases.push_back({key, WithLine(good, key, "")});
  for (const Case& c : cases) {
    // WithLine returns the text unchanged when it does not find the key, and such a case would
    // test nothing.
    ASSERT_NE(good, c.text) << c.what;
    Record r;
    EXPECT_FALSE(Parse(c.text, &r)) << c.what;
  }
  Record r;
  // The value has raw spaces, which Unescape refuses, so an unknown key must be passed over
  // without decoding its value.
  EXPECT_TRUE(Parse(good + "later-key=a value of a newer version\n", &r))
      << "a key of a later version must not make the record unreadable";
  EXPECT_TRUE(Parse(WithLine(Format(Sample(State::kPending)), "sha256", ""), &r))
      << "a pending record has no digest yet";
}

}  // namespace
