#include "RoundTrip.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "FuzzCheck.h"
#include "QuotedForm.h"

namespace fuzz {

namespace {

using VS = ConfHolder::VariableStore;

// One variable's value, whatever its type.
struct Value {
  VS::VarType type = VS::TypeNone;
  int i = 0;
  bool b = false;
  std::string s;
  ConfHolder::StringList v;

  bool operator==(const Value& o) const {
    if (type != o.type) return false;
    switch (type) {
      case VS::TypeInt:
        return i == o.i;
      case VS::TypeBool:
        return b == o.b;
      case VS::TypeString:
      case VS::TypeWord:
        return s == o.s;
      case VS::TypeStringList:
      case VS::TypeWordList:
        return v == o.v;
      case VS::TypeNone:
        break;
    }
    return true;
  }
};

Value ValueOf(const VS& store) {
  Value value;
  value.type = store.type;
  switch (store.type) {
    case VS::TypeInt:
      value.i = *static_cast<const int*>(store.value);
      break;
    case VS::TypeBool:
      value.b = *static_cast<const bool*>(store.value);
      break;
    case VS::TypeString:
    case VS::TypeWord:
      value.s = *static_cast<const std::string*>(store.value);
      break;
    case VS::TypeStringList:
    case VS::TypeWordList:
      value.v = *static_cast<const ConfHolder::StringList*>(store.value);
      break;
    case VS::TypeNone:
      break;
  }
  return value;
}

std::string Describe(const Value& value) {
  switch (value.type) {
    case VS::TypeInt:
      return std::to_string(value.i);
    case VS::TypeBool:
      return value.b ? "true" : "false";
    case VS::TypeString:
    case VS::TypeWord:
      return Show(value.s);
    case VS::TypeStringList:
    case VS::TypeWordList: {
      std::string text = "{";
      for (const std::string& item : value.v) text += (text.size() > 1 ? ", " : "") + Show(item);
      return text + "}";
    }
    case VS::TypeNone:
      break;
  }
  return "(none)";
}

// What the writer puts in the file for `value`: no value may break its
// line, so a scalar is written up to its first line break and a list item
// holding one is left out.
Value AsWritten(Value value) {
  auto breaks = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
  switch (value.type) {
    case VS::TypeString:
    case VS::TypeWord:
      value.s.erase(std::min(value.s.find_first_of("\r\n"), value.s.size()));
      break;
    case VS::TypeStringList:
    case VS::TypeWordList:
      value.v.erase(std::remove_if(value.v.begin(), value.v.end(), breaks), value.v.end());
      break;
    default:
      break;
  }
  return value;
}

bool IsSaved(const VS& store) {
  return (store.param & VS::VarParam(VS::ParamNotSaved | VS::ParamDerived)).none();
}

// The quoted form, built here from its definition rather than by the
// writer under test.
std::string Quoted(const std::string& s) {
  std::string text = "\"";
  for (char c : s) {
    if (c == '"') text += '\\';
    text += c;
  }
  return text + "\"";
}

std::string ValueText(const Value& value) {
  std::string text;
  switch (value.type) {
    case VS::TypeInt:
      return std::to_string(value.i);
    case VS::TypeBool:
      return value.b ? "Yes" : "No";
    case VS::TypeString:
      return Quoted(value.s);
    case VS::TypeWord:
      return value.s;
    case VS::TypeStringList:
    case VS::TypeWordList:
      for (std::size_t n = 0; n < value.v.size(); ++n) {
        if (n) text += ", ";
        text += value.type == VS::TypeStringList ? Quoted(value.v[n]) : value.v[n];
      }
      return text;
    case VS::TypeNone:
      break;
  }
  return text;
}

std::string KeyLine(const std::string& key, const Value& value) {
  const std::string shown = key.compare(0, 3, "UD_") == 0 ? key.substr(3) : key;
  return shown + " = " + ValueText(value);
}

// One line the writer must produce, and the one other form it may take.
struct ExpectedLine {
  std::string text;
  std::string alternative;  // empty: none
};

// The lines the writer must produce for `conf` with PartAll. A word list
// whose last item is empty may end its line with a comma: without it the
// separator before that item is dropped at the end of the line and the
// item is lost on every read, one per round, so a writer that keeps the
// item writes one.
std::vector<ExpectedLine> ExpectedLines(const ConfHolder& conf) {
  const std::string rule = ";-------------------------------------------------------";
  std::vector<ExpectedLine> lines = {
      {"; Vantor(R) Unix GUI scanner configuration file", ""}, {"", ""}, {rule, ""}};
  struct Section {
    const char* header;
    unsigned long param;
    bool ruleAfter;
  };
  for (const Section& section :
       {Section{"[Version]", VS::ParamVersion, true}, Section{"[GUI]", VS::ParamGui, true},
        Section{"[Scanner]", VS::ParamScanner, true},
        Section{"[Updater]", VS::ParamUpdater, false}}) {
    lines.push_back({section.header, ""});
    for (const auto& [key, store] : conf.Variables()) {
      if ((store.param & VS::VarParam(section.param)).none() || !IsSaved(store)) continue;
      const Value value = AsWritten(ValueOf(store));
      ExpectedLine line{KeyLine(key, value), ""};
      if (value.type == VS::TypeWordList && !value.v.empty() && value.v.back().empty())
        line.alternative = line.text + ",";
      lines.push_back(line);
    }
    if (section.ruleAfter) lines.push_back({rule, ""});
  }
  return lines;
}

bool IsHeaderLine(const std::string& line) {
  return line == "[Version]" || line == "[GUI]" || line == "[Scanner]" || line == "[Daemon]" ||
         line == "[Updater]";
}

// Whether `text` is the expected lines, each ended by a line feed. A
// header line may also be
// repeated right after a key line that reads as a section line: that is
// how a writer keeps the section's remaining keys in their section. On a
// mismatch `where` tells what differs first.
bool MatchesLayout(const std::string& text, const std::vector<ExpectedLine>& expected,
                   std::string* where) {
  std::size_t at = 0;
  std::string section, previous;
  auto take = [&](const std::string& line) {
    if (text.compare(at, line.size(), line) != 0 || at + line.size() >= text.size() ||
        text[at + line.size()] != '\n')
      return false;
    at += line.size() + 1;
    return true;
  };
  for (const ExpectedLine& line : expected) {
    if (!IsHeaderLine(previous) && ReadsAsSectionLine(previous)) take(section);
    if (IsHeaderLine(line.text)) section = line.text;
    if (!take(line.text) && (line.alternative.empty() || !take(line.alternative))) {
      const std::size_t feed = text.find('\n', at);
      *where = "written " + Show(text.substr(at, feed == std::string::npos ? feed : feed - at)) +
               ", expected " + Show(line.text);
      return false;
    }
    previous = line.text;
  }
  if (at != text.size()) {
    *where = "more after the last line: " + Show(text.substr(at, 200));
    return false;
  }
  return true;
}

std::string FileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the value can come back at all (QuotedForm.h), whatever line
// carries it.
bool ValueSurvives(const Value& value) {
  switch (value.type) {
    case VS::TypeString:
      return QuotedSurvives(value.s, false);
    case VS::TypeStringList:
      for (const std::string& item : value.v) {
        if (!QuotedSurvives(item, true)) return false;
      }
      return true;
    case VS::TypeWordList:
      return WordListSurvives(value.v);
    default:
      return true;
  }
}

Value Word(const std::string& s) {
  Value v;
  v.type = VS::TypeWord;
  v.s = s;
  return v;
}

// What every read sets whatever the file said.
std::map<std::string, Value> ForcedByRead() {
  std::map<std::string, Value> forced;
  auto word = [&](const char* key, const char* s) { forced[key] = Word(s); };
  auto flag = [&](const char* key, bool b) {
    Value v;
    v.type = VS::TypeBool;
    v.b = b;
    forced[key] = v;
  };
  word("OutputMode", "Terminal");
  flag("CheckPackedFiles", true);
  word("UD_Section", "Scanner");
  for (const char* key : {"LogScanned", "LogPacked", "LogArchived", "LogTime", "LogStatistics"})
    flag(key, true);
  flag("UD_CronSummary", false);
  flag("RecodeNonprintable", false);
  return forced;
}

// A value other than `value`, without blanks. The reader reads into an
// object that holds these, so that a line it does not take as its
// variable's key line shows as the value it did not replace, even when the
// written value is the default.
Value PoisonFor(const Value& value) {
  const std::string marks[] = {"\x7fnot-read", "\x7fnot-read-again"};
  Value other = value;
  other.i = value.i == 7 ? 8 : 7;
  other.b = !value.b;
  other.s = value.s == marks[0] ? marks[1] : marks[0];
  other.v.assign(1, value.v.size() == 1 && value.v[0] == marks[0] ? marks[1] : marks[0]);
  return other;
}

void Poison(ConfHolder& into, const ConfHolder& written) {
  for (const auto& [key, store] : written.Variables()) {
    const Value other = PoisonFor(ValueOf(store));
    switch (store.type) {
      case VS::TypeInt:
        into.SetValueI(key, other.i);
        break;
      case VS::TypeBool:
        into.SetValueB(key, other.b);
        break;
      case VS::TypeString:
      case VS::TypeWord:
        into.SetValueS(key, other.s);
        break;
      case VS::TypeStringList:
      case VS::TypeWordList:
        into.GetValueV(key) = other.v;
        break;
      case VS::TypeNone:
        break;
    }
  }
}

void WriteAndRead(ConfHolder& from, const std::string& file, ConfHolder* into) {
  Require(from.CreateIniFile(file, ConfHolder::PartAll), [] { return "CreateIniFile failed"; });
  Require(into->ReadIniFile(file), [] { return "ReadIniFile failed"; });
}

}  // namespace

std::string ScratchFile(const char* what) {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/vt_fuzz_" + what + "." + std::to_string(getpid());
}

void CheckRoundTrip(ConfHolder& written, int settleRounds) {
  static const std::string file = ScratchFile("roundtrip");
  static const std::map<std::string, Value> forced = ForcedByRead();

  Require(written.CreateIniFile(file, ConfHolder::PartAll), [] { return "CreateIniFile failed"; });
  const std::string text = FileText(file);
  std::string where;
  Require(MatchesLayout(text, ExpectedLines(written), &where),
          [&] { return "written file differs from the layout: " + where + "\n--- file\n" + text; });
  auto back = std::make_unique<ConfHolder>();
  Poison(*back, written);
  Require(back->ReadIniFile(file), [] { return "ReadIniFile failed"; });

  // A slot comes back when one of the lines written for it is read as a
  // key line and its value, as written, is one the format can hold.
  std::map<const void*, bool> slotSurvives;
  for (const auto& [key, store] : written.Variables()) {
    if (!IsSaved(store)) continue;
    const Value value = AsWritten(ValueOf(store));
    const bool lineRead = !ReadsAsSectionLine(KeyLine(key, value));
    slotSurvives[store.value] = slotSurvives[store.value] || (lineRead && ValueSurvives(value));
  }

  // (Named references: a lambda cannot capture structured bindings.)
  for (const auto& entry : written.Variables()) {
    const std::string& key = entry.first;
    const VS& store = entry.second;
    if (!IsSaved(store) || !slotSurvives[store.value]) continue;
    Value want = AsWritten(ValueOf(store));
    // A word without a token leaves the value the object had.
    std::string token;
    if (want.type == VS::TypeWord)
      want = FirstToken(want.s, &token) ? Word(token) : PoisonFor(want);
    if (auto f = forced.find(key); f != forced.end()) want = f->second;
    const Value got = ValueOf(back->Variables().at(key));
    Require(got == want, [&] {
      return key + " written as " + Describe(ValueOf(store)) + " came back as " + Describe(got) +
             ", expected " + Describe(want) + "\n--- file\n" + text;
    });
    if (store.param.test(5)) {  // ParamScanner: the read clears its flag
      Require(!back->GetComment(key), [&] { return key + " still commented after its line"; });
    }
  }

  // What came back settles.
  std::unique_ptr<ConfHolder> previous = std::move(back);
  for (int round = 1;; ++round) {
    auto again = std::make_unique<ConfHolder>();
    WriteAndRead(*previous, file, again.get());
    bool same = true;
    std::string diff;
    for (const auto& [key, store] : previous->Variables()) {
      if (!IsSaved(store)) continue;
      const Value was = ValueOf(store), now = ValueOf(again->Variables().at(key));
      if (!(was == now)) {
        same = false;
        diff += key + ": " + Describe(was) + " became " + Describe(now) + "\n";
      }
    }
    if (same) break;
    Require(round < settleRounds, [&] {
      return "values still change in write-and-read round " + std::to_string(round + 1) + ":\n" +
             diff + "--- first file\n" + text;
    });
    previous = std::move(again);
  }
}

}  // namespace fuzz
