// The per-user file-manager entries: our Thunar action merged into the
// user's actions without touching the others, and the Nautilus script.
#include "desktop/UserActions.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/unit/desktop/Child.h"

namespace {

using desktop::Outcome;
using Strings = std::vector<std::string>;

// Names a careless command line would split or expand.
const Strings kNastyNames = {"with blank",       "quote'single",  "quote\"double",
                             "$HOME and `id`",   "-leading-dash", "semi;colon & amp",
                             "odd\xff\xfe bytes"};

// Thunar's own examples, as shipped: a DTD and an action of its own.
const char kSystemActions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE actions [\n"
    "  <!ELEMENT actions (action)+>\n"
    "  <!ELEMENT action (icon|patterns|name|unique-id|command|description)*>\n"
    "  <!ELEMENT name (#PCDATA)>\n"
    "  <!ATTLIST name xml:lang CDATA #IMPLIED>\n"
    "]>\n"
    "<actions>\n"
    "\n"
    "  <action>\n"
    "    <icon>utilities-terminal</icon>\n"
    "    <patterns>*</patterns>\n"
    "    <name>Open Terminal Here</name>\n"
    "    <name xml:lang=\"de\">Terminal hier öffnen</name>\n"
    "    <command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "    <startup-notify/>\n"
    "    <directories/>\n"
    "  </action>\n"
    "\n"
    "</actions>";

// What Thunar writes for a user with two actions of their own.
const char kUserActions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<actions>\n"
    "<action>\n"
    "\t<icon>gimp</icon>\n"
    "\t<name>Edit &amp; crop</name>\n"
    "\t<submenu></submenu>\n"
    "\t<unique-id>1585478390530658-1</unique-id>\n"
    "\t<command>gimp %F</command>\n"
    "\t<description></description>\n"
    "\t<range></range>\n"
    "\t<patterns>*.png;*.jpg</patterns>\n"
    "\t<image-files/>\n"
    "</action>\n"
    "<action>\n"
    "\t<icon></icon>\n"
    "\t<name>Count lines</name>\n"
    "\t<unique-id>1585478390530658-2</unique-id>\n"
    "\t<command>wc -l %f</command>\n"
    "\t<patterns>*</patterns>\n"
    "\t<text-files/>\n"
    "</action>\n"
    "</actions>\n";

// The text of every <tag> in `xml`, in order (a crude reader for checks).
Strings Elements(const std::string& xml, const std::string& tag) {
  // Only the bare tag is matched, so a name element with an xml:lang attribute is passed over. The
  // text comes back as it stands in the file, with entities such as &amp; not undone.
  Strings found;
  const std::string open = "<" + tag + ">";
  const std::string close = "</" + tag + ">";
  for (std::string::size_type at = xml.find(open); at != std::string::npos;
       at = xml.find(open, at + 1)) {
    const std::string::size_type start = at + open.size();
    found.push_back(xml.substr(start, xml.find(close, start) - start));
  }
  return found;
}

// `xml` without our action: what it was before the merge.
std::string WithoutOurs(const std::string& xml) {
  // The id lies inside our action, so the search goes back from it to the nearest start tag and
  // forward to the nearest end tag. This relies on the merge writing its start tag after two
  // blanks and a line break after its end tag; with another layout the comparison with the old
  // text fails.
  const std::string::size_type id = xml.find(desktop::kThunarActionId);
  if (id == std::string::npos) return xml;
  const std::string::size_type begin = xml.rfind("  <action>", id);
  const std::string::size_type end =
      xml.find("</action>\n", id) + std::string("</action>\n").size();
  return xml.substr(0, begin) + xml.substr(end);
}

// Runs a program to its end; its exit status, or -1.
int RunProgram(const Strings& args, const Strings& env = {}, const std::string& cwd = "") {
  desktoptest::Child child(args, env, cwd);
  return child.Wait();
}

bool WellFormed(const std::string& path) {
  // xmllint checks only the syntax here: without --valid it does not hold the file against its
  // DTD, and the DTD in kSystemActions does not declare startup-notify or directories. --nonet
  // keeps it from fetching anything over the network.
  return RunProgram({"xmllint", "--noout", "--nonet", path}) == 0;
}

class ThunarActionTest : public ::testing::Test {
 protected:
  std::string Uca() const { return dir_ / "config/Thunar/uca.xml"; }
  Outcome Merge(const Strings& defaults = {}) {
    // Cleared so that a message from an earlier call in the same test cannot satisfy a later
    // check.
    error_.clear();
    return desktop::MergeThunarAction(Uca(), defaults, &error_);
  }
  // May be called again in a loop: an existing folder is no error, and the text replaces the old
  // one. A failed ASSERT leaves only this helper, not the test that called it.
  void Existing(const std::string& text) {
    g_mkdir_with_parents((dir_ / "config/Thunar").c_str(), 0700);
    ASSERT_TRUE(testsupport::WriteFile(Uca(), text));
  }

  testsupport::TempDir dir_{"vt-thunar"};
  std::string error_;
};

TEST_F(ThunarActionTest, OthersActionsStayByteForByteAndOursIsAddedOnce) {
  // The second and third case defeat a plain text search for the end tag: XML allows a blank
  // before its closing bracket, and the last match in the third file lies inside a comment. The
  // new action has to go before the real end tag of the root.
  const struct {
    const char* what;
    std::string before;
  } cases[] = {
      {"the user's own actions", kUserActions},
      {"an end tag with a blank", "<actions>\n<action><name>x</name></action>\n</actions >\n"},
      {"a comment after the root", "<actions>\n</actions>\n<!-- </actions> -->\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Existing(c.before);
    ASSERT_EQ(Merge(), Outcome::kAdded) << error_;
    const std::string after = testsupport::ReadFile(Uca());
    // Cutting our block out must give back the old file exactly, so the merge may not re-indent,
    // re-encode or reorder what it found.
    EXPECT_EQ(WithoutOurs(after), c.before);
    EXPECT_TRUE(WellFormed(Uca()));
    EXPECT_EQ(Elements(after, "unique-id").back(), desktop::kThunarActionId);
    // Again: nothing to do, nothing written.
    EXPECT_EQ(Merge(), Outcome::kAlreadyThere);
    EXPECT_EQ(testsupport::ReadFile(Uca()), after);
  }
}

TEST_F(ThunarActionTest, WithoutAFileOfTheUsersTheSystemExamplesAreKept) {
  const std::string system = dir_ / "xdg/Thunar/uca.xml";
  g_mkdir_with_parents((dir_ / "xdg/Thunar").c_str(), 0700);
  ASSERT_TRUE(testsupport::WriteFile(system, kSystemActions));
  // The first default does not exist, so the merge has to pass over it and take the next.
  ASSERT_EQ(Merge({dir_ / "none/Thunar/uca.xml", system}), Outcome::kAdded) << error_;
  const std::string after = testsupport::ReadFile(Uca());
  EXPECT_EQ(WithoutOurs(after), kSystemActions);
  EXPECT_TRUE(WellFormed(Uca()));
  EXPECT_EQ(testsupport::ReadFile(system), kSystemActions);
  // The user's file holds it now; the folder is the user's alone.
  struct stat st;
  ASSERT_EQ(stat((dir_ / "config/Thunar").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ThunarActionTest, FromNothingTheFileHoldsOurActionAlone) {
  // Four starts with no action to keep: an empty file, one of blanks only, a root closed in its
  // own start tag, which has no end tag to insert before, and no file at all.
  for (const char* before : std::vector<const char*>{"", "  \n", "<actions/>", nullptr}) {
    SCOPED_TRACE(before ? before : "no file");
    // Removes the result of the round before; otherwise the nullptr case would find that file and
    // get kAlreadyThere.
    testsupport::RemoveTree(dir_ / "config");
    if (before) Existing(before);
    ASSERT_EQ(Merge(), Outcome::kAdded) << error_;
    const std::string after = testsupport::ReadFile(Uca());
    EXPECT_TRUE(WellFormed(Uca())) << after;
    EXPECT_EQ(Elements(after, "unique-id"), Strings{desktop::kThunarActionId});
    EXPECT_EQ(Elements(after, "name"), Strings{"Scan for viruses"});
    // Elements does not undo entities, so this holds only while kScanCommand has no character that
    // the merge writes as one.
    EXPECT_EQ(Elements(after, "command"), Strings{desktop::kScanCommand});
  }
}

TEST_F(ThunarActionTest, AFileThatIsNotAnActionsListIsLeftAlone) {
  const struct {
    const char* what;
    const char* text;
    const char* error_has;
  } cases[] = {
      {"cut short", "<actions>\n<action><name>x</name>\n", "not well-formed"},
      {"another root", "<settings><action/></settings>", "not a list of Thunar actions"},
      {"not XML", "just words & more", "not well-formed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Existing(c.text);
    EXPECT_EQ(Merge(), Outcome::kFailed);
    EXPECT_NE(error_.find(c.error_has), std::string::npos) << error_;
    EXPECT_EQ(testsupport::ReadFile(Uca()), c.text);
  }
  // A folder in the file's place cannot be read.
  testsupport::RemoveTree(Uca());
  // The parent folder is still there from the last Existing, so only the last part has to be made.
  ASSERT_EQ(mkdir(Uca().c_str(), 0700), 0);
  EXPECT_EQ(Merge(), Outcome::kFailed);
  EXPECT_FALSE(error_.empty());
}

TEST_F(ThunarActionTest, ALinkedFileStaysALink) {
  const std::string real = dir_ / "dotfiles/uca.xml";
  g_mkdir_with_parents((dir_ / "dotfiles").c_str(), 0700);
  g_mkdir_with_parents((dir_ / "config/Thunar").c_str(), 0700);
  ASSERT_TRUE(testsupport::WriteFile(real, kUserActions));
  ASSERT_EQ(symlink(real.c_str(), Uca().c_str()), 0);
  ASSERT_EQ(Merge(), Outcome::kAdded) << error_;
  // Renaming a new file over Uca() would turn the link into a plain file and leave the real one as
  // it was. These two checks rule that out: the link still points to the same place, and the
  // action arrived behind it.
  EXPECT_EQ(testsupport::LinkTarget(Uca()), real);
  EXPECT_EQ(WithoutOurs(testsupport::ReadFile(real)), kUserActions);
}

// Thunar quotes each selected path for the shell's rules in place of %F
// and splits the line by those rules again.
TEST_F(ThunarActionTest, TheCommandGivesEachSelectedPathAsOneArgument) {
  ASSERT_EQ(Merge(), Outcome::kAdded) << error_;
  const Strings commands = Elements(testsupport::ReadFile(Uca()), "command");
  ASSERT_EQ(commands.size(), 1u);
  std::string command = commands[0];
  // The first three arguments are fixed; with the seven names the command must split into ten. By
  // convention the -- ends the options, so what follows counts as a path.
  Strings expected{"VantorGUI_Unix", "--scan", "--"};
  std::string quoted;
  for (const std::string& name : kNastyNames) {
    const std::string path = "/home/u/" + name;
    expected.push_back(path);
    char* q = g_shell_quote(path.c_str());
    // Each path is quoted by itself and the results are joined by blanks. Quoting the joined text
    // instead would make it a single argument.
    quoted += std::string(quoted.empty() ? "" : " ") + q;
    g_free(q);
  }
  command.replace(command.find("%F"), 2, quoted);
  int argc = 0;
  char** argv = nullptr;
  // Splits by the shell's quoting rules without running anything or expanding $HOME or the
  // backquoted id, so those have to come out as literal text.
  ASSERT_TRUE(g_shell_parse_argv(command.c_str(), &argc, &argv, nullptr));
  EXPECT_EQ(Strings(argv, argv + argc), expected);
  g_strfreev(argv);
}

class NautilusScriptTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_ / "share/nautilus/scripts"; }
  std::string Script() const { return Folder() + "/" + desktop::NautilusScriptName(); }
  testsupport::TempDir dir_{"vt-nautilus"};
};

TEST_F(NautilusScriptTest, TheScriptHandsEverySelectedNameToTheProgram) {
  std::string error;
  ASSERT_EQ(desktop::AddNautilusScript(Folder(), &error), Outcome::kAdded) << error;
  struct stat st;
  ASSERT_EQ(stat(Script().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(desktop::NautilusScriptName(), "Scan for viruses");
  EXPECT_EQ(RunProgram({"sh", "-n", Script()}), 0);

  // A program of the same name that writes down its arguments.
  g_mkdir_with_parents((dir_ / "bin").c_str(), 0700);
  const std::string recorder = dir_ / "bin/VantorGUI_Unix";
  // One argument goes on each line, which works because no name in kNastyNames holds a line break.
  // The recorder uses printf because echo could take a leading dash or a backslash as its own.
  ASSERT_TRUE(testsupport::WriteFile(
      recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VT_RECORD\"\n"));
  ASSERT_EQ(chmod(recorder.c_str(), 0700), 0);
  Strings args{Script()};
  args.insert(args.end(), kNastyNames.begin(), kNastyNames.end());
  const std::string record = dir_ / "record";
  // The folder with the recorder comes first in PATH, so it is found before an installed program
  // of that name.
  ASSERT_EQ(RunProgram(args, {"PATH=" + (dir_ / "bin") + ":/usr/bin:/bin", "VT_RECORD=" + record},
                       dir_.path()),
            0);
  // Here the names come without a folder in front, so -leading-dash could be taken for an option
  // if the -- were not before it.
  Strings expected{"--scan", "--"};
  expected.insert(expected.end(), kNastyNames.begin(), kNastyNames.end());
  EXPECT_EQ(testsupport::SplitLines(testsupport::ReadFile(record)), expected);

  EXPECT_EQ(desktop::AddNautilusScript(Folder(), &error), Outcome::kAlreadyThere);
}

TEST_F(NautilusScriptTest, AFileOfThatNameThatIsNotOursIsLeftAlone) {
  g_mkdir_with_parents(Folder().c_str(), 0700);
  ASSERT_TRUE(testsupport::WriteFile(Script(), "#!/bin/sh\necho mine\n"));
  std::string error;
  // The name alone does not make a script ours: this one has other contents, so the call has to
  // fail rather than replace it or report kAlreadyThere.
  EXPECT_EQ(desktop::AddNautilusScript(Folder(), &error), Outcome::kFailed);
  EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
  EXPECT_EQ(testsupport::ReadFile(Script()), "#!/bin/sh\necho mine\n");
}

TEST(FileManagerActionsTest, TheOptionDoesBothAndSaysWhatItDid) {
  testsupport::TempDir dir("vt-fm-actions");
  desktop::UserActionPaths paths;
  paths.thunar_actions = dir / "Thunar/uca.xml";
  paths.nautilus_scripts = dir / "scripts";
  std::string out, err;
  EXPECT_EQ(desktop::AddFileManagerActions(paths, &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(
      testsupport::SplitLines(out),
      (Strings{"Thunar: “Scan for viruses” was added to " + paths.thunar_actions + ".",
               "Nautilus: the script " + paths.nautilus_scripts + "/Scan for viruses was added."}));
  EXPECT_TRUE(testsupport::Exists(paths.nautilus_scripts + "/Scan for viruses"));

  // Where Nautilus loads its Python extensions, ours is there already.
  testsupport::TempDir other("vt-fm-actions");
  paths.thunar_actions = other / "Thunar/uca.xml";
  paths.nautilus_scripts = other / "scripts";
  paths.nautilus_extension = true;
  out.clear();
  EXPECT_EQ(desktop::AddFileManagerActions(paths, &out, &err), 0);
  EXPECT_NE(out.find("Python extensions"), std::string::npos) << out;
  EXPECT_FALSE(testsupport::Exists(paths.nautilus_scripts));

  // A failure is said on standard error and in the status.
  ASSERT_TRUE(testsupport::WriteFile(other / "Thunar/uca.xml", "<broken"));
  out.clear();
  EXPECT_EQ(desktop::AddFileManagerActions(paths, &out, &err), 1);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // message begins with that prefix.
  EXPECT_EQ(err.rfind("Thunar: ", 0), 0u) << err;
}

TEST(FileManagerActionsTest, ThePlacesFollowTheUsersFolders) {
  const char* names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "HOME"};
  std::vector<std::string> saved;
  // The \x01 marks a variable that was not set, so that the end of the test can tell it from one
  // set to an empty value.
  for (const char* name : names) saved.push_back(getenv(name) ? getenv(name) : "\x01");

  setenv("HOME", "/home/u", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // The entry in the middle is not an absolute path and must be dropped; the other two keep their
  // order.
  setenv("XDG_CONFIG_DIRS", "/etc/a:relative:/etc/b", 1);
  setenv("XDG_DATA_HOME", "/data", 1);
  desktop::UserActionPaths paths = desktop::CurrentUserActionPaths();
  EXPECT_EQ(paths.thunar_actions, "/cfg/Thunar/uca.xml");
  EXPECT_EQ(paths.thunar_defaults, (Strings{"/etc/a/Thunar/uca.xml", "/etc/b/Thunar/uca.xml"}));
  EXPECT_EQ(paths.nautilus_scripts, "/data/nautilus/scripts");

  // Unset or relative, the rules' defaults under HOME.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CONFIG_DIRS");
  setenv("XDG_DATA_HOME", "data", 1);
  paths = desktop::CurrentUserActionPaths();
  EXPECT_EQ(paths.thunar_actions, "/home/u/.config/Thunar/uca.xml");
  EXPECT_EQ(paths.thunar_defaults, Strings{"/etc/xdg/Thunar/uca.xml"});
  EXPECT_EQ(paths.nautilus_scripts, "/home/u/.local/share/nautilus/scripts");

  // Put back for tests that run later in this process. The checks above use EXPECT, because a
  // failed ASSERT would return before this loop and leave the changed values behind.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (saved[i] == "\x01") {
      unsetenv(names[i]);
    } else {
      setenv(names[i], saved[i].c_str(), 1);
    }
  }
}

}  // namespace
