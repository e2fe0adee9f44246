// Starting the outside programs of the support page (the browser, the mail
// program and send-pr, as the installation names them). Every command is an argument vector that no
// shell reads, so no file name or setting can change what runs.
#pragma once

#include <string>
#include <vector>

namespace options {

// The browser that opens pages and documents: `browser` when it is an
// executable file, else the desktop's opener, xdg-open.
std::string BrowserOrOpener(const std::string& browser);

// Starts argv in the background and returns at once; the child is not
// left as a zombie. A program that cannot be started is noted on standard
// error only.
void StartInBackground(const std::vector<std::string>& argv);

// Runs argv and waits for it to end. True when it ran and ended with
// status 0; otherwise false, and `why` (when given) says what happened in
// a sentence for the user. A program that cannot be started is also noted
// on standard error.
bool RunAndWait(const std::vector<std::string>& argv, std::string* why = nullptr);

// Opens `url` with BrowserOrOpener of the installation's browser.
void OpenInBrowser(const std::string& url);

}  // namespace options
