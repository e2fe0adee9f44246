// The command line: which paths become targets, which are reported as
// missing, where options end, and when the program ends at once.
#include "desktop/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/unit/desktop/TestCatalogue.h"

namespace {

using desktop::CommandLine;
using desktop::ParseCommandLine;
using Strings = std::vector<std::string>;

// Puts the program name at index 0, where a parser expects it, so args holds only what a user
// would type. The array borrows its pointers from args and has no closing null: the count alone
// marks its end.
CommandLine Parse(const Strings& args, const std::string& cwd, GOptionGroup* toolkit = nullptr) {
  std::vector<const char*> argv{"VantorGUI_Unix"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cwd, toolkit);
}

// A working folder with names that a careless parse or a shell would
// take apart.
class CommandLineTest : public ::testing::Test {
 protected:
  // The parser sorts paths by whether they exist, so each name that a test expects among the
  // targets has to be on disk first.
  void SetUp() override {
    for (const char* name :
         {"a", "with blank", "-dash", "--scan", "odd\xff\xfe", "$HOME", "quote'\"", "dir/inner"}) {
      const std::string path = dir_ / name;
      // The folder has to exist before the file in it can be written.
      if (std::string(name) == "dir/inner") g_mkdir_with_parents((dir_ / "dir").c_str(), 0700);
      ASSERT_TRUE(testsupport::WriteFile(path, "x"));
    }
  }
  std::string At(const std::string& name) const { return dir_ / name; }

  testsupport::TempDir dir_{"vt-cmdline"};
};

// One row of the table: arguments as typed and how they must be sorted. The text in `what` only
// labels a failure.
struct Case {
  const char* what;
  Strings args;
  bool scan;
  Strings paths;    // names under the working folder, or absolute ("/...")
  Strings missing;  // the same
};

// Each row runs through the same checks. The folding row shows the rule for duplicates: `./a`,
// `dir/./`, `dir//`, `a` and `.` are five arguments but three targets, compared after folding and
// kept in order of first appearance. A `..` is not folded, because `dir` could be a symbolic link
// and dropping both parts could then name another file. `a/.` is missing although `a` exists,
// since a file has nothing below it, and it is reported in its folded form.
TEST_F(CommandLineTest, PathsBecomeAbsoluteAndMissingOnesAreSetApart) {
  const std::string abs_a = At("a");
  const std::vector<Case> cases = {
      {"nothing", {}, false, {}, {}},
      {"relative", {"a"}, false, {"a"}, {}},
      {"absolute", {abs_a}, false, {abs_a}, {}},
      {"absolute missing", {"/no/such/vt/path"}, false, {}, {"/no/such/vt/path"}},
      {"scan with a missing one in between",
       {"--scan", "a", "nope", "with blank"},
       true,
       {"a", "with blank"},
       {"nope"}},
      {"scan after the paths", {"a", "--scan"}, true, {"a"}, {}},
      {"a name like a short option after --", {"--", "-dash"}, false, {"-dash"}, {}},
      {"a name like our own option after --", {"--", "--scan"}, false, {"--scan"}, {}},
      {"-- given twice: the second is a name", {"--scan", "--", "--", "a"}, true, {"a"}, {"--"}},
      {"odd bytes kept", {"odd\xff\xfe"}, false, {"odd\xff\xfe"}, {}},
      {"shell characters", {"$HOME", "quote'\""}, false, {"$HOME", "quote'\""}, {}},
      {"dots and slashes folded, duplicates once",
       {"./a", "dir/./", "dir//", "a", "."},
       false,
       {"a", "dir", ""},
       {}},
      {"a name under a file is missing", {"a/."}, false, {}, {"a"}},
      {"dot-dot kept as given", {"dir/../a"}, false, {"dir/../a"}, {}},
      {"missing below a folder", {"dir/none"}, false, {}, {"dir/none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandLine line = Parse(c.args, dir_.path());
    EXPECT_FALSE(line.exit) << line.error;
    EXPECT_EQ(line.scan, c.scan);
    Strings paths, missing;
    for (const std::string& p : c.paths) {
      // An empty name stands for the working folder itself, which is what `.` folds to; a leading
      // slash marks a path that is already absolute.
      paths.push_back(p.empty() ? dir_.path() : p[0] == '/' ? p : At(p));
    }
    for (const std::string& p : c.missing) missing.push_back(p[0] == '/' ? p : At(p));
    // Comparing whole vectors checks the order as well as the contents.
    EXPECT_EQ(line.paths, paths);
    EXPECT_EQ(line.missing, missing);
  }
}

// `a` exists in the test's folder, but with no working folder to start from it cannot be resolved,
// so it is reported exactly as typed. The absolute path needs no folder and is still found.
TEST_F(CommandLineTest, WithoutAWorkingFolderRelativePathsAreMissingAsGiven) {
  const CommandLine line = Parse({"a", At("a"), ""}, "");
  EXPECT_EQ(line.paths, Strings{At("a")});
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(line.missing, (Strings{"a", ""}));
}

// GLib's option parsing removes the options it recognises from the array it works on, so the
// caller's array must come through untouched.
TEST_F(CommandLineTest, TheArgumentsAreNotChanged) {
  std::vector<std::string> storage{"VantorGUI_Unix", "--scan", "--", "a"};
  std::vector<const char*> argv;
  for (const std::string& s : storage) argv.push_back(s.c_str());
  const std::vector<const char*> before = argv;
  ParseCommandLine(static_cast<int>(argv.size()), argv.data(), dir_.path());
  // This compares pointers, not text, so a moved or dropped entry shows up; the next check looks
  // at the characters behind one of them.
  EXPECT_EQ(argv, before);
  EXPECT_EQ(std::string(argv[1]), "--scan");
}

// One command line that must end the program at once. The lists hold pieces of text to find in
// each stream, and an empty list means that the stream must be empty too.
struct ExitCase {
  const char* what;
  Strings args;
  int status;
  std::vector<const char*> output_has;
  std::vector<const char*> error_has;
};

TEST_F(CommandLineTest, HelpVersionAndBadOptionsEndAtOnce) {
  // The table keeps a pointer into this string, so it has to outlive `cases`.
  const std::string version = std::string("VantorGUI_Unix ") + VT_VERSION + "\n";
  const std::vector<ExitCase> cases = {
      {"--help", {"--help"}, 0, {"Usage:", "--scan", "PATH", "--version"}, {}},
      {"-h among paths", {"a", "-h"}, 0, {"--scan"}, {}},
      {"--help-all", {"--help-all"}, 0, {"--scan", "--add-file-manager-actions"}, {}},
      {"--version", {"--version"}, 0, {version.c_str()}, {}},
      {"unknown option", {"--bogus", "a"}, 1, {}, {"--bogus", "VantorGUI_Unix --help"}},
      {"a dash name without --", {"-dash"}, 1, {}, {"Unknown option"}},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandLine line = Parse(c.args, dir_.path());
    EXPECT_TRUE(line.exit);
    EXPECT_EQ(line.exit_status, c.status);
    for (const char* text : c.output_has)
      EXPECT_NE(line.output.find(text), std::string::npos) << line.output;
    for (const char* text : c.error_has)
      EXPECT_NE(line.error.find(text), std::string::npos) << line.error;
    EXPECT_EQ(line.output.empty(), c.output_has.empty());
    EXPECT_EQ(line.error.empty(), c.error_has.empty());
    // Holds even for rows that name an existing file, such as `a -h`: a run that ends at once must
    // leave no targets behind.
    EXPECT_TRUE(line.paths.empty());
  }
  // The table only looks for a piece of text; this makes sure that nothing else is printed around
  // the version.
  EXPECT_EQ(Parse({"--version"}, dir_.path()).output, version);
}

TEST_F(CommandLineTest, TheOptionForFileManagerEntriesIsRecognised) {
  EXPECT_TRUE(Parse({"--add-file-manager-actions"}, dir_.path()).add_file_manager_actions);
  EXPECT_FALSE(Parse({"a"}, dir_.path()).add_file_manager_actions);
}

// Stands in for GTK's group: an option with a value that must not be taken
// for a path, and one flag.
char* display_value = nullptr;
gboolean sync_flag = FALSE;
// Builds a new group for each parse and resets both variables, because a parse that does not meet
// an option leaves its variable as it was. Without the reset, a value from one parse would still
// be there after the next.
GOptionGroup* ToolkitGroup() {
  static const GOptionEntry entries[] = {
      {"display", 0, 0, G_OPTION_ARG_STRING, &display_value, "X display to use", "DISPLAY"},
      {"sync", 0, 0, G_OPTION_ARG_NONE, &sync_flag, "Make X calls synchronous", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  // GLib allocates the string for an option with a text value, so the old one is freed here; on
  // the first call it is null, which g_free accepts.
  g_free(display_value);
  display_value = nullptr;
  sync_flag = FALSE;
  GOptionGroup* group =
      g_option_group_new("gtk", "GTK+ Options", "Show GTK+ Options", nullptr, nullptr);
  g_option_group_add_entries(group, entries);
  return group;
}

TEST_F(CommandLineTest, TheToolkitsOptionsAreTakenAndTheirValuesAreNoPaths) {
  // `--display` takes `:5` with it, so `:5` must end up in display_value and not in `missing`,
  // while `a` between the options is still a path.
  CommandLine line =
      Parse({"--display", ":5", "a", "--sync", "--scan"}, dir_.path(), ToolkitGroup());
  EXPECT_FALSE(line.exit) << line.error;
  EXPECT_STREQ(display_value, ":5");
  EXPECT_TRUE(sync_flag);
  EXPECT_TRUE(line.scan);
  EXPECT_EQ(line.paths, Strings{At("a")});
  EXPECT_TRUE(line.missing.empty());

  // After `--` the same word is only a name. No such file exists, so it is reported missing and
  // display_value keeps the null from the reset.
  line = Parse({"--", "--display", "a"}, dir_.path(), ToolkitGroup());
  EXPECT_EQ(display_value, nullptr);
  EXPECT_EQ(line.missing, Strings{At("--display")});

  // The group's options are listed by `--help-all` but stay out of the plain `--help`.
  line = Parse({"--help-all"}, dir_.path(), ToolkitGroup());
  EXPECT_NE(line.output.find("--display=DISPLAY"), std::string::npos) << line.output;
  line = Parse({"--help"}, dir_.path(), ToolkitGroup());
  EXPECT_EQ(line.output.find("--display"), std::string::npos) << line.output;
  g_free(display_value);
  display_value = nullptr;
}

// Follows a command line through a hand-over: parse, turn the result back into arguments, parse
// those in another folder and compare.
TEST_F(CommandLineTest, HandingOverKeepsTheMeaningWhereverTheReceiverRuns) {
  const CommandLine line = Parse({"--scan", "a", "-", "nope", "odd\xff\xfe"}, dir_.path());
  const Strings args = desktop::HandOverArguments(line);
  // Found paths come first and missing ones after them, so `-` and `nope` move behind the odd
  // name. The `--` before them keeps names that begin with a dash from being read as options.
  EXPECT_EQ(args, (Strings{"VantorGUI_Unix", "--scan", "--", At("a"), At("odd\xff\xfe"), At("-"),
                           At("nope")}));
  std::vector<const char*> argv;
  for (const std::string& s : args) argv.push_back(s.c_str());
  // The folder differs on purpose: the paths are absolute by now, so it must have no influence.
  const CommandLine received =
      ParseCommandLine(static_cast<int>(argv.size()), argv.data(), "/somewhere/else");
  EXPECT_EQ(received.scan, line.scan);
  EXPECT_EQ(received.paths, line.paths);
  EXPECT_EQ(received.missing, line.missing);

  // Without --scan none is sent, and a path that was never made absolute
  // would mean another file to the receiver: it stays behind.
  const CommandLine plain = Parse({"a", "rel"}, "");
  EXPECT_EQ(desktop::HandOverArguments(plain), (Strings{"VantorGUI_Unix", "--"}));
}

TEST_F(CommandLineTest, MissingPathsAreReportedOneLineEachInUtf8) {
  // The byte 0xff cannot occur in UTF-8. The path keeps it, but the message must show the
  // replacement character U+FFFD instead, which is the bytes ef bf bd in the expected text below.
  const CommandLine line = Parse({"nope", "odd\xff-gone", "a"}, dir_.path());
  const std::string message = desktop::MissingPathsMessage(line);
  EXPECT_TRUE(g_utf8_validate(message.c_str(), -1, nullptr));
  EXPECT_EQ(message.find(At("a")), std::string::npos);
  EXPECT_EQ(
      testsupport::SplitLines(message),
      (Strings{"VantorGUI_Unix: " + At("nope") + ": no such file or folder",
               "VantorGUI_Unix: " + At("odd\xef\xbf\xbd-gone") + ": no such file or folder"}));
  // With nothing missing the message is empty, so a caller can print it without checking first.
  EXPECT_EQ(desktop::MissingPathsMessage(Parse({"a"}, dir_.path())), "");
}

TEST_F(CommandLineTest, HelpAndMessagesAreTranslated) {
  // Translations are looked up by the exact source text, so a change to either wording in the
  // program needs the same change in the msgid here.
  desktoptest::TestCatalogue german(
      "msgid \"Start scanning the given paths at once\"\n"
      "msgstr \"Die angegebenen Pfade sofort prüfen\"\n\n"
      "msgid \"%s: no such file or folder\"\n"
      "msgstr \"%s: keine solche Datei und kein solcher Ordner\"\n");
  EXPECT_NE(Parse({"--help"}, dir_.path()).output.find("Die angegebenen Pfade sofort prüfen"),
            std::string::npos);
  EXPECT_EQ(desktop::MissingPathText("/x"), "/x: keine solche Datei und kein solcher Ordner");
}

}  // namespace
