// The scanner's standard output on the main loop: the read end of the scan
// pipe, drained whenever it is readable and handed to the report parser.
#pragma once

#include <glib.h>

#include <cstddef>

// Watches `fd` (the read end of a scan pipe) on the main loop. The watch
// ends at the end of the stream, closing `fd`.
void ReportChannelOpen(int fd);

// How many scan pipes are still watched (a finished run leaves none once
// its report has been read to the end).
int OpenReportChannels();

// Reads what the open scan pipes hold right now, up to their end where the
// writers are gone, but no more than `maxBytes` from each and for no longer
// than `maxMicros`. The end-of-run reset calls it first, so that the last
// lines of a scanner that has ended are handled before the window resets;
// Stop calls it while it waits, so that a scanner that is writing its last
// lines into a full pipe can end.
void ReportChannelsDrain(std::size_t maxBytes = 1024 * 1024, gint64 maxMicros = G_USEC_PER_SEC);

// Ends the watch of every scan pipe still open and closes our read ends;
// an unfinished last line is handled as a line. The end-of-run reset calls
// it after its last drain: a process the scanner left behind may hold the
// write end open for as long as it likes, but the run is over.
void ReportChannelsClose();

extern "C" {
// The watch's callback. One run handles a bounded amount and then yields to
// the main loop; the rest comes with the next run.
gboolean inputCallback(GIOChannel* channel, GIOCondition condition, gpointer data);
}
