// The descriptions of the three check modes that the options dialog's
// check-mode page shows.
#pragma once

// Pango markup describing each check mode, translated once the message
// catalogue is bound (until then the untranslated text).
extern const char* FastMarkup;
extern const char* FullMarkup;
extern const char* AdvancedMarkup;

// Replaces the three markups by their translations; only the first call
// after the catalogue is bound looks them up.
void TranslateCheckModeMarkups();
