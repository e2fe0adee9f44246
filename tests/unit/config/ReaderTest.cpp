// The settings-file reader: sections, key lines, the value forms, lists
// started once per read, the fixed values and the commented flags.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "config/ConfHolder.h"

namespace {

using List = ConfHolder::StringList;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using vt_test::TempDir;
using vt_test::WriteFile;

// Reads `text` as a settings file into conf.
bool ReadText(ConfHolder& conf, const std::string& text) {
  TempDir dir;
  const std::string file = dir / "in.ini";
  WriteFile(file, text);
  // Going through ReadIniFile means that its fixed values are applied after the text is parsed. A
  // test that must see such a key as written has to call ParserSettings instead.
  return conf.ReadIniFile(file);
}

TEST(Reader, KeyNamesInAnyCase) {
  ConfHolder conf;
  // The default is true, so the value is turned off first. Otherwise the "yes" in the text would
  // prove nothing.
  conf.SetValueB("HeuristicAnalysis", false);
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "heuristicanalysis = yes\n"
                       "SCANPRIORITY = 3\n"
                       "gui_checkmode = Fast\n"));
  EXPECT_TRUE(conf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 3);
  // Case is ignored for the key name only; the value keeps its capital letter.
  EXPECT_EQ(conf.GetValueS("GUI_CheckMode"), "Fast");
}

TEST(Reader, TokensMustBeSeparatedByWhiteSpace) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "HeuristicAnalysis=No\n"
                       "MaxLogSize\t=\t77\n"
                       "  MaxArchiveLevel   =   3   \n"));
  // "HeuristicAnalysis=No" is a single token and so names no key, which leaves the default of
  // true. Tabs separate as well as blanks do, and blanks before the key do not matter.
  EXPECT_TRUE(conf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf.GetValueI("MaxLogSize"), 77);
  EXPECT_EQ(conf.GetValueI("MaxArchiveLevel"), 3);
}

TEST(Reader, TheSecondTokenIsNotExamined) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "ScanPriority : 5\n"
                       "MaxLogSize 9\n"
                       "MaxArchiveLevel\n"));
  // A line is read as key, one token to skip, then value. The colon is skipped just as an equals
  // sign would be.
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 5);
  EXPECT_EQ(conf.GetValueI("MaxLogSize"), 512);  // 9 was taken as the equals sign
  // With nothing after the name there is no value to take, and the default of 8 stays.
  EXPECT_EQ(conf.GetValueI("MaxArchiveLevel"), 8);
}

TEST(Reader, LinesOutsideAKnownSectionAreIgnored) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "ScanPriority = 1\n"
                       "[Daemon]\n"
                       "MaxLogSize = 2\n"
                       "[gui]\n"
                       "MaxArchiveLevel = 3\n"
                       "]odd[\n"
                       "GUI_MainTabsPos = 4\n"
                       "[Version]\n"
                       "MaxFileSizeToExtract = 5\n"));
  // No section is open before the first header, so this key is dropped.
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 0);
  EXPECT_EQ(conf.GetValueI("MaxLogSize"), 512);
  // Section names, unlike key names, are matched with their case: [gui] is not [GUI], and its
  // lines are ignored.
  EXPECT_EQ(conf.GetValueI("MaxArchiveLevel"), 8);
  EXPECT_EQ(conf.GetValueI("GUI_MainTabsPos"), 2);
  // A known header ends the ignored stretch, so reading resumes with the next line.
  EXPECT_EQ(conf.GetValueI("MaxFileSizeToExtract"), 5);
}

TEST(Reader, HeadersAreFoundAnywhereOnTheLine) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "  junk [Scanner] more junk\n"
                       "ScanPriority = 6\n"));
  // The text around the brackets is no part of the name, and it does not stop the section from
  // opening.
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 6);
}

TEST(Reader, CommentsStartInTheFirstColumnOnly) {
  ConfHolder conf;
  CaptureStderr();
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       ";ScanPriority = 1\n"
                       "#MaxLogSize = 2\n"
                       " ; MaxArchiveLevel = 3\n"
                       " ;MaxFileSizeToExtract = 4\n"
                       "\n"
                       "   \n"));
  // The indented lines change nothing either, and without a message: their first tokens are ";"
  // and ";MaxFileSizeToExtract", which name no key.
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 0);
  EXPECT_EQ(conf.GetValueI("MaxLogSize"), 512);
  EXPECT_EQ(conf.GetValueI("MaxArchiveLevel"), 8);
  EXPECT_EQ(conf.GetValueI("MaxFileSizeToExtract"), 500000);
}

TEST(Reader, UpdaterSectionPrefixesItsNames) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Updater]\n"
                       "Timeout = 5\n"
                       "LogLevel = Error\n"
                       "UD_Timeout = 99\n"
                       "[GUI]\n"
                       "GUI_MainTabsPos = 1\n"));
  // Names under [Updater] get "UD_" put in front before the lookup. "Timeout" sets UD_Timeout to
  // 5, while "UD_Timeout" would become UD_UD_Timeout, which is no key, so the 99 is lost.
  EXPECT_EQ(conf.GetValueI("UD_Timeout"), 5);
  EXPECT_EQ(conf.GetValueS("UD_LogLevel"), "Error");
  // The prefix ends with its section: under [GUI] the name is looked up as written.
  EXPECT_EQ(conf.GetValueI("GUI_MainTabsPos"), 1);
}

TEST(Reader, AnyKeyIsAcceptedInAnyKnownSection) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[GUI]\n"
                       "HeuristicAnalysis = No\n"
                       "[Scanner]\n"
                       "UD_Timeout = 5\n"
                       "[Version]\n"
                       "GUI_ShowMenu = No\n"));
  EXPECT_FALSE(conf.GetValueB("HeuristicAnalysis"));
  // Outside [Updater] the full name with its prefix is needed, and any other known section will do
  // for it. The section does not limit which keys may follow.
  EXPECT_EQ(conf.GetValueI("UD_Timeout"), 5);
  EXPECT_FALSE(conf.GetValueB("GUI_ShowMenu"));
}

TEST(Reader, UpdaterProgramPathIsTheScannerPath) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf, "[Updater]\nProgramPath = \"/new place\"\n"));
  // This one line is visible under two names. Code that changes either key has to keep both
  // answers equal after such a read.
  EXPECT_EQ(conf.GetValueS("GUI_ScannerPath"), "/new place");
  EXPECT_EQ(conf.GetValueS("UD_ProgramPath"), "/new place");
}

TEST(Reader, UnknownKeysAreSkippedSilently) {
  ConfHolder conf;
  // An untouched holder supplies the default path for the comparison, so the test does not have to
  // spell it out.
  const ConfHolder before;
  CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "NoSuchKey = 1\n"
                       "ScanPriority2 = 4\n"
                       "ProgramPath = \"/x\"\n"
                       "[Updater]\n"
                       "GUI_ShowMenu = No\n"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(conf.GetValueS("GUI_ScannerPath"), before.GetValueS("GUI_ScannerPath"));
  // Under [Updater] the name is looked up with the prefix, as UD_GUI_ShowMenu, so the real
  // GUI_ShowMenu keeps its value.
  EXPECT_TRUE(conf.GetValueB("GUI_ShowMenu"));
}

TEST(Reader, Integers) {
  // Digits are read from the start of the first value token up to the first other character:
  // "12abc" gives 12 and "3 4" gives 3. Without a digit the old value stays, as for "- 5", whose
  // token is the "-" alone. The smallest int is written as a subtraction because 2147483648 does
  // not fit an int literal.
  struct Case {
    const char* value;
    int expected;
  } cases[] = {
      {"12abc", 12},
      {"-5", -5},
      {"+7", 7},
      {"x", 33},
      {"", 33},
      {"-", 33},
      {"- 5", 33},
      {"007", 7},
      {"3 4", 3},
      {"-2147483648", -2147483647 - 1},
      {"2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    ConfHolder conf;
    // 33 is neither zero nor the default, so a value that was kept can be told from one that was
    // cleared or reset.
    conf.SetValueI("ScanPriority", 33);
    ASSERT_TRUE(ReadText(conf, std::string("[Scanner]\nScanPriority = ") + c.value + "\n"));
    EXPECT_EQ(conf.GetValueI("ScanPriority"), c.expected) << "value [" << c.value << "]";
  }
}

TEST(Reader, IntegersTooLargeForTheSlotDoNotStopTheRead) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "ScanPriority = 99999999999999999999\n"
                       "MaxLogSize = -99999999999999999999\n"
                       "MaxArchiveLevel = 4\n"));
  // Only the key after the two oversized numbers is checked. What the oversized ones leave in
  // their own slots is not laid down here.
  EXPECT_EQ(conf.GetValueI("MaxArchiveLevel"), 4);
}

TEST(Reader, Booleans) {
  // Only "yes" and "no" count, in any case, and only as the first token. For other words the start
  // value is the opposite of what a looser reader would make of them: "1" starts from false and
  // "0" from true, so accepting either would fail.
  struct Case {
    const char* value;
    bool start, expected;
  } cases[] = {
      {"Yes", false, true}, {"yes", false, true},   {"YES", false, true},    {"No", true, false},
      {"nO", true, false},  {"1", false, false},    {"0", true, true},       {"Yess", false, false},
      {"", true, true},     {"true", false, false}, {"Yes No", false, true},
  };
  for (const Case& c : cases) {
    ConfHolder conf;
    conf.SetValueB("FollowLinks", c.start);
    ASSERT_TRUE(ReadText(conf, std::string("[Scanner]\nFollowLinks = ") + c.value + "\n"));
    EXPECT_EQ(conf.GetValueB("FollowLinks"), c.expected) << "value [" << c.value << "]";
  }
}

TEST(Reader, Strings) {
  // An unquoted value ends at the first blank, while a quoted one runs to its closing quote, or to
  // the end of the line if there is none. The exception is an open quote with nothing after its
  // first token, as in "lone: that fails and the old value stays.
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"LogFileName = \"/a b/c.log\"", "/a b/c.log"},
      {"LogFileName = /plain/path and more", "/plain/path"},
      {"LogFileName = \"say \\\"hi\\\" now\"", "say \"hi\" now"},
      {"LogFileName = \"\"", ""},
      {"LogFileName = \"open to the end", "open to the end"},
      {"LogFileName = ", "unchanged"},
      {"LogFileName = \"lone", "unchanged"},
      {"RecodeChar = \"\"", nullptr},
  };
  for (const Case& c : cases) {
    ConfHolder conf;
    conf.SetValueS("LogFileName", "unchanged");
    ASSERT_TRUE(ReadText(conf, std::string("[Scanner]\n") + c.line + "\n"));
    // A null expectation marks the one case that sets RecodeChar instead of LogFileName, to show
    // that "" really stores an empty string.
    if (c.expected) {
      EXPECT_EQ(conf.GetValueS("LogFileName"), c.expected) << c.line;
    } else {
      EXPECT_EQ(conf.GetValueS("RecodeChar"), "") << c.line;
    }
  }
}

TEST(Reader, Words) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "ScanFiles = ByType trailing words\n"
                       "RenameFilesTo = \"#??\"\n"
                       "RecodeMode = \n"));
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "ByType");
  // For a word, quotes are ordinary characters and are stored with it, unlike for a string value.
  EXPECT_EQ(conf.GetValueS("RenameFilesTo"), "\"#??\"");
  // An empty value cannot be told from a missing one, so the default word stays.
  EXPECT_EQ(conf.GetValueS("RecodeMode"), "QuotedPrintable");
}

TEST(Reader, ValueWithBracketsOpensAnIgnoredSection) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "RenameFilesTo = [x]\n"
                       "ScanPriority = 4\n"
                       "[GUI]\n"
                       "MaxLogSize = 5\n"));
  // "[x]" makes the whole line a header, so the key on it is not set and keeps its default. The
  // section x is unknown, which also drops the ScanPriority line, until [GUI] opens a known
  // section again.
  EXPECT_EQ(conf.GetValueS("RenameFilesTo"), "#??");
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 0);
  EXPECT_EQ(conf.GetValueI("MaxLogSize"), 5);
}

TEST(Reader, WordLists) {
  // A comma ends a word, even an empty one, and so does a blank. "EXE , COM" therefore has an
  // empty word in the middle and ",," gives two, but a comma at the very end adds nothing after
  // it. A leading "=" gives an empty list, while a later one is a word like any other.
  struct Case {
    const char* value;
    List expected;
  } cases[] = {
      {"EXE , COM", {"EXE", "", "COM"}},
      {"EXE,COM", {"EXE", "COM"}},
      {"EXE, COM", {"EXE", "COM"}},
      {"EXE,COM,", {"EXE", "COM"}},
      {",EXE", {"", "EXE"}},
      {",,", {"", ""}},
      {"", {}},
      {"= EXE", {}},
      {"EXE =", {"EXE", "="}},
      {"\"Q\", b\\", {"\"Q\"", "b\\"}},
  };
  for (const Case& c : cases) {
    ConfHolder conf;
    ASSERT_TRUE(ReadText(conf, std::string("[Scanner]\nFilesTypes = ") + c.value + "\n"));
    EXPECT_EQ(conf.GetValueV("FilesTypes"), c.expected) << "value [" << c.value << "]";
  }
}

TEST(Reader, StringLists) {
  // The blank after a comma may be left out. An empty value gives an empty list, whereas an empty
  // value for a string or a number keeps what was there.
  struct Case {
    const char* value;
    List expected;
  } cases[] = {
      {"\"/proc\", \"/sys\"", {"/proc", "/sys"}}, {"\"/a b/c\", \"d\"", {"/a b/c", "d"}},
      {"\"\", \"x\", \"\"", {"", "x", ""}},       {"\"q\\\"q\"", {"q\"q"}},
      {"\"/proc\",\"/sys\"", {"/proc", "/sys"}},  {"", {}},
  };
  for (const Case& c : cases) {
    ConfHolder conf;
    CaptureStderr();
    ASSERT_TRUE(ReadText(conf, std::string("[Scanner]\nExcludePaths = ") + c.value + "\n"));
    EXPECT_EQ(GetCapturedStderr(), "") << "value [" << c.value << "]";
    EXPECT_EQ(conf.GetValueV("ExcludePaths"), c.expected) << "value [" << c.value << "]";
  }
}

// After an item holding blanks the ", " separator is a token of its own;
// the items after it must still be read as written.
TEST(Reader, ItemsAfterAnItemHoldingBlanksAreReadBack) {
  ConfHolder conf;
  CaptureStderr();
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "ExcludePaths = \"/my dir\", \"/proc\", \"/sys\"\n"
                       "VirusBase = \"with blank\", \"\", \"ends\\\"\n"));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(conf.GetValueV("ExcludePaths"), (List{"/my dir", "/proc", "/sys"}));
  // The backslash before the last quote of "ends\" belongs to the item and does not escape the
  // quote, because the writer leaves backslashes as they are.
  EXPECT_EQ(conf.GetValueV("VirusBase"), (List{"with blank", "", "ends\\"}));

  // and the same through the writer
  ConfHolder source;
  // GetValueV hands out the stored list itself, so assigning to it changes the holder. The empty
  // last item would show if the end of the list got lost.
  source.GetValueV("GUI_MailCommands") = {"kmail -s %s", "mutt", "balsa -m %a", ""};
  TempDir dir;
  ASSERT_TRUE(source.CreateIniFile(dir / "f.ini", ConfHolder::PartAll));
  ConfHolder back;
  ASSERT_TRUE(back.ReadIniFile(dir / "f.ini"));
  EXPECT_EQ(back.GetValueV("GUI_MailCommands"), source.GetValueV("GUI_MailCommands"));
}

TEST(Reader, UnquotedItemOfAStringListIsDroppedWithAMessage) {
  ConfHolder conf;
  CaptureStderr();
  ASSERT_TRUE(ReadText(conf, "[Scanner]\nExcludePaths = /proc, \"/sys\"\n"));
  // The message names the item without its comma, and reading goes on with the next item.
  EXPECT_EQ(GetCapturedStderr(), "epsent first \" in /proc\n");
  EXPECT_EQ(conf.GetValueV("ExcludePaths"), (List{"/sys"}));
}

// Every item the writer wrote comes back, commas and blanks included,
// wherever it stands in its list.
TEST(Reader, ItemsHoldingCommasAreReadBackWhole) {
  // Commas stand in an item's first word, after a blank, at either end and alone as a whole item.
  // A reader that split at commas before looking at the quotes would break each of these lists.
  const List lists[] = {
      {"/x y", "/p,q"},
      {"a,b"},
      {"/p,q", "/r s", "t,u v", ",", "w"},
      {"end,", ",start", "mid,dle"},
  };
  for (const List& list : lists) {
    ConfHolder conf;
    conf.GetValueV("ExcludePaths") = list;
    TempDir dir;
    ASSERT_TRUE(conf.CreateIniFile(dir / "f.ini", ConfHolder::PartAll));
    ConfHolder back;
    CaptureStderr();
    ASSERT_TRUE(back.ReadIniFile(dir / "f.ini"));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(back.GetValueV("ExcludePaths"), list);
  }
}

TEST(Reader, ListLinesOfOneReadAddUpAndTheFirstReplaces) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "FilesTypes = EXE\n"
                       "ScanPriority = 1\n"
                       "FilesTypes = COM\n"
                       "ScanPriority = 2\n"
                       "[GUI]\n"
                       "FilesTypes = \n"
                       "filestypes = DLL, SO\n"));
  // The first line replaces the default with EXE, and later ones append: COM, nothing for the
  // empty value, then DLL and SO. Neither the change of section nor the other spelling of the key
  // starts the list again.
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (List{"EXE", "COM", "DLL", "SO"}));
  // Single values do not add up; the last line wins.
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 2);
  // a new read starts the list again
  ASSERT_TRUE(ReadText(conf, "[Scanner]\nFilesTypes = BAT\n"));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (List{"BAT"}));
}

TEST(Reader, AFileWithoutTheListLeavesIt) {
  ConfHolder conf;
  conf.GetValueV("FilesTypes") = {"A", "B"};
  ASSERT_TRUE(ReadText(conf, "[Scanner]\nScanPriority = 1\n"));
  // A list is emptied when its first line is met, not when the read begins. Clearing it up front
  // would lose the lists a file does not mention.
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (List{"A", "B"}));
}

TEST(Reader, FixedValuesAfterEveryRead) {
  ConfHolder conf;
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "OutputMode = Silent\n"
                       "CheckPackedFiles = No\n"
                       "LogScanned = No\n"
                       "LogPacked = No\n"
                       "LogArchived = No\n"
                       "LogTime = No\n"
                       "LogStatistics = No\n"
                       "RecodeNonprintable = Yes\n"
                       "[Updater]\n"
                       "Section = Other\n"
                       "CronSummary = Yes\n"));
  // Each line in the text asks for the opposite of the fixed value, so every check here fails if
  // ReadIniFile stops setting that key after the parse.
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Terminal");
  EXPECT_TRUE(conf.GetValueB("CheckPackedFiles"));
  EXPECT_EQ(conf.GetValueS("UD_Section"), "Scanner");
  EXPECT_TRUE(conf.GetValueB("LogScanned"));
  EXPECT_TRUE(conf.GetValueB("LogPacked"));
  EXPECT_TRUE(conf.GetValueB("LogArchived"));
  EXPECT_TRUE(conf.GetValueB("LogTime"));
  EXPECT_TRUE(conf.GetValueB("LogStatistics"));
  EXPECT_FALSE(conf.GetValueB("UD_CronSummary"));
  EXPECT_FALSE(conf.GetValueB("RecodeNonprintable"));
}

TEST(Reader, FixedValuesAlsoForAnEmptyFile) {
  ConfHolder conf;
  conf.SetValueS("OutputMode", "Silent");
  conf.SetValueB("UD_CronSummary", true);
  // The commented flag is set as well, since fixing a value must also clear its flag.
  conf.SetComment("OutputMode", true);
  ASSERT_TRUE(ReadText(conf, ""));
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Terminal");
  EXPECT_FALSE(conf.GetValueB("UD_CronSummary"));
  EXPECT_FALSE(conf.GetComment("OutputMode"));
}

TEST(Reader, CommentedFlagsAfterARead) {
  ConfHolder conf;
  // These flags start out so that the read has something to change or to leave alone:
  // HeuristicAnalysis must become commented, UD_Timeout must be cleared, and GUI_ShowMenu must
  // stay set.
  conf.SetComment("HeuristicAnalysis", false);
  conf.SetComment("GUI_ShowMenu", true);
  conf.SetComment("UD_Timeout", true);
  ASSERT_TRUE(ReadText(conf,
                       "[Scanner]\n"
                       "ScanPriority = 1\n"
                       "MaxLogSize = junk\n"
                       "LogFileName = \"unterminated\n"
                       "SyslogFacility = \"Local1\"\n"
                       "[Updater]\n"
                       "Timeout = 3\n"));
  // read: cleared, even when the value could not be used
  EXPECT_FALSE(conf.GetComment("ScanPriority"));
  // "junk" is no number and the old value stays, but the line was there, so the key does not count
  // as commented.
  EXPECT_FALSE(conf.GetComment("MaxLogSize"));
  EXPECT_FALSE(conf.GetComment("SyslogFacility"));
  EXPECT_FALSE(conf.GetComment("UD_Timeout"));
  // [Scanner] variables without a usable line are commented
  EXPECT_TRUE(conf.GetComment("LogFileName"));
  // The text has no line for this key, so the read sets the flag that was cleared above. This
  // happens for [Scanner] variables only.
  EXPECT_TRUE(conf.GetComment("HeuristicAnalysis"));
  EXPECT_TRUE(conf.GetComment("MaxCompressionRatio"));
  EXPECT_TRUE(conf.GetComment("LngFileName"));
  // the fixed values of every read are clear
  for (const char* key :
       {"OutputMode", "CheckPackedFiles", "LogScanned", "LogPacked", "LogArchived", "LogTime",
        "LogStatistics", "RecodeNonprintable", "UD_Section", "UD_CronSummary"})
    EXPECT_FALSE(conf.GetComment(key)) << key;
  // other sections keep their flags
  EXPECT_TRUE(conf.GetComment("GUI_ShowMenu"));
  EXPECT_FALSE(conf.GetComment("GUI_ShowSplash"));
}

TEST(Reader, MissingFileChangesNothing) {
  ConfHolder conf;
  conf.SetValueS("OutputMode", "Silent");
  conf.SetComment("HeuristicAnalysis", false);
  TempDir dir;
  // When the file cannot be opened, nothing at all may be touched: the fixed values are not
  // applied and no flag is recomputed. The checks below would catch either.
  EXPECT_FALSE(conf.ReadIniFile(dir / "missing.ini"));
  EXPECT_FALSE(conf.ReadIniFile(""));
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Silent");
  EXPECT_FALSE(conf.GetComment("HeuristicAnalysis"));
}

TEST(Reader, ParserSettingsReadsAnOpenStream) {
  TempDir dir;
  WriteFile(dir / "f", "[Scanner]\nOutputMode = Silent\nScanPriority = 8\n");
  ConfHolder conf;
  std::ifstream in(dir / "f");
  // The caller opens the stream. This is the way to see what a file holds for keys that
  // ReadIniFile would set to its fixed values afterwards.
  conf.ParserSettings(in);
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 8);
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Silent");  // the fixed values are ReadIniFile's
}

}  // namespace
