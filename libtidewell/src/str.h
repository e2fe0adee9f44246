// Separators and words for formatted output. Each array is exactly as long
// as its text plus the terminating zero, so sizeof gives the length + 1.
#ifndef TIDEWELL_STR_H
#define TIDEWELL_STR_H

extern const char pusto[1];      // ""
extern const char not_exist[8];  // " (null)"
extern const char err[7];        // " error"
extern const char _colon[4];     // " : "
extern const char _pipe[4];      // " | "
extern const char _eq[4];        // " = "
extern const char _ok[4];        // " ok"
extern const char _no[4];        // " no"
extern const char _true[6];      // " true"
extern const char _false[7];     // " false"
extern const char _comma[4];     // " ; " (a semicolon, not a comma)
extern const char _hex[17];      // "0123456789ABCDEF"
extern const char main_LOG[5];   // "main"
extern const char _undef[8];     // "(undef)"

#endif  // TIDEWELL_STR_H
