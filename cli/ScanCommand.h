// vantor-scan: a scan without a display. It runs the scanner exactly as
// the window does — the user's settings, the same configuration and list
// files, the same report reader filling the same results model — through
// the program's one owner of scan runs on a GLib main loop, and records
// every run in the history.
#pragma once

#include <deque>
#include <string>

class ConfHolder;
class ProgramSettings;

namespace scancommand {

// The targets the window starts with and scans when Start is pressed
// untouched: the default paths of the settings (those under the working
// directory relative to it, as the target list shows them), with the
// targets the user added and without those removed or unticked.
std::deque<std::string> SavedTargets(const ConfHolder& conf, const ProgramSettings& settings);

// The whole command, as main() runs it: returns its exit status.
int VantorScanMain(int argc, char** argv);

}  // namespace scancommand
