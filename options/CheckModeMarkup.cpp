/*
 * Holds the descriptions of the three check modes as Pango markup, reached through pointers that
 * start at the source text and move to the translations on the first call of
 * TranslateCheckModeMarkups.
 */
#include "options/CheckModeMarkup.h"

#include <glib/gi18n-lib.h>

namespace {

// N_ marks the text for extraction and leaves it unchanged. The whole string, tags included, is
// the key for its translation, so any edit here loses the existing one until the catalogues
// follow.
const char kFastMarkup[] =
    N_("<span foreground=\"#757575\" size=\"medium\" weight=\"bold\">"
       "Only the files whose internal layout allows them to contain virus codes are scanned; "
       "archives and symlink objects are not scanned;\n"
       "the heuristic analyser is disabled.\n"
       "\n"
       " The scanning is a lot quicker than in the Full check mode, at the expense of reduced "
       "protection reliability.</span>");

const char kFullMarkup[] =
    N_("<span foreground=\"#757575\" size=\"medium\" weight=\"bold\">"
       "All selected objects are scanned, including archives and symlink objects; the heuristic "
       "analyzer is enabled.\n"
       "\n"
       "This mode is recommended for everyday computer scanning.\n"
       " It is slower than the Fast check mode, but has a much higher level of protection."
       "</span>");

const char kAdvancedMarkup[] =
    N_("<span foreground=\"#757575\" size=\"medium\" weight=\"bold\">"
       "<span style=\"italic\" size=\"large\" foreground=\"#555555\">"
       "This mode is intended for experienced users only.</span>\n"
       "\n"
       "It allows to adjust the parameters which determine the checking thoroughness level "
       "manually.\n"
       "Click the Advanced Options button below to customize the parameters.</span>");

}  // namespace

// Usable before translation too, showing the source text; readers should take the pointer anew
// after the switch.
const char* FastMarkup = kFastMarkup;
const char* FullMarkup = kFullMarkup;
const char* AdvancedMarkup = kAdvancedMarkup;

// Call it once the locale and message domain are set up: the lookup happens a single time, and
// later calls return early and keep its result.
void TranslateCheckModeMarkups() {
  static bool translated = false;
  if (translated) return;
  translated = true;
  FastMarkup = _(kFastMarkup);
  FullMarkup = _(kFullMarkup);
  AdvancedMarkup = _(kAdvancedMarkup);
}
