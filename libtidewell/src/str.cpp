#include "str.h"

// The bounds come from the declarations; spelling each text out again in a
// static_assert catches a text that would silently be padded or cut.
#define TIDEWELL_TEXT(name, text) \
  const char name[] = text;       \
  static_assert(sizeof(name) == sizeof(text), #name " must hold exactly its text")

TIDEWELL_TEXT(pusto, "");
TIDEWELL_TEXT(not_exist, " (null)");
TIDEWELL_TEXT(err, " error");
TIDEWELL_TEXT(_colon, " : ");
TIDEWELL_TEXT(_pipe, " | ");
TIDEWELL_TEXT(_eq, " = ");
TIDEWELL_TEXT(_ok, " ok");
TIDEWELL_TEXT(_no, " no");
TIDEWELL_TEXT(_true, " true");
TIDEWELL_TEXT(_false, " false");
TIDEWELL_TEXT(_comma, " ; ");
TIDEWELL_TEXT(_hex, "0123456789ABCDEF");
TIDEWELL_TEXT(main_LOG, "main");
TIDEWELL_TEXT(_undef, "(undef)");

#undef TIDEWELL_TEXT
