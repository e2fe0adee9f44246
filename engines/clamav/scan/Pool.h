// The scan of a run: the walk in this process, the objects in worker
// processes forked from it once the engine is compiled.
//
// Why processes, not threads: libclamav maps every file it scans, and a
// mapping undone in a process whose threads run on other cores costs a
// cross-core TLB flush each; the same compiled engine shared by forked
// processes (copy-on-write: the signatures are only read) scales with the
// cores instead. A worker is also the clean way to stop: libclamav 1.4 has
// no call that ends a scan, and a worker that is killed ends at once,
// whatever it was doing, and takes nothing of ours with it.
//
// Each worker takes one object at a time from a socket of its own (two
// are kept waiting for it, so that it never waits for the next), writes
// back the object's whole block of lines, and the run writes blocks as
// they come: the lines of one object are always together, the order of
// objects is the order they finished in.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "scan/Engine.h"
#include "scan/ObjectScan.h"
#include "scan/Output.h"

namespace vtclam {

struct RunOutcome {
  Counts counts;
  bool stopped = false;
};

// The number of workers: the cores this process may run on, unless
// VANTOR_CLAMAV_WORKERS says otherwise.
int WorkerCount();

// Scans `targets`; `stop` is set (and a byte written to `stopFd`'s other
// end) when the scan is to end.
RunOutcome RunScan(const Engine& engine, const Settings& settings, bool cureRun,
                   std::vector<std::string> targets, Output& out,
                   const volatile std::sig_atomic_t* stop, int stopFd);

}  // namespace vtclam
