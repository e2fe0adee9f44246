// The verdict phrases of the scanner's report, exactly as the program's
// report reader looks for them (case and trailing blanks matter).
//
// A verdict either follows the object's path after " - " (the reader cuts
// the path at its last "-"), or, for the detection phrases, after a single
// blank (the reader takes everything before the phrase as the path).
#pragma once

namespace standin {

inline constexpr char kOk[] = "Ok";
inline constexpr char kSkipped[] = "skipped";
inline constexpr char kLinkToScanned[] = "ignored because a link to scanned path";
inline constexpr char kExcluded[] = "ignored because is specified in the ExcludePaths option";
inline constexpr char kAborted[] = "scanning of this object is aborted";
inline constexpr char kWriteError[] = "write error!";
inline constexpr char kReadError[] = "read error!";
inline constexpr char kCannotOpen[] = "cannot open file with error: ";
inline constexpr char kTooLongPath[] = "got too long pathname during expansion of the path";
inline constexpr char kNoMemory[] = "no memory";
inline constexpr char kCannotStat[] = "cannot get file attributes with error: ";
inline constexpr char kDecompressionError[] = "decompression error!";
inline constexpr char kArchive[] = "archive";
inline constexpr char kCured[] = "cured!";
inline constexpr char kDeleted[] = "deleted!";
inline constexpr char kNestingLimit[] = "nesting limit!";
inline constexpr char kTooBigToExtract[] = "not enough memory to extract!";
inline constexpr char kIncurable[] = "incurable";

inline constexpr char kEngineVersion[] = "Engine version:";
inline constexpr char kShellVersion[] = "Shell version:";
inline constexpr char kTotalRecords[] = "Total virus records:";

// Every phrase the report reader knows, in its order of precedence. Names
// of signatures and the summary lines must contain none of them, or the
// reader would take a line for something it is not.
inline constexpr const char* kAllPhrases[] = {
    "Ok,",
    "Ok",
    "skipped",
    "ignored because a link to scanned path",
    "ignored because is specified in the ExcludePaths option",
    "scanning of this object is aborted",
    "write error!",
    "read error!",
    "cannot open file with error: ",
    "got too long pathname during expansion of the path",
    "no memory",
    "error read link",
    "cannot get file attributes with error: ",
    "header CRC error!",
    "decompression error!",
    "archive",
    "cured!",
    "deleted!",
    "moved!",
    "ignored!",
    "nesting limit!",
    "probably infected with",
    "infected with modification of",
    "infected with",
    "packed by",
    "immunized by",
    "not enough memory to extract!",
    "eradicated!",
    "contains an advertising software",
    "contains a dialer program",
    "contains a joke (hoax) program",
    "contains a potentially dangerous software",
    "contains an intrusion tool",
    "incurable",
    "Total virus records:",
    "Engine version:",
    "Shell version:",
};

}  // namespace standin
