// The one table from ClamAV's signature names to the report's phrases.
#include <gtest/gtest.h>

#include <cstring>

#include "core/NameMap.h"

namespace vtclam {
namespace {

// Checks how a signature name is turned into a kind and a report phrase, and how that kind then
// selects an action. The table pairs names with the result expected of MeaningOf, and the first
// test walks it row by row, also asking IsFinding about the kind. The second test sends the kind
// from MeaningOf on to ActionFor together with a Settings object, so it covers the whole path from
// name to action. A new naming rule needs a row here, and a new action key needs a line in the
// second test.
struct Row {
  const char* name;
  Kind kind;
  const char* phrase;
};

// The deciding word may stand in different fields: Adware is second in Win.Adware.Agent-1 but
// third in PUA.Win.Adware.OpenCandy-1. The last rows pin the fallbacks: an unknown PUA name is
// Riskware, while a bare "Heuristics" or an empty name is Infected.
constexpr Row kRows[] = {
    {"Win.Trojan.Agent-1234", Kind::Infected, "infected with"},
    {"Win.Trojan.Agent-1234.UNOFFICIAL", Kind::Infected, "infected with"},
    {"clam.exe.UNOFFICIAL", Kind::Infected, "infected with"},
    {"Eicar-Signature", Kind::Infected, "infected with"},
    {"Clamav.Test.File-6", Kind::Infected, "infected with"},
    {"Win.Adware.Agent-1", Kind::Adware, "contains an advertising software"},
    {"Txt.Joke.Hoax-2", Kind::Joke, "contains a joke (hoax) program"},
    {"Win.Dialer.Agent-3", Kind::Dialer, "contains a dialer program"},
    {"PUA.Win.Adware.OpenCandy-1", Kind::Adware, "contains an advertising software"},
    {"PUA.Win.Dialer.Generic", Kind::Dialer, "contains a dialer program"},
    {"PUA.Win.Joke.Flipper", Kind::Joke, "contains a joke (hoax) program"},
    {"PUA.Win.Tool.NetCat-1", Kind::Hacktool, "contains an intrusion tool"},
    {"PUA.Win.Tool.Keygen-5.UNOFFICIAL", Kind::Hacktool, "contains an intrusion tool"},
    {"PUA.Win.RAT.Radmin", Kind::Hacktool, "contains an intrusion tool"},
    {"PUA.Win.Packer.Upx", Kind::Riskware, "contains a potentially dangerous software"},
    {"PUA.Win.Coinminer.X", Kind::Riskware, "contains a potentially dangerous software"},
    {"PUA.Andr.Trojan.Y", Kind::Riskware, "contains a potentially dangerous software"},
    {"Heuristics.Phishing.Email.SpoofedDomain", Kind::Suspicious, "probably infected with"},
    {"Heuristics.Broken.Executable", Kind::Suspicious, "probably infected with"},
    {"Heuristics.OLE2.ContainsMacros", Kind::Suspicious, "probably infected with"},
    {"Heuristics.Encrypted.Zip", Kind::Encrypted, "cannot open file with error: "},
    {"Heuristics.Encrypted.PDF", Kind::Encrypted, "cannot open file with error: "},
    {"Heuristics.Limits.Exceeded.MaxRecursion", Kind::NestingLimit, "nesting limit!"},
    {"Heuristics.Limits.Exceeded.MaxFileSize", Kind::TooBig, "not enough memory to extract!"},
    {"Heuristics.Limits.Exceeded.MaxScanSize", Kind::TooBig, "not enough memory to extract!"},
    {"Heuristics.Limits.Exceeded.MaxFiles", Kind::TooBig, "not enough memory to extract!"},
    {"Heuristics.Limits.Exceeded.MaxScanTime", Kind::TimeLimit,
     "scanning of this object is aborted"},
    // Only the field's own word counts, not a word that starts with it.
    {"Win.Adwarex.Agent-1", Kind::Infected, "infected with"},
    {"PUA.Win.Toolbar.Ask", Kind::Riskware, "contains a potentially dangerous software"},
    {"Heuristics", Kind::Infected, "infected with"},
    {"", Kind::Infected, "infected with"},
};

TEST(NameMapTest, EveryKindOfNameGetsItsPhrase) {
  for (const Row& row : kRows) {
    const Meaning m = MeaningOf(row.name);
    EXPECT_EQ(m.kind, row.kind) << row.name;
    // The phrases are C strings, so STREQ compares their text; EXPECT_EQ would compare addresses.
    EXPECT_STREQ(m.phrase, row.phrase) << row.name;
    // This relies on the order in which Kind declares its values: those up to and including
    // Hacktool count as findings. Moving or inserting a value there changes what is expected here.
    EXPECT_EQ(IsFinding(m.kind), row.kind <= Kind::Hacktool) << row.name;
  }
}

TEST(NameMapTest, EachFindingFollowsItsOwnActionKey) {
  Settings s;
  s.infected = Action::Delete;
  s.suspicious = Action::Cure;
  s.adware = Action::Delete;
  s.hacktools = Action::Cure;
  EXPECT_EQ(ActionFor(s, MeaningOf("Win.Trojan.X-1").kind), Action::Delete);
  EXPECT_EQ(ActionFor(s, MeaningOf("Heuristics.Broken.Executable").kind), Action::Cure);
  EXPECT_EQ(ActionFor(s, MeaningOf("PUA.Win.Adware.X").kind), Action::Delete);
  EXPECT_EQ(ActionFor(s, MeaningOf("PUA.Win.Tool.X").kind), Action::Cure);
  // No key was set for this kind, so Report shows that it does not borrow the Delete given to
  // infected objects.
  EXPECT_EQ(ActionFor(s, MeaningOf("PUA.Win.Packer.X").kind), Action::Report);
  EXPECT_EQ(ActionFor(s, MeaningOf("Heuristics.Encrypted.Zip").kind), Action::Report);
}

}  // namespace
}  // namespace vtclam
