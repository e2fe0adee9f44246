// The variable store: typed access, the commented flag, copies, selective
// transfer and the two queries.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "ExpectedCatalogue.h"
#include "TestSupport.h"
#include "config/ConfHolder.h"

namespace {

using VS = ConfHolder::VariableStore;
using List = ConfHolder::StringList;
using vt_test::ExpectedCatalogue;
using vt_test::ExpectedKey;

// A file written by the object would tell us every value at once.
std::string Snapshot(const ConfHolder& conf) {
  std::string all;
  for (const ExpectedKey& k : ExpectedCatalogue()) {
    all += vt_test::Describe(conf, k);
    all += conf.GetComment(k.key) ? " #\n" : "\n";
  }
  return all;
}

TEST(Catalogue, HoldsExactlyTheKnownKeysWithTheirTypesAndMarks) {
  ConfHolder conf;
  const auto& vars = conf.Variables();
  // Both counts are asserted before the loop steps through the two sequences side by side, as one
  // missing or extra key would make each later comparison fail too.
  ASSERT_EQ(vars.size(), 103u);
  ASSERT_EQ(ExpectedCatalogue().size(), 103u);
  // The expected catalogue has to be listed in the iteration order of Variables(), since keys are
  // matched by position and not looked up.
  auto it = vars.begin();
  for (const ExpectedKey& k : ExpectedCatalogue()) {
    ASSERT_NE(it, vars.end());
    EXPECT_EQ(it->first, k.key);
    EXPECT_EQ(it->second.type, k.type) << k.key;
    // A new object's param is the registered one: section, marks and the
    // commented flag that registration sets.
    EXPECT_EQ(it->second.param.to_ulong(), k.param) << k.key;
    ++it;
  }
}

TEST(Catalogue, EveryKeyHasExactlyOneSection) {
  ConfHolder conf;
  // Other bits may be set beside the section: GUI_ScannerPath carries ParamGui and ParamOptions
  // and still counts 1, as ParamOptions is not in this list.
  const unsigned long sections[] = {VS::ParamGui, VS::ParamScanner, VS::ParamVersion,
                                    VS::ParamUpdater};
  for (const auto& [key, store] : conf.Variables()) {
    int count = 0;
    for (unsigned long s : sections) count += (store.param.to_ulong() & s) ? 1 : 0;
    EXPECT_EQ(count, 1) << key;
  }
}

// Both keys name one string, so a write through either is read through the other, and the two
// addresses are equal. A change that gives each key storage of its own breaks this.
TEST(Store, SharedSlotOfScannerAndUpdaterProgramPath) {
  ConfHolder conf;
  EXPECT_TRUE(conf.SetValueS("GUI_ScannerPath", "/new/scanner"));
  EXPECT_EQ(conf.GetValueS("UD_ProgramPath"), "/new/scanner");
  EXPECT_TRUE(conf.SetValueS("UD_ProgramPath", "/other"));
  EXPECT_EQ(conf.GetValueS("GUI_ScannerPath"), "/other");
  EXPECT_EQ(conf._GetValue("GUI_ScannerPath"), conf._GetValue("UD_ProgramPath"));
  // Each key keeps its own type and param.
  EXPECT_EQ(conf.Variables().at("GUI_ScannerPath").param.to_ulong(),
            unsigned(VS::ParamGui | VS::ParamOptions));
  EXPECT_EQ(conf.Variables().at("UD_ProgramPath").param.to_ulong(), unsigned(VS::ParamUpdater));
  // The updater's own program folder is a slot of its own.
  EXPECT_NE(conf._GetValue("GUI_UpdaterPath"), conf._GetValue("GUI_ScannerPath"));
  EXPECT_NE(conf.GetValueS("GUI_UpdaterPath"), "/other");
}

// UD_ProgramPath is left out as the one intended alias, so the other 102 of the 103 keys must give
// 102 different addresses; insert reports false as soon as an address is already in the set.
TEST(Store, EveryOtherKeyHasASlotOfItsOwn) {
  ConfHolder conf;
  std::set<void*> slots;
  for (const ExpectedKey& k : ExpectedCatalogue()) {
    if (std::string(k.key) == "UD_ProgramPath") continue;
    void* slot = conf._GetValue(k.key);
    ASSERT_NE(slot, nullptr) << k.key;
    EXPECT_TRUE(slots.insert(slot).second) << k.key << " shares a slot";
  }
}

TEST(Store, SetValueSServesWordsLikeStrings) {
  ConfHolder conf;
  EXPECT_TRUE(conf.SetValueS("VERSION", "9.9"));
  EXPECT_TRUE(conf.SetValueS("ScanFiles", "ByType"));
  EXPECT_TRUE(conf.SetValueS("LogFileName", "/x/y.log"));
  EXPECT_EQ(conf.GetValueS("VERSION"), "9.9");
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "ByType");
  EXPECT_EQ(conf.GetValueS("LogFileName"), "/x/y.log");
}

// ScanPriority and SyslogFacility start out commented. FollowLinks does not, so its flag is set by
// hand first; without that, the last check on it would pass even if SetValueB left the flag alone.
TEST(Store, TypedSettersStoreAndClearTheCommentedFlag) {
  ConfHolder conf;
  ASSERT_TRUE(conf.GetComment("ScanPriority"));
  EXPECT_TRUE(conf.SetValueI("ScanPriority", INT_MIN));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), INT_MIN);
  EXPECT_FALSE(conf.GetComment("ScanPriority"));

  ASSERT_TRUE(conf.SetComment("FollowLinks", true));
  EXPECT_TRUE(conf.SetValueB("FollowLinks", true));
  EXPECT_TRUE(conf.GetValueB("FollowLinks"));
  EXPECT_FALSE(conf.GetComment("FollowLinks"));

  ASSERT_TRUE(conf.GetComment("SyslogFacility"));
  EXPECT_TRUE(conf.SetValueS("SyslogFacility", "Local0"));
  EXPECT_FALSE(conf.GetComment("SyslogFacility"));
}

TEST(Store, UnknownKeysChangeNothing) {
  ConfHolder conf;
  const std::string before = Snapshot(conf);
  // Near misses count as unknown too: the lookup is exact, so another case, a bare prefix, a
  // trailing blank or a name without its UD_ prefix finds nothing.
  const std::string unknown[] = {"",     "NoSuchKey",   "scanpriority",
                                 "GUI_", "UD_Timeout ", "ProgramPath"};
  for (const std::string& key : unknown) {
    EXPECT_FALSE(conf.SetValueS(key, "x")) << key;
    EXPECT_FALSE(conf.SetValueI(key, 1)) << key;
    EXPECT_FALSE(conf.SetValueB(key, true)) << key;
    EXPECT_FALSE(conf.AddStringToVector(key, "x")) << key;
    EXPECT_FALSE(conf.RemoveStringFromVector(key, "x")) << key;
    EXPECT_FALSE(conf.SetComment(key, true)) << key;
    EXPECT_FALSE(conf.GetComment(key)) << key;
    EXPECT_EQ(conf._GetValue(key), nullptr) << key;
    const int one = 1;
    // The passed type is a valid one, so the key alone is the reason for the refusal.
    EXPECT_FALSE(conf._SetValue(key, &one, VS::TypeInt)) << key;
    ConfHolder other;
    EXPECT_FALSE(conf.SetValue(key, other)) << key;
  }
  EXPECT_EQ(Snapshot(conf), before);
}

TEST(Store, GettersOnAWrongKeyGiveEmptyValues) {
  ConfHolder conf;
  EXPECT_EQ(conf.GetValueS("NoSuchKey"), "");
  EXPECT_EQ(conf.GetValueI("NoSuchKey"), 0);
  EXPECT_FALSE(conf.GetValueB("NoSuchKey"));
  // keys of another kind
  EXPECT_EQ(conf.GetValueS("ScanPriority"), "");
  EXPECT_EQ(conf.GetValueI("LogFileName"), 0);
  // MaxLogSize holds 512, which would turn into true if the getter converted it; a mismatch of
  // kinds gives the empty value instead.
  EXPECT_FALSE(conf.GetValueB("MaxLogSize"));
  EXPECT_TRUE(conf.GetValueV("LogFileName").empty());
}

TEST(Store, GetValueVOnAWrongKeyIsAnEmptyScratchList) {
  ConfHolder conf;
  const std::string before = Snapshot(conf);
  // The getter returns a reference, so a wrong key still needs a list to refer to. Whatever a
  // caller puts into it must be gone at the next wrong-key call and must not reach a real
  // variable.
  List& scratch = conf.GetValueV("NoSuchKey");
  EXPECT_TRUE(scratch.empty());
  scratch.push_back("junk");
  EXPECT_TRUE(conf.GetValueV("NoSuchKey").empty());
  EXPECT_TRUE(conf.GetValueV("ScanPriority").empty());
  EXPECT_EQ(Snapshot(conf), before);
}

TEST(Store, GetValueVIsTheLiveListAndLeavesTheFlag) {
  ConfHolder conf;
  ASSERT_TRUE(conf.SetComment("ExcludePaths", true));
  // Changes made through the reference bypass the setters, which is why the commented flag stays
  // set here, unlike after AddStringToVector.
  List& live = conf.GetValueV("ExcludePaths");
  live.push_back("/mnt");
  live.erase(live.begin());
  // Four default items plus one make five; erasing the first, /proc, leaves /sys in front and /mnt
  // at the back.
  EXPECT_EQ(conf.GetValueV("ExcludePaths").back(), "/mnt");
  EXPECT_EQ(conf.GetValueV("ExcludePaths").front(), "/sys");
  EXPECT_EQ(&conf.GetValueV("ExcludePaths"), &live);
  EXPECT_TRUE(conf.GetComment("ExcludePaths"));
}

TEST(Store, LowLevelSetCopiesByThePassedType) {
  ConfHolder conf;
  // The pointer must refer to an object of the kind that the passed type names. The empty and the
  // repeated item check that the list is copied item for item.
  const List src = {"a", "", "a"};
  EXPECT_TRUE(conf._SetValue("FilesTypes", &src, VS::TypeWordList));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), src);
  // a string list handed to a word list copies the same way
  const List two = {"x y", "z"};
  EXPECT_TRUE(conf._SetValue("FilesTypes", &two, VS::TypeStringList));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), two);
  const std::string word = "ByType";
  EXPECT_TRUE(conf._SetValue("ScanFiles", &word, VS::TypeWord));
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "ByType");
  const bool yes = true;
  EXPECT_TRUE(conf._SetValue("FollowLinks", &yes, VS::TypeBool));
  EXPECT_TRUE(conf.GetValueB("FollowLinks"));
}

TEST(Store, LowLevelSetRefusesTypesOutsideTheKnownOnes) {
  ConfHolder conf;
  ASSERT_TRUE(conf.GetComment("ScanPriority"));
  const int value = 42;
  EXPECT_FALSE(conf._SetValue("ScanPriority", &value, VS::TypeNone));
  EXPECT_FALSE(conf._SetValue("ScanPriority", &value, static_cast<VS::VarType>(7)));
  // A refusal leaves both the default 0 and the flag, so the flag may only be cleared once the
  // type has been accepted.
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 0);
  EXPECT_TRUE(conf.GetComment("ScanPriority"));
}

TEST(Store, ListAssignedToItselfKeepsItsItems) {
  ConfHolder conf;
  const List before = conf.GetValueV("FilesTypes");
  // Source and destination are the same list here: a setter that emptied the destination before
  // copying would lose all the items.
  EXPECT_TRUE(conf._SetValue("FilesTypes", &conf.GetValueV("FilesTypes"), VS::TypeWordList));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), before);
}

// A value of another kind than the key's (a string for an integer key, a
// list item for a string key) must not be written through the key's slot:
// the setters refuse it and change nothing, as the getters do.
// Each call runs in a child, so that a crash shows as a failure here.
TEST(Store, SettersOfAnotherKindRefuseAndChangeNothing) {
  const List items = {"x"};
  const std::string text = "a string long enough to need memory of its own";
  // The keys all exist, so only the mismatch of kinds can cause a refusal. The capturing lambdas
  // hold references to items and text, which therefore have to outlive the loop.
  const std::pair<const char*, std::function<bool(ConfHolder&)>> cases[] = {
      {"SetValueS on an integer", [&](ConfHolder& c) { return c.SetValueS("ScanPriority", text); }},
      {"SetValueS on a list", [&](ConfHolder& c) { return c.SetValueS("FilesTypes", text); }},
      {"SetValueI on a string", [](ConfHolder& c) { return c.SetValueI("LogFileName", 1 << 30); }},
      {"SetValueB on a list", [](ConfHolder& c) { return c.SetValueB("ExcludePaths", true); }},
      {"SetValueI on a boolean", [](ConfHolder& c) { return c.SetValueI("FollowLinks", 256); }},
      {"list into an integer",
       [&](ConfHolder& c) { return c._SetValue("ScanPriority", &items, VS::TypeWordList); }},
      {"AddStringToVector on an integer",
       [](ConfHolder& c) { return c.AddStringToVector("ScanPriority", "x"); }},
      {"AddStringToVector on a string",
       [](ConfHolder& c) { return c.AddStringToVector("LogFileName", "x"); }},
      {"RemoveStringFromVector on a string",
       [](ConfHolder& c) { return c.RemoveStringFromVector("LogFileName", "x"); }},
  };
  for (const auto& [what, call] : cases) {
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // directly. The child builds its own object, so memory damaged by a bad write goes away with
    // it.
    const int status = vt_test::RunInChild([&call = call]() -> int {
      ConfHolder conf;
      const std::string before = Snapshot(conf);
      if (call(conf)) return 1;
      return Snapshot(conf) == before ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << what << " (1: accepted, 2: changed a value, -1: crashed)";
  }
}

TEST(Store, AddStringToVectorAppendsDuplicatesAndClearsTheFlag) {
  ConfHolder conf;
  ASSERT_TRUE(conf.SetComment("ExcludePaths", true));
  EXPECT_TRUE(conf.AddStringToVector("ExcludePaths", "/proc"));
  EXPECT_TRUE(conf.AddStringToVector("ExcludePaths", ""));
  const List& l = conf.GetValueV("ExcludePaths");
  // Four default items plus two give six, and the assertion protects the indexing that follows.
  // The second /proc lands at index 4 beside the one at index 0, so appending does not look for
  // duplicates.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "/proc");
  EXPECT_EQ(l[4], "/proc");
  EXPECT_EQ(l[5], "");
  EXPECT_FALSE(conf.GetComment("ExcludePaths"));
}

TEST(Store, RemoveStringFromVectorTakesOnlyTheFirstEqualItem) {
  ConfHolder conf;
  conf.GetValueV("FilesTypes") = {"EXE", "exe", "COM", "EXE"};
  ASSERT_TRUE(conf.SetComment("FilesTypes", true));
  // Two items equal EXE, at index 0 and 3. Only index 0 goes, and the exe next to it stays since
  // the comparison is exact. As the list changed, the flag is cleared.
  EXPECT_TRUE(conf.RemoveStringFromVector("FilesTypes", "EXE"));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (List{"exe", "COM", "EXE"}));
  EXPECT_FALSE(conf.GetComment("FilesTypes"));
}

TEST(Store, RemoveStringFromVectorWithoutTheItemChangesNothing) {
  ConfHolder conf;
  conf.GetValueV("FilesTypes") = {"EXE", "COM"};
  ASSERT_TRUE(conf.SetComment("FilesTypes", true));
  // A false result means that nothing was removed, and then the flag has to stay as well. EX is a
  // mere prefix of EXE and does not count as equal.
  EXPECT_FALSE(conf.RemoveStringFromVector("FilesTypes", "exe"));  // case matters
  EXPECT_FALSE(conf.RemoveStringFromVector("FilesTypes", "EX"));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (List{"EXE", "COM"}));
  EXPECT_TRUE(conf.GetComment("FilesTypes"));
}

TEST(Store, CommentFlagIsSetAndClearedOnDemand) {
  ConfHolder conf;
  EXPECT_FALSE(conf.GetComment("GUI_ShowMenu"));
  EXPECT_TRUE(conf.SetComment("GUI_ShowMenu", true));
  EXPECT_TRUE(conf.GetComment("GUI_ShowMenu"));
  EXPECT_TRUE(conf.SetComment("GUI_ShowMenu", false));
  EXPECT_FALSE(conf.GetComment("GUI_ShowMenu"));
  // the flag is just the flag: the value stays
  EXPECT_TRUE(conf.GetValueB("GUI_ShowMenu"));
}

// The settings file name is the value of the GUI_MyIniFileName variable, so the named accessors
// and the generic ones see each other's writes.
TEST(Store, SettingsFileName) {
  ConfHolder conf;
  conf.SetMyVantorIniFile("/some/where.ini");
  EXPECT_EQ(conf.GetMyVantorIniFile(), "/some/where.ini");
  EXPECT_EQ(conf.GetValueS("GUI_MyIniFileName"), "/some/where.ini");
  conf.SetValueS("GUI_MyIniFileName", "/else.ini");
  EXPECT_EQ(conf.GetMyVantorIniFile(), "/else.ini");
}

// Gives an object values, flags and paths that differ from the defaults.
void Scramble(ConfHolder& conf) {
  conf.SetSystemConfigPath("/elsewhere/system.ini");
  conf.SetMyVantorIniFile("/elsewhere/mine.ini");
  conf.SetValueS("GUI_ScannerPath", "/moved/scanner");
  conf.SetValueI("ScanPriority", -5);
  conf.SetValueB("FollowLinks", true);
  conf.GetValueV("FilesTypes") = {"A", "", "B"};
  conf.GetValueV("ExcludePaths").clear();
  conf.SetValueS("ScanFiles", "ByFormat");
  // The flags are changed after the values because a typed setter clears the flag of its key and
  // would undo a SetComment made before it.
  conf.SetComment("GUI_ShowMenu", true);
  conf.SetComment("LngFileName", false);
  conf.SetComment("FilesTypes", true);
}

TEST(Store, AssignmentCopiesEveryValueFlagAndBothFileNames) {
  ConfHolder source;
  Scramble(source);
  ConfHolder target;
  ConfHolder& result = (target = source);
  EXPECT_EQ(&result, &target);
  EXPECT_EQ(Snapshot(target), Snapshot(source));
  // Snapshot walks the catalogue keys, so the system configuration path needs a check of its own.
  EXPECT_EQ(target.GetSystemConfigPath(), "/elsewhere/system.ini");
  EXPECT_EQ(target.GetMyVantorIniFile(), "/elsewhere/mine.ini");
  for (const auto& [key, store] : source.Variables())
    EXPECT_EQ(target.Variables().at(key).param, store.param) << key;
}

TEST(Store, AssignedObjectKeepsItsOwnSlots) {
  ConfHolder source;
  ConfHolder target;
  // Each store entry holds a pointer to its value, so the assignment must copy the values and not
  // the pointers; otherwise the writes below would change source.
  target = source;
  target.SetValueS("GUI_ScannerPath", "/only/target");
  target.GetValueV("FilesTypes").clear();
  EXPECT_EQ(target.GetValueS("UD_ProgramPath"), "/only/target");
  EXPECT_NE(source.GetValueS("GUI_ScannerPath"), "/only/target");
  EXPECT_EQ(source.GetValueV("FilesTypes").size(), 60u);
}

TEST(Store, SelfAssignmentChangesNothing) {
  ConfHolder conf;
  Scramble(conf);
  const std::string before = Snapshot(conf);
  ConfHolder& alias = conf;
  // The source is the object itself, so the operator must not empty or reset anything before it
  // has read it.
  conf = alias;
  EXPECT_EQ(Snapshot(conf), before);
  EXPECT_EQ(conf.GetSystemConfigPath(), "/elsewhere/system.ini");
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (List{"A", "", "B"}));
}

TEST(Store, CopyIsEqualAndIndependent) {
  ConfHolder source;
  Scramble(source);
  ConfHolder copy(source);
  EXPECT_EQ(Snapshot(copy), Snapshot(source));
  EXPECT_EQ(copy.GetSystemConfigPath(), "/elsewhere/system.ini");
  for (const auto& [key, store] : source.Variables()) {
    EXPECT_EQ(copy.Variables().at(key).param, store.param) << key;
    // A memberwise copy would take over the pointers and leave the new object writing into the
    // source, and dangling once the source is gone. The copy has to point at its own values, with
    // the alias pair intact, as the last lines check.
    EXPECT_NE(copy._GetValue(key), source._GetValue(key)) << key << " points into the source";
  }
  copy.SetValueS("UD_ProgramPath", "/copy/only");
  EXPECT_EQ(copy.GetValueS("GUI_ScannerPath"), "/copy/only");
  EXPECT_EQ(source.GetValueS("GUI_ScannerPath"), "/moved/scanner");
}

TEST(Store, SetValuesFromSetCopiesOnlyTheSelectedGroup) {
  ConfHolder source;
  // By default the first switch is off and the second on, so both are flipped here to make the
  // transfer visible; GUI_ShowMenu and ScanPriority are changed as well to show that they stay
  // behind.
  source.SetValueB("GUI_AutoClearStatisticAtExit", true);
  source.SetValueB("GUI_AutoSaveSettingsAtExit", false);
  source.SetComment("GUI_AutoSaveSettingsAtExit", true);
  source.SetValueB("GUI_ShowMenu", false);  // options group, not exit
  source.SetValueI("ScanPriority", 3);

  ConfHolder target;
  target.SetValuesFromSet(source, VS::VarParam(VS::ParamExit));
  EXPECT_TRUE(target.GetValueB("GUI_AutoClearStatisticAtExit"));
  EXPECT_FALSE(target.GetValueB("GUI_AutoSaveSettingsAtExit"));
  EXPECT_TRUE(target.GetComment("GUI_AutoSaveSettingsAtExit"));  // param taken over
  EXPECT_TRUE(target.GetValueB("GUI_ShowMenu"));
  EXPECT_EQ(target.GetValueI("ScanPriority"), 0);
}

TEST(Store, SetValuesFromSetSelectsByThisObjectsParam) {
  ConfHolder source;
  source.SetValueI("ScanPriority", 7);  // clears the flag in source
  source.SetValueI("MaxLogSize", 1);
  ConfHolder target;  // ScanPriority is commented here, MaxLogSize is not
  // The selector is matched against the params of target, not of source: ScanPriority is taken
  // although source has cleared its flag, while MaxLogSize keeps 512 although source has 1. Since
  // the param is copied along, the match must be made before the flag is overwritten.
  target.SetValuesFromSet(source, VS::VarParam(VS::ParamCommented));
  EXPECT_EQ(target.GetValueI("ScanPriority"), 7);
  EXPECT_FALSE(target.GetComment("ScanPriority"));
  EXPECT_EQ(target.GetValueI("MaxLogSize"), 512);
}

TEST(Store, SetValuesFromSetWithTheAdvancedGroup) {
  ConfHolder source;
  Scramble(source);
  ConfHolder target;
  target.SetValuesFromSet(source, VS::VarParam(VS::ParamAdvanced));
  EXPECT_EQ(target.GetValueI("ScanPriority"), -5);
  EXPECT_EQ(target.GetValueV("FilesTypes"), (List{"A", "", "B"}));
  // The param travels with the value, so the flag that Scramble set on FilesTypes arrives too.
  EXPECT_TRUE(target.GetComment("FilesTypes"));
  EXPECT_EQ(target.GetValueS("ScanFiles"), "ByFormat");
  // not in the advanced group
  EXPECT_EQ(target.GetValueV("ExcludePaths").size(), 4u);
  EXPECT_NE(target.GetValueS("GUI_ScannerPath"), "/moved/scanner");
  EXPECT_NE(target.GetMyVantorIniFile(), "/elsewhere/mine.ini");
  EXPECT_NE(target.GetSystemConfigPath(), "/elsewhere/system.ini");
}

TEST(Store, SetValueCopiesOneVariableAndItsParam) {
  ConfHolder source;
  source.SetValueS("SyslogPriority", "Error");
  source.SetComment("SyslogPriority", true);
  source.SetValueI("MaxLogSize", 9);
  ConfHolder target;
  // SyslogPriority starts out commented, so the flag is cleared in target to prove that the true
  // below comes from source.
  target.SetComment("SyslogPriority", false);
  EXPECT_TRUE(target.SetValue("SyslogPriority", source));
  EXPECT_EQ(target.GetValueS("SyslogPriority"), "Error");
  EXPECT_TRUE(target.GetComment("SyslogPriority"));
  EXPECT_EQ(target.GetValueI("MaxLogSize"), 512);
}

TEST(Store, IsPathExludeIsAPlainPrefixTest) {
  ConfHolder conf;
  // Only the leading characters count, without regard to path components: /procfs/x is excluded by
  // /proc. The item with a trailing slash matches what lies below the folder but not the folder's
  // own name, and neither case nor a doubled slash is evened out.
  conf.GetValueV("ExcludePaths") = {"/proc", "/sys", "/home/u/.vantor/"};
  struct Case {
    const char* path;
    bool excluded;
  } cases[] = {
      {"/proc", true}, {"/procfs/x", true}, {"/proc/1/mem", true},       {"/sys/kernel", true},
      {"/pro", false}, {"/PROC", false},    {"/home/u/.vantor/x", true}, {"/home/u/.vantor", false},
      {"", false},     {"proc", false},     {"//proc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(conf.IsPathExlude(c.path), c.excluded) << c.path;
}

TEST(Store, IsPathExludeWithAnEmptyItemExcludesEverything) {
  ConfHolder conf;
  conf.GetValueV("ExcludePaths") = {"/proc", ""};
  // An empty item is a prefix of any path, even of an empty one, whereas an empty list excludes
  // nothing.
  EXPECT_TRUE(conf.IsPathExlude("/anything"));
  EXPECT_TRUE(conf.IsPathExlude(""));
  conf.GetValueV("ExcludePaths").clear();
  EXPECT_FALSE(conf.IsPathExlude("/proc"));
}

TEST(Store, IsExtInFilesTypesWithTheDefaultMasks) {
  ConfHolder conf;
  // Extensions are given without the dot and compared without regard to case. A mask has to cover
  // the whole extension, so exe matches but ex, exe2 and .exe do not.
  struct Case {
    const char* ext;
    bool listed;
  } cases[] = {
      {"exe", true},   {"EXE", true}, {"Ov5", true},  {"theme", true}, {"the", true},
      {"cls", true},   {"r00", true}, {"txt", false}, {"", false},     {"ex", false},
      {"exe2", false}, {"so", true},  {"s", false},   {"EML", true},   {".exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(conf.IsExtInFilesTypes(c.ext), c.listed) << c.ext;
}

TEST(Store, IsExtInFilesTypesWithOwnMasks) {
  ConfHolder conf;
  conf.GetValueV("FilesTypes").clear();
  EXPECT_FALSE(conf.IsExtInFilesTypes("exe"));
  EXPECT_FALSE(conf.IsExtInFilesTypes(""));
  // The question mark stands for one character: D?C takes doc, but docx has an x left over. The
  // empty mask fits only an empty extension, so it does not let docx through.
  conf.GetValueV("FilesTypes") = {"", "D?C"};
  EXPECT_TRUE(conf.IsExtInFilesTypes(""));
  EXPECT_TRUE(conf.IsExtInFilesTypes("doc"));
  EXPECT_FALSE(conf.IsExtInFilesTypes("docx"));
}

TEST(Store, ProcessWideObjects) {
  // Several threads may make the first call together.
  std::vector<ConfHolder*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes an element of its own and the vector is not resized, so no lock is needed;
  // the joins come before the results are read.
  for (std::size_t n = 0; n < seen.size(); ++n)
    threads.emplace_back([&seen, n] { seen[n] = &getMainConf(); });
  for (std::thread& t : threads) t.join();
  for (ConfHolder* p : seen) EXPECT_EQ(p, &getMainConf());
  EXPECT_EQ(&getAdvancedConf(), &getAdvancedConf());
  EXPECT_NE(&getMainConf(), &getAdvancedConf());
  // This value stays in the process-wide object after the test, so another test in the same
  // process must not count on its defaults.
  getMainConf().SetValueI("ScanPriority", 11);
  EXPECT_EQ(getMainConf().GetValueI("ScanPriority"), 11);
  EXPECT_EQ(getAdvancedConf().GetValueI("ScanPriority"), 0);
}

TEST(Store, LowerCaseMapPointsAtTheSameSlots) {
  ConfHolder conf;
  const auto lower = conf.ConvertVarNamesToLowCase();
  // The full count also shows that no two names become equal in lower case.
  ASSERT_EQ(lower.size(), 103u);
  for (const ExpectedKey& k : ExpectedCatalogue()) {
    std::string name = k.key;
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto it = lower.find(name);
    ASSERT_NE(it, lower.end()) << name;
    // The entries hold the addresses of conf's own values and not copies, so the map is of use
    // only while conf lives.
    EXPECT_EQ(it->second.value, conf._GetValue(k.key)) << name;
    EXPECT_EQ(it->second.type, k.type) << name;
    EXPECT_EQ(it->second.param, conf.Variables().at(k.key).param) << name;
  }
  EXPECT_EQ(lower.count("ud_programpath"), 1u);
  EXPECT_EQ(lower.at("ud_programpath").value, lower.at("gui_scannerpath").value);
}

TEST(Store, DestructionWritesNothing) {
  vt_test::TempDir dir;
  const std::string file = dir / "never.ini";
  {
    // The inner block ends the object's life before the checks. Listing the folder also catches a
    // file written under another name.
    ConfHolder conf;
    conf.SetMyVantorIniFile(file);
    conf.SetValueI("ScanPriority", 4);
  }
  EXPECT_FALSE(vt_test::Exists(file));
  EXPECT_TRUE(vt_test::ListDir(dir.path()).empty());
}

}  // namespace
