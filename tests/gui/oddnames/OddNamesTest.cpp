// File names that are awkward for a text-based road: blanks, quotes, markup
// characters, shell syntax, leading dashes, bytes that are not UTF-8 and
// paths near the system's limit. Each must reach the scanner, come back in
// its report, sit in the results model and be deleted or cured under its
// own bytes, while every widget shows it in a readable UTF-8 form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/ConfHolder.h"
#include "results/DeleteQuestion.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "targets/FileList.h"
#include "targets/RealPath.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace scantest {
namespace {

// One awkward name. `utf8Shown` and `latin1Shown` are what the user reads
// when file names are taken as UTF-8 (the default) or as ISO-8859-1
// (G_FILENAME_ENCODING); null means the name itself.
struct OddName {
  const char* what;
  std::string name;
  // A clean file whose name is what a careless conversion or trim would
  // make of `name`; it must survive every action on `name`.
  std::string lookalike;
  const char* utf8Shown;
  const char* latin1Shown;
  // Listed relative to the working directory, as default targets are.
  bool relative;
};

// The deepest name: nested folders that bring the whole path to 4,000
// bytes, one component with the markup and quote characters as well.
std::string LongRelativeName(const std::string& root, std::size_t total) {
  std::string rel;
  int level = 0;
  // Each folder 200 bytes with its slash; the file takes what is left.
  while (root.size() + 1 + rel.size() + 200 + 64 < total) {
    char head[32];
    std::snprintf(head, sizeof head, "level %02d ", level++);
    std::string folder = head;
    folder += level == 3 ? "& <\"quoted\"> 'x' " : "";
    folder.resize(199, 'n');
    rel += folder + "/";
  }
  std::string file = "deep file ";
  file.resize(total - root.size() - 1 - rel.size() - 4, 'f');
  return rel + file + ".com";
}

std::vector<OddName> OddNames(const std::string& root) {
  return {
      {"blanks", " two  blanks.com", "two  blanks.com", nullptr, nullptr, false},
      // The report puts a blank between a name and its verdict, so the
      // name's own trailing blank and the separator run together.
      {"trailing blanks", "trailing blanks  ", "trailing blanks", nullptr, nullptr, false},
      {"quotes", "it's \"quoted\".com", "its quoted.com", nullptr, nullptr, false},
      {"markup", "fish & <chips> &amp;.com", "fish &amp; &lt;chips&gt; &amp;amp;.com", nullptr,
       nullptr, false},
      {"shell", "$(touch INJECTED) `touch INJECTED`.com", " .com", nullptr, nullptr, false},
      {"leading dash", "-rf.com", "rf.com", nullptr, nullptr, true},
      {"dashes", "--help -x - y.com", "--help -x.com", nullptr, nullptr, false},
      {"not UTF-8", "\xff\xfe bytes.com", "\xef\xbf\xbd\xef\xbf\xbd bytes.com",
       "\xef\xbf\xbd\xef\xbf\xbd bytes.com", "\xc3\xbf\xc3\xbe bytes.com", false},
      {"Latin-1", "caf\xe9.com", "caf\xc3\xa9.com", "caf\xef\xbf\xbd.com", "caf\xc3\xa9.com",
       false},
      {"4,000 bytes", LongRelativeName(root, 4000), "deep file.com", nullptr, nullptr, false},
  };
}

// Takes file names in the given encoding for the life of the object.
// GLib reads G_FILENAME_ENCODING again only when the locale's charset
// changes, so the locale is switched away and back.
class FileNameEncoding {
 public:
  explicit FileNameEncoding(const char* charset) { Use(charset); }
  ~FileNameEncoding() { Use(nullptr); }
  FileNameEncoding(const FileNameEncoding&) = delete;
  FileNameEncoding& operator=(const FileNameEncoding&) = delete;

 private:
  static void Use(const char* charset) {
    if (charset)
      setenv("G_FILENAME_ENCODING", charset, 1);
    else
      unsetenv("G_FILENAME_ENCODING");
    const gchar** charsets = nullptr;
    std::setlocale(LC_ALL, "C");
    g_get_filename_charsets(&charsets);
    std::setlocale(LC_ALL, "C.UTF-8");
    g_get_filename_charsets(&charsets);
  }
};

bool Valid(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::vector<std::string> Shown(GtkTreeView* view) {
  // The real redraw too, with every row open.
  gtk_tree_view_expand_all(view);
  guitest::Drain();
  return guitest::ShownTexts(view);
}

std::string Signed(const std::string& what) {
  return "head " + what + " " + Pattern("Vt.Gui.Plain") + " tail\n";
}

class OddNamesTest : public ScanWindowTest {
 protected:
  void SetUp() override {
    ScanWindowTest::SetUp();
    if (HasFatalFailure()) return;
    names_ = OddNames(tree_.path());
    for (const OddName& odd : names_) {
      const std::string path = tree_ / odd.name;
      for (std::size_t slash = path.find('/', tree_.path().size() + 1); slash != std::string::npos;
           slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
      ASSERT_TRUE(WriteFile(path, Signed(odd.what))) << odd.what;
      ASSERT_EQ(ReadFile(path), Signed(odd.what)) << odd.what;
      ASSERT_TRUE(WriteFile(Lookalike(odd), "clean " + std::string(odd.what) + "\n")) << odd.what;
    }
  }

  // The target as the list gives it: relative names against the working
  // directory, which is the tree.
  std::string Target(const OddName& odd) const {
    return odd.relative ? odd.name : tree_ / odd.name;
  }
  std::string Lookalike(const OddName& odd) const {
    const std::string path = tree_ / odd.name;
    return path.substr(0, path.rfind('/') + 1) + odd.lookalike;
  }
  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    for (const OddName& odd : names_) out.push_back(Target(odd));
    return out;
  }

  void ExpectLookalikesUntouched() {
    for (const OddName& odd : names_)
      EXPECT_EQ(ReadFile(Lookalike(odd)), "clean " + std::string(odd.what) + "\n") << odd.what;
    EXPECT_FALSE(Exists(tree_ / "INJECTED"));
  }

  std::vector<OddName> names_;
};

struct Encoding {
  const char* label;
  const char* charset;  // G_FILENAME_ENCODING, null: UTF-8
};
// Keeps the test names the same from build to build.
void PrintTo(const Encoding& encoding, std::ostream* out) {
  *out << encoding.label;
}

class OddNamesShownTest : public OddNamesTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(OddNamesShownTest, EveryNameTravelsAsItsBytesAndIsShownReadably) {
  FileNameEncoding encoding(GetParam().charset);
  const bool latin1 = GetParam().charset != nullptr;
  auto shown = [latin1](const OddName& odd, const std::string& raw) {
    const char* form = latin1 ? odd.latin1Shown : odd.utf8Shown;
    if (!form) return raw;
    // The conversion touches the name only, never the folders before it.
    return raw.substr(0, raw.size() - odd.name.size()) + form;
  };

  SetTargets(Targets());
  const std::vector<std::string> inList = Shown(GetFileView());
  ASSERT_EQ(inList.size(), names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    EXPECT_EQ(inList[i], shown(names_[i], Target(names_[i]))) << names_[i].what;
    EXPECT_TRUE(Valid(inList[i])) << names_[i].what;
  }

  // One line at a time, so that the status bar shows each object (it shows
  // at most one text every 50 ms).
  ScannerDelay(250);
  std::string echo;
  {
    CaptureFd out(1);
    ASSERT_TRUE(ScanToEnd(60));
    echo = out.Text();
  }

  std::string list;
  for (const std::string& target : Targets()) list += target + "\n";
  EXPECT_EQ(LastRun().list, list);

  const std::vector<Row> rows = ResultRows();
  ASSERT_EQ(rows.size(), names_.size()) << Outline(rows);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string target = Target(names_[i]);
    EXPECT_NE(echo.find(target + "  : infected with Vt.Gui.Plain\n"), std::string::npos)
        << names_[i].what << "\n"
        << echo;
    EXPECT_EQ(rows[i].name, target) << names_[i].what;
    EXPECT_EQ(rows[i].status, "infected with Vt.Gui.Plain") << names_[i].what;
    EXPECT_TRUE(rows[i].children.empty()) << names_[i].what;
  }

  const std::vector<std::string> inTree = Shown(GetResultTreeView());
  ASSERT_EQ(inTree.size(), names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i)
    EXPECT_EQ(inTree[i], shown(names_[i], Target(names_[i]))) << names_[i].what;

  for (const std::string& text : StatusTexts()) EXPECT_TRUE(Valid(text)) << text;
  // The status bar shows the text before the finding, its blank included.
  std::string pushed;
  for (const std::string& text : StatusTexts()) pushed += "[" + text + "]\n";
  for (const OddName& odd : names_) {
    const std::string expected = "[\t" + shown(odd, Target(odd)) + " ]\n";
    EXPECT_NE(pushed.find(expected), std::string::npos) << odd.what << "\n" << pushed;
  }
  ExpectLookalikesUntouched();
}

INSTANTIATE_TEST_SUITE_P(Encodings, OddNamesShownTest,
                         ::testing::Values(Encoding{"Utf8", nullptr},
                                           Encoding{"Latin1", "ISO-8859-1"}),
                         [](const ::testing::TestParamInfo<Encoding>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(OddNamesTest, DeleteRemovesEachFileByItsOwnBytes) {
  SetTargets(Targets());
  {
    CaptureFd quiet(1);
    ASSERT_TRUE(ScanToEnd(60));
  }
  ASSERT_EQ(ResultRows().size(), names_.size()) << Outline(ResultRows());
  gtk_button_clicked(GTK_BUTTON(SelectAllButton));
  // Delete asks first; the answer here is the permanent one.
  guitest::AnswerNextDialog(
      [](GtkDialog* question) { gtk_dialog_response(question, kAnswerDeletePermanently); });
  gtk_button_clicked(GTK_BUTTON(Widget("ResultViewDeleteButton")));
  EXPECT_EQ(Outline(ResultRows()), "");
  EXPECT_TRUE(ResultList.empty());
  EXPECT_EQ(SelectionNumber, 0u);
  for (const OddName& odd : names_) EXPECT_FALSE(Exists(tree_ / odd.name)) << odd.what;
  ExpectLookalikesUntouched();
}

TEST_F(OddNamesTest, AnOutcomeAfterTheFileIsGoneReachesItsRow) {
  // The scanner deletes what it finds: by the time its lines are read, the
  // files they name no longer exist.
  ASSERT_TRUE(getMainConf().SetValueS("InfectedFiles", "Delete"));
  // A name that ends in white space is then told from the blank before its
  // verdict by nothing but the report itself; with a namesake without
  // that white space beside it, the namesake's name is all that is known.
  for (const OddName& odd : names_) {
    if (odd.name.back() == ' ') {
      ASSERT_EQ(unlink(Lookalike(odd).c_str()), 0);
    }
  }
  SetTargets(Targets());
  {
    CaptureFd quiet(1);
    ASSERT_TRUE(ScanToEnd(60));
  }
  const std::vector<Row> rows = ResultRows();
  ASSERT_EQ(rows.size(), names_.size()) << Outline(rows);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const OddName& odd = names_[i];
    EXPECT_FALSE(Exists(tree_ / odd.name)) << odd.what;
    EXPECT_EQ(rows[i].name, Target(odd)) << odd.what;
    EXPECT_EQ(rows[i].status, "deleted!") << odd.what;
    if (odd.name.back() != ' ') {
      EXPECT_EQ(ReadFile(Lookalike(odd)), "clean " + std::string(odd.what) + "\n") << odd.what;
    }
  }
}

TEST_F(OddNamesTest, CureListsEachFileAndChangesItsRow) {
  // Members with awkward names of their own, inside awkward archives.
  const struct {
    const char* format;  // as the tree builder and the report spell it
    const char* verdict;
    std::string archive;
    std::string member;
  } archives[] = {
      {"zip", "archive ZIP", "odd & <zip> 'it''s'.zip", "$(m) & <m> 'q' \"m\".exe"},
      {"cpio", "archive CPIO", "odd \xff.cpio", "m \xff\xfe.exe"},
  };
  std::string description = "file @m \"m \" sig:Vt.Gui.Other\n";
  for (const auto& a : archives) {
    auto quoted = [](const std::string& text) {
      std::string out = "\"";
      for (unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
      }
      return out + "\"";
    };
    description += std::string("archive ") + a.format + " " + quoted(a.archive) + " " +
                   quoted("@m=" + a.member) + "\n";
  }
  ASSERT_NO_FATAL_FAILURE(Tree(description));
  // The scanner walks the tree and joins the names itself.
  SetTargets({tree_.path()});
  {
    CaptureFd quiet(1);
    ASSERT_TRUE(ScanToEnd(60));
  }
  const std::size_t objects = names_.size() + std::size(archives);
  std::vector<Row> rows = ResultRows();
  ASSERT_EQ(rows.size(), objects) << Outline(rows);
  std::string list;
  for (const Row& row : rows) list += RealPath(row.name) + "\n";
  for (const OddName& odd : names_) {
    bool found = false;
    for (const Row& row : rows) found = found || row.name == tree_ / odd.name;
    EXPECT_TRUE(found) << odd.what << "\n" << Outline(rows);
  }
  for (const auto& a : archives) {
    bool found = false;
    for (const Row& row : rows) {
      if (row.name != tree_ / a.archive) continue;
      found = true;
      EXPECT_EQ(row.status, a.verdict);
      ASSERT_EQ(row.children.size(), 1u) << Outline(rows);
      EXPECT_EQ(row.children[0].name, a.member);
      EXPECT_EQ(row.children[0].status, "infected with Vt.Gui.Other");
    }
    EXPECT_TRUE(found) << a.archive << "\n" << Outline(rows);
  }
  const std::vector<std::string> inTree = Shown(GetResultTreeView());
  ASSERT_EQ(inTree.size(), objects + std::size(archives));
  for (const std::string& text : inTree) EXPECT_TRUE(Valid(text)) << text;

  gtk_button_clicked(GTK_BUTTON(SelectAllButton));
  {
    CaptureFd quiet(1);
    gtk_button_clicked(GTK_BUTTON(CureButton));
    ASSERT_TRUE(WaitForReset(60));
  }
  guitest::Drain();
  EXPECT_EQ(LastRun().argv.at(1), "-cu");
  EXPECT_EQ(LastRun().list, list);
  rows = ResultRows();
  ASSERT_EQ(rows.size(), objects) << Outline(rows);
  for (const Row& row : rows) {
    std::string status = "cured!";
    for (const auto& a : archives)
      if (row.name == tree_ / a.archive) status = std::string(a.verdict) + " : incurable";
    EXPECT_EQ(row.status, status) << row.name;
  }
  for (const OddName& odd : names_) {
    EXPECT_EQ(ReadFile(tree_ / odd.name), "head " + std::string(odd.what) + "  tail\n") << odd.what;
  }
  ExpectLookalikesUntouched();
}

}  // namespace
}  // namespace scantest
