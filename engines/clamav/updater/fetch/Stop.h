// A stop of the run: SIGTERM (what the updater window sends to the whole
// process group, SIGKILL two seconds later), SIGINT and SIGHUP, and the
// end of the process that started the updater.
#pragma once

namespace vtupdate {

// Installs the handlers. False when they cannot be installed.
bool InstallStop();

bool StopRequested();

// A descriptor that becomes readable once a stop is asked for.
int StopDescriptor();

}  // namespace vtupdate
