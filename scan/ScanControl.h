// The pieces of a scan run that the rest of the program knows by name: the
// run's globals, written only by the run's owner (scan/ScanRun.h), the two
// temporary files and the targets, and the scanner's command line.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <deque>
#include <string>
#include <vector>

#include "results/ResultTree.h"  // Cureing, which the results read too

// The running scanner child; 0 when none runs.
extern pid_t ScannerPid;
// The run's target list and scanner configuration; empty when none.
extern std::string ScanListFile;
extern std::string ScanConfFile;
// The run's targets in list order.
extern std::deque<std::string> ScanTargets;

// Everything the child needs, made in the parent before fork: between fork
// and execv the child may neither allocate nor take a lock, since other
// threads of the program may hold them.
struct ScannerLaunch {
  std::string program;
  std::vector<std::string> args;
  std::vector<char*> argv;  // points into args, null-terminated
  std::string echo;         // the command line as standard error shows it
};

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
// The same two builders over targets that do not come from the main
// window (the scan command has no window): `paths` in place of the ticked
// targets, and `model`'s ticked top-level rows in place of the results
// view's.
void PrepareScanListOf(const std::deque<std::string>& paths, std::string& listFile,
                       std::string& confFile, std::string& option,
                       std::deque<std::string>& targets, std::string* problem = nullptr);
void PrepareCureListOf(GtkTreeModel* model, std::string& listFile, std::string& confFile,
                       std::string& option, std::deque<std::string>& targets,
                       std::string* problem = nullptr);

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
