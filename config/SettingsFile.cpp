// The one settings-file format: writer, reader and the start-up loader.
#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "AtomicFile.h"
#include "Catalogue.h"
#include "ConfHolder.h"
#include "SharedParser.h"
#include "config/OwnedText.h"
#include "workspace/VtFileStruct.h"

namespace {

using VS = ConfHolder::VariableStore;

const char kBanner[] = "; Vantor(R) Unix GUI scanner configuration file";
const char kRule[] = ";-------------------------------------------------------";

// The blanks that separate the tokens of a line (those of the classic
// locale, in which the line streams read).
const char kBlanks[] = " \t\n\v\f\r";

bool IsCommentLine(const std::string& line) {
  return !line.empty() && (line[0] == ';' || line[0] == '#');
}

bool Contains(const std::string& line, const char* what) {
  return line.find(what) != std::string::npos;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The leading decimal number of a token (optional sign, digits), clamped
// to the int range. False when the token does not start with one.
bool LeadingInt(const std::string& token, int* value) {
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '-' || token[at] == '+')) negative = token[at++] == '-';
  if (at == token.size() || token[at] < '0' || token[at] > '9') return false;
  long long n = 0;
  const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
  for (; at < token.size() && token[at] >= '0' && token[at] <= '9'; ++at) {
    n = n * 10 + (token[at] - '0');
    if (n > limit) n = limit;
  }
  *value = static_cast<int>(negative ? -n : n);
  return true;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  return LowerAscii(a) == LowerAscii(b);
}

// A value must never break its line: the reader would take whatever
// follows a line feed (or, for other readers of these files, a carriage
// return) for a line of its own, so a value could set any other variable.
bool HoldsLineBreak(const std::string& value) {
  return value.find_first_of("\r\n") != std::string::npos;
}

// A scalar keeps what comes before its first line break.
std::string UpToLineBreak(const std::string& value) {
  return value.substr(0, value.find_first_of("\r\n"));
}

// A list item with a line break in it is left out: cutting it would give
// an item the user never had (a shorter path in a list of paths to scan
// or to leave out), and the other items stay as they are.
void WriteList(std::ostream& out, const ConfHolder::StringList& list, bool quoted) {
  bool first = true;
  bool lastEmpty = false;
  for (const std::string& item : list) {
    if (HoldsLineBreak(item)) continue;
    if (!first) out << ", ";
    first = false;
    lastEmpty = item.empty();
    if (quoted)
      SharedParser::SaveExtString(out, item);
    else
      out << item;
  }
  // The reader keeps an empty piece only before a comma: a bare word list
  // that ends in an empty item ends in a comma, or that item is lost.
  if (!quoted && lastEmpty) out << ',';
}

// The header a section's key lines are written under.
const char* SectionHeader(ConfHolder::VariableStore::VarParam selector, bool daemon) {
  if (VS::Holds(selector, VS::ParamVersion)) return "[Version]";
  if (VS::Holds(selector, VS::ParamGui)) return "[GUI]";
  if (VS::Holds(selector, VS::ParamScanner)) return daemon ? "[Daemon]" : "[Scanner]";
  if (VS::Holds(selector, VS::ParamUpdater)) return "[Updater]";
  return nullptr;
}

// Reads the items of one list line into `list`.
// The candidates of a token cut at its commas: each piece before a comma,
// even when empty, and the piece after the last one when it is not empty.
std::vector<std::string> CutAtCommas(const std::string& token) {
  std::vector<std::string> candidates;
  std::string::size_type start = 0;
  for (std::string::size_type comma; (comma = token.find(',', start)) != std::string::npos;
       start = comma + 1) {
    candidates.push_back(token.substr(start, comma - start));
  }
  if (start < token.size()) candidates.push_back(token.substr(start));
  return candidates;
}

// Whether a token that opens a quote holds a closing quote, a comma and an
// opening quote ("a","b"): items written by hand without the blank. Inside
// an item the writer escapes every quote, so only the token's own first and
// last quotes can take part in an unescaped "," (the item "," itself).
bool GluedItems(const std::string& token) {
  const std::string::size_type at = token.find("\",\"", 1);
  return at != std::string::npos && at + 3 < token.size();
}

void ReadListItems(std::istringstream& ls, ConfHolder::StringList& list, bool quoted) {
  std::string token;
  if (!(ls >> token) || token == "=") return;
  do {
    if (!quoted) {
      for (std::string& candidate : CutAtCommas(token)) list.push_back(candidate);
      continue;
    }
    // The writer puts ", " between items, so a token that opens a quote
    // begins one item of its own: a comma inside it is the item's, and one
    // right after its closing quote is the separator. Items written
    // without blanks between them ("a","b", by hand) are cut at commas.
    if (token[0] == '"') {
      // The closing quote and the separator.
      if (token.size() > 2 && token.compare(token.size() - 2, 2, "\",") == 0) token.pop_back();
      if (!GluedItems(token)) {
        std::string item;
        if (SharedParser::ParseExtString(ls, &item, token)) list.push_back(item);
        continue;
      }
    }
    for (std::string& candidate : CutAtCommas(token)) {
      // The ", " after an item that held blanks: the next item is the
      // next token.
      if (candidate.empty()) continue;
      if (SharedParser::ParseExtString(ls, &candidate, candidate)) list.push_back(candidate);
    }
  } while (ls >> token);
}

}  // namespace

std::string ConfHolder::GetUpdaterInfoTempFile() const {
  return GetValueS("GUI_TempPath") + "/__temp_updater_info__.txt";
}

std::string ConfHolder::GetUpdaterInfoStartNewFile() {
  return "***START NEW FILE***";
}

void ConfHolder::WriteSettings(std::ofstream& out, VariableStore::VarParam selector) {
  const VariableStore::VarParam never(VS::ParamNotSaved | VS::ParamDerived);
  const char* header = SectionHeader(selector, daemonHeader_);
  for (const auto& [key, store] : vars_) {
    if ((store.param & selector).none() || (store.param & never).any()) continue;
    std::ostringstream line;
    WriteKeyLine(line, key, store);
    const std::string text = line.str();
    out << text << '\n';
    // The reader takes a line holding both brackets for a section header and
    // ignores what follows up to the next header: open this section again,
    // so that one odd value does not cost the rest of the section.
    if (header && text.find('[') != std::string::npos && text.find(']') != std::string::npos) {
      out << header << '\n';
    }
  }
}

void ConfHolder::WriteKeyLine(std::ostream& out, const std::string& key,
                              const VariableStore& store) const {
  out << (key.compare(0, 3, "UD_") == 0 ? key.substr(3) : key) << " = ";
  switch (store.type) {
    case VS::TypeInt:
      out << *static_cast<const int*>(store.value);
      break;
    case VS::TypeBool:
      out << (*static_cast<const bool*>(store.value) ? "Yes" : "No");
      break;
    case VS::TypeString:
      SharedParser::SaveExtString(out,
                                  UpToLineBreak(*static_cast<const std::string*>(store.value)));
      break;
    case VS::TypeWord:
      out << UpToLineBreak(*static_cast<const std::string*>(store.value));
      break;
    case VS::TypeStringList:
      WriteList(out, *static_cast<const StringList*>(store.value), true);
      break;
    case VS::TypeWordList:
      WriteList(out, *static_cast<const StringList*>(store.value), false);
      break;
    case VS::TypeNone:
      break;
  }
}

bool ConfHolder::CreateIniFile(const std::string& name, ConfigPart parts) {
  return AtomicFile::Replace(name, [this, parts](std::ofstream& out) {
    out << kBanner << "\n\n" << kRule << '\n';
    if (parts & PartVersion) {
      out << "[Version]\n";
      WriteSettings(out, VS::ParamVersion);
      out << kRule << '\n';
    }
    if (parts & PartGui) {
      out << "[GUI]\n";
      WriteSettings(out, VS::ParamGui);
      out << kRule << '\n';
    }
    if (parts & (PartScanner | PartDaemon)) {
      daemonHeader_ = (parts & PartDaemon) != 0;
      out << (daemonHeader_ ? "[Daemon]\n" : "[Scanner]\n");
      WriteSettings(out, VS::ParamScanner);
      daemonHeader_ = false;
      out << kRule << '\n';
    }
    if (parts & PartUpdater) {
      out << "[Updater]\n";
      WriteSettings(out, VS::ParamUpdater);
    }
  });
}

std::map<std::string, ConfHolder::VariableStore> ConfHolder::ConvertVarNamesToLowCase() const {
  std::map<std::string, VariableStore> lower;
  for (const auto& [key, store] : vars_) lower[LowerAscii(key)] = store;
  return lower;
}

bool ConfHolder::ReadKeyValue(std::istringstream& ls, VariableStore& var,
                              std::set<const void*>& startedLists) {
  std::string equals;
  ls >> equals;
  std::string token;
  switch (var.type) {
    case VS::TypeNone:
      return false;
    case VS::TypeInt: {
      int value;
      if ((ls >> token) && LeadingInt(token, &value)) *static_cast<int*>(var.value) = value;
      break;
    }
    case VS::TypeBool:
      if (ls >> token) {
        if (EqualsNoCase(token, "Yes"))
          *static_cast<bool*>(var.value) = true;
        else if (EqualsNoCase(token, "No"))
          *static_cast<bool*>(var.value) = false;
      }
      break;
    case VS::TypeString:
      if (ls >> token) {
        if (token[0] != '"') {
          *static_cast<std::string*>(var.value) = token;
        } else if (!SharedParser::ParseExtString(ls, &token, token)) {
          return false;  // the value stays, and so does its commented flag
        } else {
          *static_cast<std::string*>(var.value) = token;
        }
      }
      break;
    case VS::TypeWord:
      if (ls >> token) *static_cast<std::string*>(var.value) = token;
      break;
    case VS::TypeStringList:
    case VS::TypeWordList: {
      auto& list = *static_cast<StringList*>(var.value);
      if (startedLists.insert(var.value).second) list.clear();
      ReadListItems(ls, list, var.type == VS::TypeStringList);
      break;
    }
  }
  return true;
}

void ConfHolder::ParserSettings(std::ifstream& in) {
  // A scanner setting that the file does not give is written commented out.
  for (auto& entry : vars_) {
    if (VS::Holds(entry.second.param, VS::ParamScanner))
      VS::Put(entry.second.param, VS::ParamCommented, true);
  }
  const std::map<std::string, VariableStore> lower = ConvertVarNamesToLowCase();
  // The catalogue form of a name is the first key, in key order, on its slot.
  std::map<const void*, VariableStore*> firstOnSlot;
  for (auto& entry : vars_) firstOnSlot.emplace(entry.second.value, &entry.second);

  bool inKnownSection = false;
  bool updater = false;
  std::set<const void*> startedLists;
  // No key is longer than this, "UD_" included: a longer first token is no
  // key, and the line need not be copied into a line stream to learn that.
  std::size_t longestName = 0;
  for (const auto& entry : lower) longestName = std::max(longestName, entry.first.size());

  // Lines of any length: the writer writes a long list on one line (a
  // thousand scan targets), and what it writes must read back.
  std::string line;
  while (std::getline(in, line)) {
    if (IsCommentLine(line)) continue;
    if (Contains(line, "[GUI]") || Contains(line, "[Scanner]") || Contains(line, "[Version]") ||
        Contains(line, "[Updater]")) {
      inKnownSection = true;
      updater = Contains(line, "[Updater]");
      continue;
    }
    if (Contains(line, "[") && Contains(line, "]")) {
      inKnownSection = false;
      continue;
    }
    if (!inKnownSection) continue;

    const std::string::size_type nameStart = line.find_first_not_of(kBlanks);
    if (nameStart == std::string::npos) continue;
    const std::string::size_type nameEnd = line.find_first_of(kBlanks, nameStart);
    const std::size_t nameLength =
        (nameEnd == std::string::npos ? line.size() : nameEnd) - nameStart;
    if (nameLength + (updater ? 3 : 0) > longestName) continue;

    std::istringstream ls(line);
    std::string name;
    if (!(ls >> name)) continue;
    if (updater) name = "UD_" + name;
    auto found = lower.find(LowerAscii(name));
    if (found == lower.end()) continue;
    VariableStore& var = *firstOnSlot.at(found->second.value);
    if (ReadKeyValue(ls, var, startedLists)) VS::Put(var.param, VS::ParamCommented, false);
  }
}

bool ConfHolder::ReadIniFile(const std::string& name) {
  struct stat st;
  // Only a regular file is a settings file: a folder cannot be read, and a
  // FIFO or a device could block the open or never end.
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(name, std::ios::in | std::ios::binary);
  if (!in.is_open()) return false;
  ParserSettings(in);
  SetValueS("OutputMode", "Terminal");
  SetValueB("CheckPackedFiles", true);
  SetValueS("UD_Section", "Scanner");
  SetValueB("LogScanned", true);
  SetValueB("LogPacked", true);
  SetValueB("LogArchived", true);
  SetValueB("LogTime", true);
  SetValueB("LogStatistics", true);
  SetValueB("UD_CronSummary", false);
  SetValueB("RecodeNonprintable", false);
  return true;
}

bool ConfHolder::KeepUnreadableAside(const std::string& name, std::string* message) {
  // Through links: a link the user made to a settings file elsewhere is
  // theirs, and one that leads nowhere names a file still to be written.
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  std::string why;
  if (!S_ISREG(st.st_mode)) {
    why = _("it is not a file");
  } else if (st.st_size == 0) {
    return false;
  } else {
    std::ifstream in(name, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
      why = g_strerror(errno);
    } else {
      // A file of this format holds at least one of its sections; one that
      // holds none is no settings file, whatever it is.
      std::string line;
      while (std::getline(in, line)) {
        if (Contains(line, "[GUI]") || Contains(line, "[Scanner]") || Contains(line, "[Version]") ||
            Contains(line, "[Updater]"))
          return false;
      }
      why = _("it holds no settings");
    }
  }
  const std::string aside = name + ".unreadable";
  // Only the last one is kept: an earlier file of that name goes, but never
  // a folder with something in it.
  struct stat old;
  if (lstat(aside.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode))
      rmdir(aside.c_str());
    else
      unlink(aside.c_str());
  }
  OwnedText text(nullptr);
  if (rename(name.c_str(), aside.c_str()) == 0) {
    // TRANSLATORS: the first %s is the settings file, the second why it cannot be read.
    text.reset(g_strdup_printf(
        _("The settings file %s cannot be read (%s); it was kept as %s, and a new one is made."),
        name.c_str(), why.c_str(), aside.c_str()));
  } else {
    const int error = errno;
    text.reset(g_strdup_printf(
        _("The settings file %s cannot be read (%s), and it cannot be kept aside as %s: %s."),
        name.c_str(), why.c_str(), aside.c_str(), g_strerror(error)));
  }
  if (message) *message = text.get();
  return true;
}

bool ConfHolder::SetAllVariablesFromIniFile(const char* name) {
  const std::string file = name ? std::string(name) : GetMyVantorIniFile();
  struct stat st;
  if (lstat(file.c_str(), &st) != 0 || st.st_size == 0) {
    VtFileStruct::MakeMyDirStruct();
    CopyIniFileFromVantorScanner();
    return true;
  }
  if (!ReadIniFile(file)) {
    std::cout << "Can not read " << file << ". Use default settings!" << std::endl;
    return false;
  }
  UpgradeOutdatedFile(file);
  return true;
}

// A file written by an older version of the program is kept beside the new
// one as name.old.VERSION. The upgraded file keeps every value the user had;
// only the paths that point into the per-user tree are set again, since the
// workspace of this version owns them, and VERSION becomes ours.
void ConfHolder::UpgradeOutdatedFile(const std::string& name) {
  const std::string fileVersion = GetValueS("VERSION");
  if (!(fileVersion < std::string(catalogue::kProgramVersion))) return;
  // The backup is a copy, and the upgraded file then replaces the original
  // in one step: a write that fails leaves the old file where it was.
  std::ostringstream bytes;
  {
    std::ifstream old(name, std::ios::in | std::ios::binary);
    bytes << old.rdbuf();
  }
  AtomicFile::Replace(name + ".old." + fileVersion,
                      [&bytes](std::ofstream& out) { out << bytes.str(); });
  PointIntoWorkspace();
  SetValueS("VERSION", catalogue::kProgramVersion);
  CreateIniFile(name, PartAll);
}
