// The check-mode presets, and the one last applied mode of the process.
#include "config/CheckMode.h"

#include <gtest/gtest.h>

#include "ExpectedCatalogue.h"
#include "config/ConfHolder.h"

namespace {

using vt_test::ExpectedCatalogue;
using vt_test::ExpectedKey;

// Values and flags of every key, for comparing whole objects.
std::string State(const ConfHolder& conf) {
  // Builds one line per catalogue key from Describe, with " #" added where the commented flag is
  // set. Objects that agree in every catalogued value and flag give equal strings, so a test can
  // compare a whole object before and after a call.
  std::string all;
  for (const ExpectedKey& k : ExpectedCatalogue())
    all += vt_test::Describe(conf, k) + (conf.GetComment(k.key) ? " #\n" : "\n");
  return all;
}

// The keys whose value or flag differ between two objects.
std::vector<std::string> Changed(const ConfHolder& a, const ConfHolder& b) {
  // Collects keys in catalogue order, so the lists that tests expect must be in ascending key
  // order too. A key is listed once even when both its value and its flag differ.
  std::vector<std::string> keys;
  for (const ExpectedKey& k : ExpectedCatalogue()) {
    // SameValue needs no using-declaration: argument-dependent lookup finds it in vt_test through
    // the ExpectedKey argument.
    if (!SameValue(a, b, k) || a.GetComment(k.key) != b.GetComment(k.key)) keys.push_back(k.key);
  }
  return keys;
}

// Differs from Full, Fast and Advanced, so whichever of them a test applies first is a change of
// mode.
const Mode kNoMode = static_cast<Mode>(99);

class CheckMode : public testing::Test {
 protected:
  // The last applied mode belongs to the process: bring it to a known state
  // with a value that changes no variable.
  void SetUp() override {
    ConfHolder scratch;
    // Applying the mode last applied is skipped, even for another object. Without this call, a
    // test that starts with Full after one that ended with Full would see its first SetMode do
    // nothing.
    SetMode(scratch, kNoMode);
    // Checks that the reset itself left a fresh object at its defaults, values and flags alike.
    ASSERT_EQ(State(scratch), State(ConfHolder()));
  }
};

TEST_F(CheckMode, FullOnDefaults) {
  ConfHolder conf;
  const ConfHolder before;
  SetMode(conf, Full);
  EXPECT_TRUE(conf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 0);
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "All");
  EXPECT_TRUE(conf.GetValueB("CheckArchives"));
  EXPECT_TRUE(conf.GetValueB("FollowLinks"));
  // Among the values only FollowLinks changes; two flags change with it.
  std::vector<std::string> values;
  for (const ExpectedKey& k : ExpectedCatalogue())
    if (!SameValue(conf, before, k)) values.push_back(k.key);
  // The other presets checked above equal the defaults already, so they don't show up here.
  EXPECT_EQ(values, (std::vector<std::string>{"FollowLinks"}));
  EXPECT_TRUE(conf.GetComment("FilesTypes"));
  EXPECT_FALSE(conf.GetComment("ScanPriority"));
  // FilesTypes is here only because its flag was raised, and ScanPriority only because its flag,
  // set in a new object, was cleared.
  EXPECT_EQ(Changed(conf, before),
            (std::vector<std::string>{"FilesTypes", "FollowLinks", "ScanPriority"}));
  EXPECT_EQ(conf.GetValueS("GUI_CheckMode"), "Full");
}

TEST_F(CheckMode, FastOnDefaults) {
  ConfHolder conf;
  const ConfHolder before;
  // A new object has this flag clear. Raising it first lets the later check show that Fast clears
  // it, and explains why FilesTypes is absent from the changed keys.
  conf.SetComment("FilesTypes", true);
  SetMode(conf, Fast);
  EXPECT_FALSE(conf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), -5);
  EXPECT_FALSE(conf.GetComment("FilesTypes"));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), before.GetValueV("FilesTypes"));
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "ByFormat");
  EXPECT_TRUE(conf.GetValueB("CheckArchives"));
  EXPECT_FALSE(conf.GetValueB("FollowLinks"));
  EXPECT_EQ(Changed(conf, before),
            (std::vector<std::string>{"HeuristicAnalysis", "ScanFiles", "ScanPriority"}));
  // the caller stores the mode word, not SetMode
  EXPECT_EQ(conf.GetValueS("GUI_CheckMode"), "Full");
}

TEST_F(CheckMode, FastTakesCheckArchivesFromCheckEMailFiles) {
  for (bool mail : {true, false}) {
    ConfHolder conf;
    // The first round ends in Fast, so without a different mode in between the second round's Fast
    // would be skipped.
    SetMode(conf, kNoMode);
    conf.SetValueB("CheckEMailFiles", mail);
    // Starts opposite to the mail setting, so a Fast that left CheckArchives alone would fail in
    // both rounds.
    conf.SetValueB("CheckArchives", !mail);
    SetMode(conf, Fast);
    EXPECT_EQ(conf.GetValueB("CheckArchives"), mail);
    EXPECT_EQ(conf.GetValueB("CheckEMailFiles"), mail);
  }
}

TEST_F(CheckMode, FullSetsEveryPresetWhateverWasThere) {
  ConfHolder conf;
  // Every preset starts at a value other than the one Full gives it. CheckEMailFiles and the
  // FilesTypes list are changed as well, to show that Full leaves them as they are.
  conf.SetValueB("HeuristicAnalysis", false);
  conf.SetValueI("ScanPriority", 7);
  conf.SetValueS("ScanFiles", "ByType");
  conf.SetValueB("CheckArchives", false);
  conf.SetValueB("CheckEMailFiles", false);
  conf.SetValueB("FollowLinks", false);
  conf.GetValueV("FilesTypes") = {"X"};
  SetMode(conf, Full);
  EXPECT_TRUE(conf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 0);
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "All");
  EXPECT_TRUE(conf.GetValueB("CheckArchives"));
  EXPECT_FALSE(conf.GetValueB("CheckEMailFiles"));
  EXPECT_TRUE(conf.GetValueB("FollowLinks"));
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (ConfHolder::StringList{"X"}));
}

TEST_F(CheckMode, SameModeTwiceIsSkippedForAnyObject) {
  ConfHolder main;
  ConfHolder options;
  // Fast would turn this off, so an unchanged state proves that the second call was skipped
  // although this object never had the mode applied.
  options.SetValueB("HeuristicAnalysis", true);
  const std::string before = State(options);
  SetMode(main, Fast);
  SetMode(options, Fast);
  EXPECT_EQ(State(options), before);
}

TEST_F(CheckMode, RepeatedFullDoesNothingEvenAfterChanges) {
  ConfHolder conf;
  SetMode(conf, Full);
  // Full would undo both changes if it ran again; their survival shows that the skip depends on
  // the mode, not on the object's values.
  conf.SetValueB("FollowLinks", false);
  conf.SetValueI("ScanPriority", 3);
  const std::string before = State(conf);
  SetMode(conf, Full);
  EXPECT_EQ(State(conf), before);
}

TEST_F(CheckMode, AdvancedChangesNothingButCountsAsTheLastMode) {
  ConfHolder conf;
  SetMode(conf, Fast);
  // Moves two values away from what Fast sets, so that the last call has something visible to
  // restore.
  conf.SetValueB("HeuristicAnalysis", true);
  conf.SetValueI("ScanPriority", 0);
  const std::string before = State(conf);
  SetMode(conf, Advanced);
  EXPECT_EQ(State(conf), before);
  SetMode(conf, Fast);  // applied again: the last mode was Advanced
  EXPECT_FALSE(conf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), -5);
}

TEST_F(CheckMode, UnknownModeChangesNothingButCountsAsTheLastMode) {
  ConfHolder conf;
  SetMode(conf, Full);
  // Stays false through the unknown mode and turns true only when Full runs again.
  conf.SetValueB("FollowLinks", false);
  const std::string before = State(conf);
  SetMode(conf, static_cast<Mode>(-7));
  EXPECT_EQ(State(conf), before);
  SetMode(conf, Full);  // applied again: the last mode was -7
  EXPECT_TRUE(conf.GetValueB("FollowLinks"));
}

TEST_F(CheckMode, EachModeAfterAnotherIsApplied) {
  ConfHolder conf;
  conf.SetValueB("FollowLinks", false);
  SetMode(conf, Full);
  EXPECT_TRUE(conf.GetValueB("FollowLinks"));
  SetMode(conf, Fast);
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "ByFormat");
  SetMode(conf, Full);
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "All");
}

}  // namespace
