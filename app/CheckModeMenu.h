// Inside the shell: the translation of the check-mode descriptions.
#pragma once

// Replaces the three check-mode markups by their translations; only the
// first call after the catalogue is bound looks them up.
void TranslateCheckModeMarkups();
