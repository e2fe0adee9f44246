/*
 * Sorts a signature name into a kind with its report phrase, and picks the configured action for a
 * kind. MeaningOf goes by the text of the name alone: its prefix chooses the rules, and a
 * dot-separated field then gives the kind, for some names through a table. Every result is built
 * by OfKind, which keeps kind and phrase together. Nothing here holds state, so calls may come in
 * any order.
 */
#include "core/NameMap.h"

#include <string>

namespace vtclam {
namespace {

constexpr char kInfected[] = "infected with";
constexpr char kSuspicious[] = "probably infected with";
constexpr char kAdware[] = "contains an advertising software";
constexpr char kDialer[] = "contains a dialer program";
constexpr char kJoke[] = "contains a joke (hoax) program";
constexpr char kRiskware[] = "contains a potentially dangerous software";
constexpr char kHacktool[] = "contains an intrusion tool";

struct CategoryRow {
  const char* category;  // compared without regard to case
  Kind kind;
};

// Categories of potentially unwanted programs. What is not listed is
// software that may be misused (packers, network and peer-to-peer clients,
// miners, servers): "potentially dangerous".
constexpr CategoryRow kPuaCategories[] = {
    {"Adware", Kind::Adware},     {"Dialer", Kind::Dialer},      {"Joke", Kind::Joke},
    {"Hoax", Kind::Joke},         {"Tool", Kind::Hacktool},      {"NetTool", Kind::Hacktool},
    {"PwTool", Kind::Hacktool},   {"RAT", Kind::Hacktool},       {"Spy", Kind::Hacktool},
    {"Hacktool", Kind::Hacktool}, {"Keylogger", Kind::Hacktool}, {"Exploit", Kind::Hacktool},
};

// Categories of the other names that the program has a phrase of its own
// for; every other category is malware.
constexpr CategoryRow kMalwareCategories[] = {
    {"Adware", Kind::Adware},
    {"Dialer", Kind::Dialer},
    {"Joke", Kind::Joke},
};

// Folds only A to Z, whatever the locale. Whole words must match: "Tool" does not match "NetTool".
bool SameWord(std::string_view a, const char* b) {
  const std::string_view w(b);
  if (a.size() != w.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(w[i])) return false;
  }
  return true;
}

// The `index`-th dot-separated field of `name`; empty when there is none.
std::string_view Field(std::string_view name, std::size_t index) {
  // For "PUA.Win.Adware.X" and index 2, start moves from 0 to 4 to 8, and the field is "Adware".
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
  // In the last field find gives npos; npos less start is still larger than what is left, and
  // substr cuts it to the end of the name.
  return name.substr(start, name.find('.', start) - start);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

Meaning OfKind(Kind kind) {
  switch (kind) {
    case Kind::Infected:
      return {kind, kInfected};
    case Kind::Suspicious:
      return {kind, kSuspicious};
    case Kind::Adware:
      return {kind, kAdware};
    case Kind::Dialer:
      return {kind, kDialer};
    case Kind::Joke:
      return {kind, kJoke};
    case Kind::Riskware:
      return {kind, kRiskware};
    case Kind::Hacktool:
      return {kind, kHacktool};
    case Kind::Encrypted:
      // Ends in a colon because LayerTree's RenderLayer passes the reason as the detail that goes
      // with it.
      return {kind, "cannot open file with error: "};
    case Kind::NestingLimit:
      return {kind, "nesting limit!"};
    case Kind::TooBig:
      return {kind, "not enough memory to extract!"};
    case Kind::TimeLimit:
      return {kind, "scanning of this object is aborted"};
  }
  return {Kind::Infected, kInfected};
}

}  // namespace

Meaning MeaningOf(std::string_view name) {
  constexpr std::string_view kUnofficial = ".UNOFFICIAL";
  // The suffix comes off before the fields are read, so it cannot be taken for one. A name that is
  // nothing but the suffix is kept whole.
  if (name.size() > kUnofficial.size() &&
      name.substr(name.size() - kUnofficial.size()) == kUnofficial) {
    name.remove_suffix(kUnofficial.size());
  }
  if (StartsWith(name, "Heuristics.")) {
    // The narrower prefixes must be tested before the general return below, which would make them
    // all Suspicious.
    if (StartsWith(name, "Heuristics.Encrypted.")) return OfKind(Kind::Encrypted);
    if (StartsWith(name, "Heuristics.Limits.Exceeded.")) {
      // "Heuristics.Limits.Exceeded.MaxScanTime" has "MaxScanTime" as field 3. Any other limit, or
      // an empty field, counts as TooBig.
      const std::string_view limit = Field(name, 3);
      if (limit == "MaxRecursion") return OfKind(Kind::NestingLimit);
      if (limit == "MaxScanTime") return OfKind(Kind::TimeLimit);
      return OfKind(Kind::TooBig);
    }
    return OfKind(Kind::Suspicious);
  }
  if (StartsWith(name, "PUA.")) {
    // The category is the third field here: "PUA.Win.Tool.X" is Hacktool. A missing one is empty,
    // matches no row and ends as Riskware.
    const std::string_view category = Field(name, 2);
    for (const CategoryRow& row : kPuaCategories) {
      if (SameWord(category, row.category)) return OfKind(row.kind);
    }
    return OfKind(Kind::Riskware);
  }
  // Without the "PUA." prefix the category is the second field: "Win.Joke.X" is Joke,
  // "Win.Trojan.X" Infected, and so is a name without dots.
  const std::string_view category = Field(name, 1);
  for (const CategoryRow& row : kMalwareCategories) {
    if (SameWord(category, row.category)) return OfKind(row.kind);
  }
  return OfKind(Kind::Infected);
}

Action ActionFor(const Settings& s, Kind kind) {
  switch (kind) {
    case Kind::Infected:
      return s.infected;
    case Kind::Suspicious:
      return s.suspicious;
    case Kind::Adware:
      return s.adware;
    case Kind::Dialer:
      return s.dialers;
    case Kind::Joke:
      return s.jokes;
    case Kind::Riskware:
      return s.riskware;
    case Kind::Hacktool:
      return s.hacktools;
    // Encryption and the limits have no setting of their own and are only reported. A new kind
    // also lands here until it gets a case.
    default:
      return Action::Report;
  }
}

}  // namespace vtclam
