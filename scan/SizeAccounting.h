// The done bytes are summed off the main thread. Finding an object's size
// is a system call or more, and at the report's pace that would be most of
// the window's time. The report parser queues the names of the top-level
// objects it meets; accounting threads find their sizes and add them to
// the done bytes of the run they were queued in. A name of a run that has
// ended (ResetDoneBytes) is dropped, and its size never reaches a later run.
// The queue is bounded: the parser waits while it is full, so a scanner far
// ahead of the disk cannot make it grow without end.
#pragma once

#include <cstddef>
#include <string>

// How a name's size is found: true with `size` set when the object exists.
// Runs on the accounting threads.
using SizeProbe = bool (*)(const std::string& name, unsigned long& size);

// Names waiting for the accounting threads, at most (the parser waits beyond).
constexpr std::size_t kSizeQueueCapacity = 4096;
// Names the parser collects before it hands them over in one go.
constexpr std::size_t kSizeBatch = 256;

// Sets how sizes are found, returns the previous probe (a plain stat at
// first). Set it while no name is waiting.
SizeProbe SetSizeProbe(SizeProbe probe);

// Queues `name` for the current run (main thread). It is handed to the
// accounting threads with the next full batch or SizeAccountingHandOff.
void AccountSizeLater(std::string name);

// Hands the collected names to the accounting threads now (main thread).
void SizeAccountingHandOff();

// Hands over, then waits until every name handed over so far has been
// accounted or dropped, at most `timeoutMicros`. True when nothing is left.
bool SizeAccountingSettle(long long timeoutMicros);

// Names handed over and not yet accounted or dropped.
std::size_t SizeAccountingWaiting();

// Ends and joins the accounting threads; names still waiting are dropped.
// Runs at exit by itself; a later name starts them again.
void SizeAccountingStop();
