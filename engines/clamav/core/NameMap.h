// What a ClamAV signature name means in the report. ClamAV names read
// "Platform.Category.Name-Id" ("Win.Trojan.Agent-1234"), potentially
// unwanted programs "PUA.Platform.Category.Name", heuristic alerts
// "Heuristics.Kind...", and any of them may end in ".UNOFFICIAL" (a
// signature outside the official databases). The program knows a fixed
// set of phrases; this one table says which a name gets.
#pragma once

#include <string_view>

#include "core/Settings.h"

namespace vtclam {

enum class Kind {
  Infected,    // "infected with NAME": InfectedFiles
  Suspicious,  // "probably infected with NAME": SuspiciousFiles
  Adware,      // ActionAdware
  Dialer,      // ActionDialers
  Joke,        // ActionJokes
  Riskware,    // ActionRiskware
  Hacktool,    // ActionHacktools
  // Not findings: what could not be checked, written as error verdicts.
  Encrypted,     // "cannot open file with error: " and why
  NestingLimit,  // "nesting limit!"
  TooBig,        // "not enough memory to extract!"
  TimeLimit,     // "scanning of this object is aborted"
};

struct Meaning {
  Kind kind;
  // The phrase the line carries. For findings it is followed by a blank
  // and the name; for the others it follows " - ".
  const char* phrase;
};

Meaning MeaningOf(std::string_view clamName);

inline bool IsFinding(Kind kind) {
  return kind <= Kind::Hacktool;
}

// The action key that applies to a finding of this kind on a plain file.
Action ActionFor(const Settings& settings, Kind kind);

}  // namespace vtclam
