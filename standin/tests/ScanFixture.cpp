/*
 * Carries a scanner test from a tree description to a list of report lines that can be compared.
 * Tree builds the files, Scan writes the target list and the configuration and runs the scanner,
 * and Objects checks the frame of the report and returns the lines between head and summary. The
 * list, the configuration and the bases lie beside the tree in the temporary folder, so a scan of
 * the root does not meet them. The mark {R} is replaced by the real root on the way in and put
 * back on the way out, which keeps expected lines free of temporary paths.
 */
#include "tests/ScanFixture.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/Phrases.h"
#include "mktree/TreeBuilder.h"

namespace standin::test {
namespace {

const char* const kSummaryPrefixes[] = {
    "Objects scanned: ",       "Detections: ", "Cured: ", "Deleted: ", "Errors: ", "Scan time: ",
    "Scan stopped on request",
};

bool IsSummary(const std::string& line) {
  for (const char* prefix : kSummaryPrefixes) {
    if (line.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// The order of kAllPhrases decides, not the place in the line: a phrase near the line's end wins
// over an earlier one that comes later in the array.
std::string FirstPhrase(const std::string& line) {
  for (const char* phrase : kAllPhrases) {
    if (line.find(phrase) != std::string::npos) return phrase;
  }
  return std::string();
}

std::string ScanTest::Subst(const std::string& text) const {
  return ReplaceAll(text, "{R}", Root());
}

void ScanTest::Tree(const std::string& description) {
  std::string error;
  // A failed assertion leaves just this function; the calling test runs on with whatever tree was
  // built.
  ASSERT_TRUE(BuildTree(description, Root(), DemoSignatures(), &error)) << error;
}

std::string ScanTest::Config(const Keys& keys) {
  // The bases go beside the tree, so that a scan run as another user
  // (the mode tests) reads them wherever the sources are.
  if (!Exists(tmp_ / "bases")) {
    mkdir((tmp_ / "bases").c_str(), 0755);
    for (const char* base : {"standin-main.vdb", "daily.vdb"}) {
      WriteFile(tmp_ / "bases" + "/" + base, ReadFile(DemoData("bases/") + base));
      // The mode given at creation is narrowed by the umask, so read permission for other users is
      // set explicitly.
      chmod((tmp_ / "bases" + "/" + base).c_str(), 0644);
    }
  }
  Keys all = {
      {"VirusBase", "\"" + (tmp_ / "bases") + "/*.vdb\""},
      {"ExcludePaths", "\"/proc\", \"/sys\", \"/dev\""},
  };
  // A key that is already there gets the new value in place, so each key is written once and the
  // last value given wins.
  for (const auto& [key, value] : keys) {
    bool replaced = false;
    for (auto& entry : all) {
      if (entry.first == key) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) all.emplace_back(key, value);
  }
  std::string text = "[Scanner]\n";
  for (const auto& [key, value] : all) text += key + " = " + Subst(value) + "\n";
  const std::string name = tmp_ / "scan.ini";
  WriteFile(name, text);
  return name;
}

RunResult ScanTest::Scan(const std::vector<std::string>& targets, const Keys& keys,
                         const std::string& mode, const ChildOptions& options) {
  std::string list;
  // The list has one target per line, so a target must not contain a newline.
  for (const std::string& t : targets) list += Subst(t) + "\n";
  const std::string listFile = tmp_ / "scan.list";
  WriteFile(listFile, list);
  const std::string config = Config(keys);
  ChildOptions run = options;
  if (run.env.count("VT_STANDIN_LOG_DIR") == 0) run.env["VT_STANDIN_LOG_DIR"] = "";
  return RunToEnd({BinPath("vantor"), mode, "-@+" + listFile, "-ini=" + config}, run);
}

std::vector<std::string> ScanTest::Objects(const RunResult& result) {
  std::vector<std::string> objects;
  EXPECT_GE(result.lines.size(), 3u) << result.out << result.err;
  // The checks below index the first three lines, so a shorter report ends here with an empty
  // result.
  if (result.lines.size() < 3) return objects;
  EXPECT_EQ(result.lines[0].rfind("Engine version: ", 0), 0u) << result.lines[0];
  EXPECT_EQ(result.lines[1].rfind("Shell version: ", 0), 0u) << result.lines[1];
  EXPECT_EQ(result.lines[2].rfind("Total virus records: ", 0), 0u) << result.lines[2];
  bool summary = false;
  for (std::size_t i = 3; i < result.lines.size(); ++i) {
    const std::string& line = result.lines[i];
    // The switch is not turned back: after the first summary line, an object line counts as an
    // error.
    if (IsSummary(line)) summary = true;
    if (summary) {
      EXPECT_TRUE(IsSummary(line)) << "an object line after the summary: " << line;
      EXPECT_EQ(FirstPhrase(line), "") << "a summary line with a phrase: " << line;
      continue;
    }
    const std::string object = ReplaceAll(line, Root(), "{R}");
    EXPECT_NE(FirstPhrase(object), "") << "an object line without a verdict: " << object;
    objects.push_back(object);
  }
  EXPECT_TRUE(summary) << result.out;
  return objects;
}

}  // namespace standin::test
