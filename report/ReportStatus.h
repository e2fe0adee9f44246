// The window side of the report: the status bar line and the end of a
// report stream.
#pragma once

#include <string>

// Shows the latest report line's object in the status bar now, if it has
// not been shown yet. Lines only note their text; it is shown at most
// every 50 ms and when a read of the report ends.
void ReportStatusFlush();

// Replaces the status bar text at once (context 0), dropping a text that
// waits to be shown.
void ReportStatusShow(const std::string& text);

// The report stream has ended: an unfinished last line is handled as a
// line, so that it is not joined to the next run's first line, and the
// progress bar shows the sizes of every object the report named.
void ReportEndOfStream();
