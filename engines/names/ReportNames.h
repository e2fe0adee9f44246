// How a name goes into a report line. File names, and the member names
// that whoever made an archive chose, are outside input: no name may make
// its line read as another line, another depth or another verdict to the
// program's report reader. Both scanners that speak the report write every
// name through here.
//
// - A control character would split the line or hide what follows it: it
//   is written as the recode character.
// - A name that begins with ">" would add a nesting level, and a name that
//   begins with a report phrase would be read as that phrase: "./" goes in
//   front.
// - A blank followed by a report phrase where the reader would take it
//   ("x - Ok", "y infected with Z", "a - archive ZIP") would end the name
//   there: that blank is written as the recode character, so the phrase
//   no longer follows a blank. The reader tries its phrases in a fixed
//   order and takes the first one it finds in place, so only phrases that
//   come before the line's own verdict in that order (or are the same
//   phrase) can do that; a phrase the reader would pass over ("my
//   archive", "Ok.txt", "x - infected with y" before " - Ok") keeps its
//   blank, so that the name still names the file.
#pragma once

#include <string>
#include <string_view>

namespace vtreport {

// Every phrase the program's report reader looks for, in its order.
// `afterDash`: the reader takes the phrase only after "- " (the verdicts
// that follow " - "); the others after a blank or at the line's start.
struct ReportPhrase {
  std::string_view text;
  bool afterDash;
};
extern const ReportPhrase kReportPhrases[];
extern const std::size_t kReportPhraseCount;

// The recode character of a configuration's RecodeChar value: its first
// character when that is a printable ASCII character that changes nothing
// in a line (not a blank, ">" or "-"), else "?".
char RecodeCharOf(std::string_view setting);

// Appends `name` to `out` by the rules above, for a line whose verdict
// phrase is `verdict` (one of kReportPhrases; any other text counts as
// the last). `atLineStart`: nothing stands before the name on its line (a
// top-level object's path).
void AppendName(std::string& out, std::string_view name, char recode, bool atLineStart,
                std::string_view verdict);

// The same for text that ends a line after its verdict phrase (a
// signature's name, a system error text): control characters, and blanks
// before a phrase that would be found before the verdict's own, are
// recoded; nothing is put in front.
void AppendDetail(std::string& out, std::string_view text, char recode, std::string_view verdict);

// Whole lines, each ended by "\n", with `depth` nesting marks first:
//   NAME " - " PHRASE DETAIL     (verdicts that follow " - ")
//   NAME " " PHRASE " " SIGNATURE (detections)
void AppendVerdictLine(std::string& out, int depth, std::string_view name, char recode,
                       std::string_view phrase, std::string_view detail = {});
void AppendDetectionLine(std::string& out, int depth, std::string_view name, char recode,
                         std::string_view phrase, std::string_view signature);

}  // namespace vtreport
