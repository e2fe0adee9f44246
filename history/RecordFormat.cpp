/*
 * Turns a RunRecord into lines of tab-separated, escaped fields and reads such text back. WriteRun
 * passes the lines through a RecordWriter, which hands them to the sink in pieces; FormatRun is
 * the same with a sink that joins the pieces. ParseRun first checks the beginning and the end of
 * the text, then gives each line between them to a Reader, which fills the record and remembers
 * the keys it has seen. A record is returned only when every line was accepted and no required key
 * is missing.
 */
#include "history/RecordFormat.h"

#include <glib.h>
#include <glib/gi18n-lib.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "history/Escape.h"

namespace history {

namespace {

// The first and last lines are built from these two by the writer and compared by ParseRun, so
// changing either makes existing records unreadable.
const char kMagic[] = "vantor-run";
const char kEndLine[] = "end-of-run";
// Archives nest a few levels; this only keeps a damaged file from
// building a tree that deep recursion over it could not handle.
constexpr std::size_t kMaxDepth = 1000;

// Collects the record's text and hands it on in pieces, so that a run of
// many findings is never held as one string: that string, and the copy
// made each time it grows, would be the largest memory of the run's end.
class RecordWriter {
 public:
  // The sink is held by reference and must outlive the writer.
  explicit RecordWriter(const RunPieceSink& sink) : sink_(sink) { out_.reserve(kPiece); }

  // Line("checked", "1200") adds "checked", a tab, "1200" and a line feed. Fields are escaped but
  // the key is not, so a key must hold no tab or line feed. The pointers must not be null; they
  // spare a copy of each field.
  void Line(const char* key, std::initializer_list<const std::string*> fields) {
    out_ += key;
    for (const std::string* f : fields) {
      out_ += '\t';
      out_ += EscapeBytes(*f);
    }
    out_ += '\n';
    // Tested after a whole line, so a piece always ends with a line feed and may be longer than
    // kPiece by part of its last line.
    if (out_.size() >= kPiece) Flush();
  }
  void Line(const char* key, const std::string& field) { Line(key, {&field}); }

  // Writes a row before the rows nested in it, each one level deeper. The reader depends on this
  // order to find a row's parent.
  void Objects(const std::vector<Finding>& rows, std::size_t depth) {
    const std::string level = std::to_string(depth);
    for (const Finding& f : rows) {
      Line("object", {&level, &f.name, &f.status});
      Objects(f.nested, depth + 1);
    }
  }

  // Hands on what is collected; false once the sink has refused a piece.
  bool Flush() {
    // Once the sink has refused a piece, ok_ stays false: later text is still collected but then
    // dropped, and the sink is not called again.
    if (ok_ && !out_.empty()) ok_ = sink_(out_);
    out_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  const RunPieceSink& sink_;
  std::string out_;
  bool ok_ = true;
};

// Keeps empty fields: "reason" and a tab give "reason" and "". The result has at least one element
// even for an empty line, so the caller may use the first without a check.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
    if (tab == std::string::npos) return fields;
    from = tab + 1;
  }
}

// Takes digits only, because strtoull alone would also accept blanks and a sign. The largest
// 64-bit value, 18446744073709551615, has 20 digits; a longer text is refused at once, and a
// larger number of 20 digits by ERANGE.
std::optional<std::uint64_t> Count(const std::string& s) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (errno == ERANGE || *end) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

// The number is that of the line in the record, counted from 1 with the first line included.
std::string LineError(std::size_t number, const char* what) {
  gchar* text = g_strdup_printf(_("line %zu: %s"), number, what);
  std::string s(text);
  g_free(text);
  return s;
}

// Reads the lines of one record into a RunRecord.
class Reader {
 public:
  // The run is filled in place and must outlive the reader. After a failure it may be partly
  // filled.
  Reader(RunRecord* run, bool withFindings) : run_(run), withFindings_(withFindings) {}

  // Takes line `number` (without its line feed); false with `error_` set
  // when it cannot be part of a record.
  bool Take(std::size_t number, const std::string& line) {
    // The line is split before its fields are unescaped, since an unescaped field may itself hold
    // a tab. From here on f[0] is the first field after the key.
    std::vector<std::string> raw = SplitTabs(line);
    std::vector<std::string> f;
    for (std::size_t i = 1; i < raw.size(); ++i) {
      std::optional<std::string> v = UnescapeBytes(raw[i]);
      if (!v) return Fail(number, _("a field holds an unknown escape"));
      f.push_back(std::move(*v));
    }
    const std::string& key = raw[0];
    // Targets may repeat or be absent, so they are kept out of Setters and of the check for
    // repeated keys.
    if (key == "target") {
      if (f.size() != 1) return Fail(number, _("wrong number of fields"));
      run_->targets.push_back(std::move(f[0]));
      return true;
    }
    if (key == "object") return Object(number, f);
    auto setter = Setters().find(key);
    // Such a line is skipped whatever its number of fields, but its escapes have been checked
    // above like those of any other.
    if (setter == Setters().end()) return true;  // a key of a later version
    if (f.size() != 1) return Fail(number, _("wrong number of fields"));
    // insert reports false for a key already there, so a second "start" line is an error and does
    // not replace the first.
    if (!seen_.insert(key).second) return Fail(number, _("a key appears twice"));
    if (!setter->second(*run_, f[0])) return Fail(number, _("a value is not valid here"));
    return true;
  }

  // Whether every key a record needs was there.
  bool Complete() {
    // Goes by the key, not the value: a "reason" line with an empty field is enough, while a
    // record without that line is refused. Targets and objects are not required.
    for (const auto& [key, setter] : Setters()) {
      (void)setter;
      if (!seen_.count(key)) {
        error_ = _("a required line is missing");
        return false;
      }
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  using Setter = bool (*)(RunRecord&, const std::string&);

  // Makes a setter from a parsing function and a member of RunRecord. A value that does not parse
  // leaves the member unchanged and gives false, which Take reports with the line number.
  template <typename E, std::optional<E> (*From)(const std::string&), E RunRecord::*Slot>
  static bool SetWord(RunRecord& r, const std::string& v) {
    const std::optional<E> e = From(v);
    if (e) r.*Slot = *e;
    return e.has_value();
  }
  template <Timestamp RunRecord::*Slot>
  static bool SetTime(RunRecord& r, const std::string& v) {
    return SetWord<Timestamp, ParseTimestamp, Slot>(r, v);
  }
  template <std::uint64_t RunRecord::*Slot>
  static bool SetCount(RunRecord& r, const std::string& v) {
    return SetWord<std::uint64_t, Count, Slot>(r, v);
  }
  template <std::string RunRecord::*Slot>
  static bool SetText(RunRecord& r, const std::string& v) {
    r.*Slot = v;
    return true;
  }

  // Every key that a record has exactly once.
  static const std::map<std::string, Setter>& Setters() {
    // A key added here also becomes required by Complete, so records written without it could no
    // longer be read.
    static const std::map<std::string, Setter> kSetters = {
        {"kind", SetWord<RunKind, KindFromWord, &RunRecord::kind>},
        {"origin", SetWord<RunOrigin, OriginFromWord, &RunRecord::origin>},
        {"ending", SetWord<RunEnding, EndingFromWord, &RunRecord::ending>},
        {"start", SetTime<&RunRecord::start>},
        {"end", SetTime<&RunRecord::end>},
        {"reason", SetText<&RunRecord::reason>},
        {"checked", SetCount<&RunRecord::checked>},
        {"detections", SetCount<&RunRecord::detections>},
        {"not-checked", SetCount<&RunRecord::notChecked>},
        {"engine-version", SetText<&RunRecord::engineVersion>},
        {"shell-version", SetText<&RunRecord::shellVersion>},
        {"virus-records", SetText<&RunRecord::virusRecords>},
    };
    return kSetters;
  }

  // chain_ holds one entry for each level down to the last row. With depths 0, 1, 1, 0 its size
  // goes 1, 2, 2, 1, and the third row joins the second under the first. A depth of 2 right after
  // a depth of 0 is refused, since chain_ then has one entry.
  bool Object(std::size_t number, std::vector<std::string>& f) {
    if (f.size() != 3) return Fail(number, _("wrong number of fields"));
    auto depth = Count(f[0]);
    // For the first row chain_ is empty, so only depth 0 passes. A depth of 1000 is still accepted
    // where its parent exists, 1001 is not.
    if (!depth || *depth > kMaxDepth || *depth > chain_.size())
      return Fail(number, _("an object is nested deeper than the row above it"));
    const std::size_t d = static_cast<std::size_t>(*depth);
    if (!withFindings_) {
      // Only the size of chain_ matters here. It is kept as if the row were stored, so the nesting
      // is checked in the same way without the findings.
      chain_.resize(d + 1, nullptr);
      return true;
    }
    std::vector<Finding>& siblings = d == 0 ? run_->findings : chain_[d - 1]->nested;
    siblings.push_back(Finding{std::move(f[1]), std::move(f[2]), {}});
    // The push above may move the rows of `siblings` in memory, which leaves the pointers from
    // depth d on stale. They are dropped here before the new row's is added; those of lower depth
    // point into vectors that were not touched.
    chain_.resize(d);
    chain_.push_back(&siblings.back());
    return true;
  }

  // Returns false so that a caller can set the error and leave in one statement.
  bool Fail(std::size_t number, const char* what) {
    error_ = LineError(number, what);
    return false;
  }

  RunRecord* run_;
  bool withFindings_;
  // The last row at each depth: where a deeper row goes.
  std::vector<Finding*> chain_;
  // Holds only keys found in Setters.
  std::set<std::string> seen_;
  std::string error_;
};

}  // namespace

// Returns the result of the last Flush, which is also false when an earlier piece was refused.
bool WriteRun(const RunRecord& run, const RunPieceSink& sink) {
  RecordWriter w(sink);
  w.Line(kMagic, std::to_string(kRecordFormatVersion));
  w.Line("kind", KindWord(run.kind));
  w.Line("origin", OriginWord(run.origin));
  w.Line("start", FormatTimestamp(run.start));
  w.Line("end", FormatTimestamp(run.end));
  w.Line("ending", EndingWord(run.ending));
  w.Line("reason", run.reason);
  for (const std::string& t : run.targets) w.Line("target", t);
  w.Line("checked", std::to_string(run.checked));
  w.Line("detections", std::to_string(run.detections));
  w.Line("not-checked", std::to_string(run.notChecked));
  w.Line("engine-version", run.engineVersion);
  w.Line("shell-version", run.shellVersion);
  w.Line("virus-records", run.virusRecords);
  w.Objects(run.findings, 0);
  // The empty list gives the line no field and so no tab, which ParseRun needs to recognise it.
  w.Line(kEndLine, {});
  return w.Flush();
}

std::string FormatRun(const RunRecord& run) {
  std::string text;
  // This sink accepts every piece, so the result of WriteRun needs no check.
  WriteRun(run, [&text](const std::string& piece) {
    text += piece;
    return true;
  });
  return text;
}

std::optional<RunRecord> ParseRun(const std::string& text, std::string* error, bool withFindings) {
  const auto fail = [error](const std::string& why) -> std::optional<RunRecord> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The tab belongs to the comparison, so a longer word that merely begins the same way is not
  // taken for a record.
  const std::string first = std::string(kMagic) + "\t";
  if (text.compare(0, first.size(), first) != 0) return fail(_("not a run record"));
  // Only a file that ends with the last line is whole: every line before it
  // then ends with a line feed.
  const std::string last = std::string("\n") + kEndLine + "\n";
  if (text.size() < last.size() || text.compare(text.size() - last.size(), last.size(), last) != 0)
    return fail(_("the record is incomplete"));

  RunRecord run;
  Reader reader(&run, withFindings);
  std::size_t number = 1;
  std::size_t from = 0;
  // The end text is 12 bytes with both its line feeds. In a text of 100 bytes it starts at 88, so
  // the end line starts at 89 and the loop stops there. The byte before is a line feed, so every
  // find in the loop succeeds.
  const std::size_t bodyEnd = text.size() - last.size() + 1;  // the "end-of-run" line
  for (; from < bodyEnd; ++number) {
    const std::size_t lf = text.find('\n', from);
    const std::string line = text.substr(from, lf - from);
    from = lf + 1;
    if (number == 1) {
      // The whole line must match, so another version or a further field after the version is
      // refused before any other line is read.
      if (line != first + std::to_string(kRecordFormatVersion))
        return fail(_("the record has a format version this program does not read"));
      continue;
    }
    if (line == kEndLine) return fail(LineError(number, _("the record goes on after its end")));
    if (!reader.Take(number, line)) return fail(reader.error());
  }
  // Missing keys can be told only after the last line, as the keys may come in any order.
  if (!reader.Complete()) return fail(reader.error());
  return run;
}

}  // namespace history
