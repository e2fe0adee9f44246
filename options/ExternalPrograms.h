// Starting the outside programs of the support page: the browser, the mail
// program and send-pr. Every command is an argument vector that no shell
// reads, so no file name or setting can change what runs.
#pragma once

#include <string>
#include <vector>

namespace options {

// The programs started. They are initialised from the installation
// (paths::Browser, vendor::MailProgram(), vendor::SendPrProgram()); the
// program never changes them. Tests point them at the stand-ins.
extern std::string BrowserProgram;
extern std::string MailProgram;
extern std::string SendPrProgram;

// Starts argv in the background and returns at once; the child is not
// left as a zombie. A program that cannot be started is noted on standard
// error only.
void StartInBackground(const std::vector<std::string>& argv);

// Runs argv and waits for it to end. True when it ran and ended with
// status 0; otherwise false, and `why` (when given) says what happened in
// a sentence for the user. A program that cannot be started is also noted
// on standard error.
bool RunAndWait(const std::vector<std::string>& argv, std::string* why = nullptr);

// Opens `url` in the installation's browser, or with xdg-open when that
// browser is not an executable file.
void OpenInBrowser(const std::string& url);

}  // namespace options
