// The text form of a run: what it looks like, that every byte of every
// name comes back, that another program can read it as documented, and
// that nothing short of a whole record is ever taken for a run.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "HistorySupport.h"
#include "history/Escape.h"
#include "history/RecordFormat.h"
#include "tests/support/Files.h"

namespace {

using history::Finding;
using history::FormatRun;
using history::ParseRun;
using history::RunRecord;

// Compares FormatRun and ParseRun with each other and with references that do not depend on them:
// a record text written by hand, a Python reader and GLib's own time formatting. SmallRun and
// kSmallRunText are one run in its two forms, and Changed edits that text at one place, so a
// refused case differs from an accepted record in a known way. OddRun brings the difficult bytes
// for the round trips, the cut records and the summary. The Timestamp tests at the end work on
// single values and need no record.
RunRecord SmallRun() {
  // Kind, origin, ending and reason keep their defaults, which the text below shows as scan,
  // window, finished and an empty field.
  RunRecord r;
  r.start = *history::ParseTimestamp("2024-05-03T14:22:05.000000+02:00");
  r.end = *history::ParseTimestamp("2024-05-03T14:25:10.250000+02:00");
  r.targets = {"/home/ann/Downloads"};
  r.checked = 1200;
  r.detections = 2;
  r.notChecked = 3;
  r.engineVersion = "7.1 (x)";
  r.shellVersion = "2.5";
  r.virusRecords = "98765";
  // One finding inside another gives two object lines, at depth 0 and depth 1.
  r.findings = {Finding{
      "/home/ann/a.zip", "archive: infected", {Finding{"a.zip/inner.exe", "infected: EICAR", {}}}}};
  return r;
}

// The cases below look up exact pieces of this text, so a line changed here has to be changed in
// their search strings too. The reason line is written even when it is empty.
const char kSmallRunText[] =
    "vantor-run\t1\n"
    "kind\tscan\n"
    "origin\twindow\n"
    "start\t2024-05-03T14:22:05.000000+02:00\n"
    "end\t2024-05-03T14:25:10.250000+02:00\n"
    "ending\tfinished\n"
    "reason\t\n"
    "target\t/home/ann/Downloads\n"
    "checked\t1200\n"
    "detections\t2\n"
    "not-checked\t3\n"
    "engine-version\t7.1 (x)\n"
    "shell-version\t2.5\n"
    "virus-records\t98765\n"
    "object\t0\t/home/ann/a.zip\tarchive: infected\n"
    "object\t1\ta.zip/inner.exe\tinfected: EICAR\n"
    "end-of-run\n";

TEST(RecordFormat, WritesTheDocumentedLines) {
  // Comparing the whole text pins the order of the keys and the last line feed, which a round trip
  // alone would not notice.
  EXPECT_EQ(FormatRun(SmallRun()), kSmallRunText);
  EXPECT_EQ(ParseRun(kSmallRunText), SmallRun());
}

TEST(RecordFormat, EveryByteOfEveryTextComesBack) {
  const RunRecord run = historytest::OddRun();
  const std::string text = FormatRun(run);
  // With an explicit length g_utf8_validate also refuses a NUL byte, so this proves that a NUL in
  // a name is escaped as well.
  EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
  std::string error;
  const auto back = ParseRun(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, run);
  // Each finding is one line of four fields, whatever its name holds.
  std::size_t objects = 0;
  for (const std::string& line : testsupport::SplitLines(text)) {
    if (line.compare(0, 7, "object\t") != 0) continue;
    ++objects;
    // Three tabs separate the word object, the depth, the name and the status. A tab of a name
    // that was written raw would be a fourth.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
  }
  // Counts the findings of OddRun at all depths together, so it changes when that run does.
  EXPECT_EQ(objects, 7u);
}

TEST(RecordFormat, EscapesBytesAsDocumented) {
  struct Case {
    // The case with a NUL gives its length, 13, because a plain literal would end at the NUL. Its
    // literal is split after \x07 because the d and e of "del" would be read as more hex digits.
    std::string bytes;
    // In the default mode valid UTF-8 stays readable; backslashes, control bytes and bytes that
    // are not UTF-8 are escaped.
    std::string keepUtf8;
    // Here valid characters beyond ASCII are escaped too, byte by byte: the three characters of
    // the fourth case take 2 + 3 + 4 bytes and become nine escapes.
    std::string asciiOnly;
  } cases[] = {
      {"plain name.txt", "plain name.txt", "plain name.txt"},
      {"a\\b\tc\nd\re", "a\\\\b\\tc\\nd\\re", "a\\\\b\\tc\\nd\\re"},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "nul\\x00bell\\x07del\\x7F", "nul\\x00bell\\x07del\\x7F"},
      {"\xd0\x9f\xe2\x82\xac\xf0\x9f\x98\x80", "\xd0\x9f\xe2\x82\xac\xf0\x9f\x98\x80",
       "\\xD0\\x9F\\xE2\\x82\\xAC\\xF0\\x9F\\x98\\x80"},
      // Not UTF-8: a lone continuation, an overlong slash, a surrogate, a
      // cut sequence, a code point past U+10FFFF.
      {"\x80|\xc0\xaf|\xed\xa0\x80|\xe2\x82|\xf4\x90\x80\x80",
       "\\x80|\\xC0\\xAF|\\xED\\xA0\\x80|\\xE2\\x82|\\xF4\\x90\\x80\\x80",
       "\\x80|\\xC0\\xAF|\\xED\\xA0\\x80|\\xE2\\x82|\\xF4\\x90\\x80\\x80"},
      {"caf\xe9 \\x41", "caf\\xE9 \\\\x41", "caf\\xE9 \\\\x41"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(history::EscapeBytes(c.bytes), c.keepUtf8);
    EXPECT_EQ(history::EscapeBytes(c.bytes, history::EscapeMode::AsciiOnly), c.asciiOnly);
    // One function reads both forms without being told the mode. In the last case the name holds
    // the four characters \x41; the doubled backslash keeps them from coming back as the letter A.
    EXPECT_EQ(history::UnescapeBytes(c.keepUtf8), c.bytes);
    EXPECT_EQ(history::UnescapeBytes(c.asciiOnly), c.bytes);
  }
  // Refused are a backslash with nothing after it, an unknown letter, one hex digit where two are
  // needed, and a digit that is not hex. A raw tab or line feed is refused as well, since those
  // separate fields and lines.
  for (const char* bad : {"\\", "\\q", "\\x4", "\\xG0", "a\tb", "a\nb"})
    EXPECT_FALSE(history::UnescapeBytes(bad)) << bad;
}

// The reader of docs/history-format.md, written in Python from the
// document alone: it gets the same targets and the same tree of names.
TEST(RecordFormat, AnotherProgramReadsItAsDocumented) {
  testsupport::TempDir dir("vt-history-format");
  const RunRecord run = historytest::OddRun();
  ASSERT_TRUE(testsupport::WriteFile(dir / "run.run", FormatRun(run)));
  // The script prints names as hex, so bytes that are not UTF-8 get through its output unchanged.
  // Opening with newline='\n' keeps Python from turning carriage returns into line ends, and the
  // empty last element of the split shows that the text ends in a line feed.
  const std::string script = historytest::PythonUnescape("utf-8") + R"PY(
import sys
with open(sys.argv[1], encoding='utf-8', newline='\n') as f:
    lines = f.read().split('\n')
assert lines[0] == 'vantor-run\t1' and lines[-2] == 'end-of-run' and lines[-1] == ''
for line in lines[1:-2]:
    key, *fields = line.split('\t')
    if key == 'target':
        print('target', unescape(fields[0]).hex())
    elif key == 'object':
        print('object', fields[0], unescape(fields[1]).hex(), unescape(fields[2]).hex())
    elif key in ('kind', 'origin', 'ending', 'checked', 'start'):
        print(key, fields[0])
)PY";
  const std::string out = historytest::Python(script, {dir / "run.run"});
  // The order is that of the lines in the record, because the script prints while it reads:
  // targets come next, then the count, then the objects.
  std::vector<std::string> expected = {"kind cure", "origin scheduled",
                                       "start 2024-05-03T14:22:05.123456+02:00", "ending stopped"};
  const auto hex = [](const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    // Python's hex() writes small letters, so 0x9F must become 9f here. The unsigned char matters:
    // a negative char would index outside the digits.
    for (unsigned char c : s) h += std::string{digits[c >> 4], digits[c & 15]};
    return h;
  };
  for (const std::string& t : run.targets) expected.push_back("target " + hex(t));
  expected.push_back("checked 1200");
  // A std::function, because the lambda calls itself. A finding goes before its nested ones, as in
  // the record.
  std::function<void(const std::vector<Finding>&, int)> walk = [&](const auto& rows, int depth) {
    for (const Finding& f : rows) {
      expected.push_back("object " + std::to_string(depth) + " " + hex(f.name) + " " +
                         hex(f.status));
      walk(f.nested, depth + 1);
    }
  };
  walk(run.findings, 0);
  EXPECT_EQ(testsupport::SplitLines(out), expected);
}

TEST(RecordFormat, NoPartOfARecordIsARun) {
  const std::string text = FormatRun(historytest::OddRun());
  // The longest piece tried lacks only the last line feed, and even that one must be refused.
  for (std::size_t n = 0; n < text.size(); ++n)
    ASSERT_FALSE(ParseRun(text.substr(0, n))) << "a record cut after " << n << " bytes was read";
  // Shows that the refusals above came from the cuts and not from the record itself.
  EXPECT_TRUE(ParseRun(text));
}

// Replaces the first occurrence of `from` in the small run's text.
std::string Changed(const std::string& from, const std::string& to) {
  std::string text = kSmallRunText;
  const std::size_t at = text.find(from);
  // A piece that is not in the text is reported here, and replace then throws std::out_of_range,
  // so a case cannot quietly test the unchanged record.
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(RecordFormat, RejectsWhatIsNotAWholeRecordOfThisVersion) {
  struct Case {
    const char* what;
    // Two limits are worth knowing: 18446744073709551616 is 2 to the power of 64, the first count
    // that does not fit, and an object may be at most one level deeper than the line before it, so
    // depth 0 followed by 2 is refused, as is a first object at depth 1.
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another file", "[Scanner]\nHeuristicAnalysis = yes\n"},
      {"a later version", Changed("vantor-run\t1", "vantor-run\t2")},
      {"no version", Changed("vantor-run\t1", "vantor-run")},
      {"no end line", Changed("end-of-run\n", "")},
      {"end line without its line feed", Changed("end-of-run\n", "end-of-run")},
      {"lines after the end", std::string(kSmallRunText) + "kind\tcure\n"},
      {"a second end before the last", Changed("kind\tscan\n", "end-of-run\nkind\tscan\n")},
      {"a missing key", Changed("checked\t1200\n", "")},
      {"a key twice", Changed("kind\tscan\n", "kind\tscan\nkind\tcure\n")},
      {"an unknown kind", Changed("kind\tscan", "kind\tcheck")},
      {"an unknown ending", Changed("ending\tfinished", "ending\tdone")},
      {"a count that is not a number", Changed("checked\t1200", "checked\t12x")},
      {"a negative count", Changed("detections\t2", "detections\t-2")},
      {"a count past 64 bits", Changed("checked\t1200", "checked\t18446744073709551616")},
      {"a time without its offset", Changed("05.000000+02:00", "05.000000")},
      {"a day that does not exist", Changed("2024-05-03T14:22", "2023-02-29T14:22")},
      {"an unknown escape", Changed("a.zip/inner.exe", "a.zip/inner\\q.exe")},
      {"a field too many", Changed("virus-records\t98765", "virus-records\t98765\tx")},
      {"an object without status", Changed("\tarchive: infected", "")},
      {"a first object nested", Changed("object\t0\t", "object\t1\t")},
      {"an object two levels deeper", Changed("object\t1\t", "object\t2\t")},
      {"carriage returns", Changed("kind\tscan\n", "kind\tscan\r\n")},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRun(c.text, &error)) << c.what;
    // A refusal has to come with a reason, not just without a run.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(RecordFormat, IgnoresKeysOfLaterVersionsAndTakesKeysInAnyOrder) {
  // Takes the kind line away and puts an unknown key with two fields in its place; the next step
  // adds kind again behind the objects.
  std::string text = Changed("kind\tscan\n", "scanner-name\tvantor\textra field\n");
  text.insert(text.find("end-of-run\n"), "kind\tscan\n");
  // This unknown key begins with the known key "checked", so a reader that compared only the start
  // of a line would fail here.
  text.insert(text.find("target\t"), "checked-bytes\t123456\n");
  std::string error;
  const auto run = ParseRun(text, &error);
  ASSERT_TRUE(run) << error;
  EXPECT_EQ(*run, SmallRun());
}

TEST(RecordFormat, ASummaryChecksTheFindingsButLeavesThemOut) {
  const RunRecord odd = historytest::OddRun();
  // The last argument, false, leaves the findings out of the result.
  auto summary = ParseRun(FormatRun(odd), nullptr, false);
  ASSERT_TRUE(summary);
  RunRecord expected = odd;
  expected.findings.clear();
  EXPECT_EQ(*summary, expected);
  // The object lines are still checked in this mode: a jump from depth 0 to 2 makes the record
  // invalid although no finding would be returned.
  EXPECT_FALSE(ParseRun(Changed("object\t1\t", "object\t2\t"), nullptr, false));
}

// A run of many findings is written in pieces that together are the record,
// none of them the whole; a piece that cannot be written ends the writing.
TEST(RecordFormat, ALargeRunIsWrittenInPiecesThatMakeTheRecord) {
  RunRecord large = historytest::OddRun();
  for (int i = 0; i < 20000; ++i)
    large.findings.push_back(Finding{"/home/ann/mail/message-" + std::to_string(i) + ".eml",
                                     "infected with Eicar-Test-Signature",
                                     {Finding{"part-1.zip", "archive", {}}}});
  const std::string whole = FormatRun(large);
  // Makes sure the run is large enough for the count of pieces below to mean something.
  ASSERT_GT(whole.size(), 1024u * 1024u);
  std::vector<std::string> pieces;
  ASSERT_TRUE(history::WriteRun(large, [&](const std::string& piece) {
    pieces.push_back(piece);
    return true;
  }));
  std::string joined;
  for (const std::string& piece : pieces) {
    // A piece ends with a whole line and holds a few dozen kilobytes.
    EXPECT_LE(piece.size(), 128u * 1024u);
    EXPECT_EQ(piece.back(), '\n');
    joined += piece;
  }
  // Follows from the sizes: more than 1024 KB in pieces of at most 128 KB needs at least nine.
  EXPECT_GT(pieces.size(), 8u);
  EXPECT_EQ(joined, whole);
  std::string error;
  const auto back = ParseRun(joined, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, large);

  std::size_t asked = 0;
  // Accepts the first two pieces and refuses the third. The count checked next shows that no
  // fourth piece is offered after a refusal.
  EXPECT_FALSE(history::WriteRun(large, [&](const std::string&) { return ++asked < 3; }));
  EXPECT_EQ(asked, 3u);
}

// What a run's account is without its findings: every other field as it was.
TEST(RecordFormat, ARunWithoutItsFindingsKeepsEveryOtherField) {
  // Every field of this run differs from its default.
  const RunRecord odd = historytest::OddRun();
  // Without findings in the run the comparison below would prove nothing.
  ASSERT_FALSE(odd.findings.empty());
  RunRecord expected = odd;
  expected.findings.clear();
  EXPECT_EQ(odd.WithoutFindings(), expected);
}

TEST(Timestamp, WritesLocalTimeAndOffsetAsGLibDoes) {
  // The fixed seed repeats the same values, so a failure can be reproduced.
  GRand* rand = g_rand_new_with_seed(20240503);
  for (int i = 0; i < 2000; ++i) {
    history::Timestamp t;
    // 1901 to 2038 and back, to the microsecond, offsets of real zones
    // (a quarter hour's multiples up to 14 hours either way).
    t.usec = static_cast<std::int64_t>(g_rand_double_range(rand, -2.1e15, 2.1e15));
    // The upper bound is exclusive: -56 to 56 quarter hours of 900 seconds, which is 50400 seconds
    // or 14 hours at the ends.
    t.offset = g_rand_int_range(rand, -56, 57) * 900;
    GTimeZone* zone = g_time_zone_new_offset(t.offset);
    GDateTime* utc = g_date_time_new_from_unix_utc(t.Seconds());
    // GLib starts from whole seconds, so the remaining microseconds are added here. The remainder
    // is taken from the same Seconds() value, so the sum is t.usec again, also before 1970.
    GDateTime* exact = g_date_time_add(utc, t.usec - t.Seconds() * G_TIME_SPAN_SECOND);
    GDateTime* local = g_date_time_to_timezone(exact, zone);
    gchar* glib = g_date_time_format(local, "%Y-%m-%dT%H:%M:%S.%f%:z");
    ASSERT_EQ(history::FormatTimestamp(t), glib) << t.usec << " " << t.offset;
    EXPECT_EQ(history::ParseTimestamp(glib), t);
    g_free(glib);
    g_date_time_unref(local);
    g_date_time_unref(exact);
    g_date_time_unref(utc);
    g_time_zone_unref(zone);
  }
  g_rand_free(rand);
}

TEST(Timestamp, ReadsOnlyTheWrittenForm) {
  struct Case {
    const char* text;
    // Microseconds since 1970 in UTC, with the offset already taken off: 20:29:59.999999 at -03:30
    // is one microsecond before midnight UTC, hence -1. The reader also takes a Z and a fraction
    // that is short or absent.
    std::int64_t usec;
    std::int32_t offset;
  } good[] = {
      {"1970-01-01T00:00:00.000000+00:00", 0, 0},
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2024-05-03T14:22:05.5+02:00", 1714738925500000, 7200},
      {"1969-12-31T20:29:59.999999-03:30", -1, -12600},
      {"2024-02-29T23:59:59+14:00", 1709200799000000, 50400},
  };
  for (const Case& c : good) {
    const auto t = history::ParseTimestamp(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->usec, c.usec) << c.text;
    EXPECT_EQ(t->offset, c.offset) << c.text;
  }
  // The whole string has to match, so one trailing space or a leading plus is enough for a
  // refusal, as are a seventh digit of the fraction and a point without digits.
  for (const char* bad :
       {"2024-05-03 14:22:05+02:00", "2024-05-03T14:22:05", "2024-13-03T14:22:05Z",
        "2024-04-31T14:22:05Z", "2024-05-03T24:00:00Z", "2024-05-03T14:60:00Z",
        "2024-05-03T14:22:60Z", "2024-05-03T14:22:05.1234567Z", "2024-05-03T14:22:05.Z",
        "2024-05-03T14:22:05+2:00", "2024-05-03T14:22:05+02:00 ", "+2024-05-03T14:22:05Z"})
    EXPECT_FALSE(history::ParseTimestamp(bad)) << bad;
}

TEST(Timestamp, TakesTheOffsetOfTheZoneAtThatInstant) {
  const auto summer = history::Timestamp::At(1719835200, "Europe/Berlin");  // 2024-07-01 12:00Z
  const auto winter = history::Timestamp::At(1704110400, "Europe/Berlin");  // 2024-01-01 12:00Z
  ASSERT_TRUE(summer && winter);
  EXPECT_EQ(history::FormatTimestamp(*summer), "2024-07-01T14:00:00.000000+02:00");
  EXPECT_EQ(history::FormatTimestamp(*winter), "2024-01-01T13:00:00.000000+01:00");
  // An unknown zone gives no value instead of falling back to some other offset.
  EXPECT_FALSE(history::Timestamp::At(0, "Nowhere/Atlantis"));
}

}  // namespace
