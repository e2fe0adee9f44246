// One scan run: the two start toggles turned into a run of the external
// scanner over a list of targets, its stop on request, and the reset when
// the scanner has ended.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <deque>
#include <string>
#include <vector>

// The run being started or running is a cure run (set by the Cure button,
// cleared by the end-of-run reset).
extern bool Cureing;
// The running scanner child; 0 when none runs.
extern pid_t ScannerPid;
// The run's target list and scanner configuration; empty when none.
extern std::string ScanListFile;
extern std::string ScanConfFile;
// The run's targets in list order.
extern std::deque<std::string> ScanTargets;

// The scanner executable. Test seam: GUI tests point it at the stand-in
// scanner of their build; the program never changes it, so it stays the
// installation's scanner.
extern std::string ScannerProgramPath;
// How long the child waits before it starts the scanner, in milliseconds.
// Test seam like the path: tests that start many runs shorten it.
extern long ScannerStartDelayMs;

// Everything the child needs, made in the parent before fork: between fork
// and execv the child may neither allocate nor take a lock, since other
// threads of the program may hold them.
struct ScannerLaunch {
  std::string program;
  std::vector<std::string> args;
  std::vector<char*> argv;  // points into args, null-terminated
  std::string echo;         // the command line as standard error shows it
};

extern "C" {
// Becoming active starts a scan run, becoming inactive stops it.
int on_StartButton_toggled(GtkWidget* widget, gpointer data);
// The SIGCHLD reaction: only tells the main loop that a child ended.
void handler_sigchild(int signal);
}

// A normal scan: the two temporary files, then the ticked targets of the
// target list without neighbouring repeats, written to the list file;
// `option` is "-fl" when there is any target. When there are targets but
// the run cannot be prepared (a temporary file that cannot be made or
// written, a name that the one-name-a-line list cannot hold), `targets`
// stays empty and `problem`, where given, says why for the status bar.
void PrepareScanList(std::string& listFile, std::string& confFile, std::string& option,
                     std::deque<std::string>& targets, std::string* problem = nullptr);
// A cure run: the two temporary files, then the canonical paths of the
// ticked top-level results; `option` is "-cu" when there is any. Fails as
// PrepareScanList does.
void PrepareCureList(std::string& listFile, std::string& confFile, std::string& option,
                     std::deque<std::string>& targets, std::string* problem = nullptr);

// The status bar text of a run that could not start, with the system's
// text for `error`.
std::string ScanStartProblem(int error);

// Creates an empty file from a template ending in "XXXXXX"; returns its
// name, or "" when it cannot be created.
std::string CreateTempFile(std::string templ);

// Writes the scanner configuration to `confFile` and builds the command
// line: the scanner, the option, "-@+" joined to the list file and "-ini="
// joined to the configuration file.
ScannerLaunch PrepareVantorScanner(const std::string& listFile, const std::string& confFile,
                                   const std::string& option);

// In the child, after fork: echoes the prepared command line to standard
// error and replaces the process by the scanner. Returns only when the
// scanner could not be started. Async-signal-safe.
void StartVantorScanner(const ScannerLaunch& launch);

// The end-of-run reset: reaps the scanner, removes both temporary files and
// restores the controls. Runs on the main loop once the recorded scanner
// has ended.
void ScanRunEnded();
