// The user's quarantine as the program uses it: the folder the settings
// name (or the one in the per-user tree), opened once and kept open, and
// opened again when the settings or HOME point elsewhere.
#pragma once

#include <string>
#include <vector>

#include "quarantine/Store.h"

namespace quarantine {

// The folder of the user's quarantine: the program's setting, or
// "quarantine" in the per-user tree when that is empty.
std::string UserFolder();

// The user's store, opened (and its folder made) on first use; null, with
// the reason in `problem`, when it cannot be used.
Store* UserStore(std::string* problem);

// What start-up does once the settings are read: opens the store and
// finishes or undoes what a crash cut short. `notes` gets what recovery
// did or could not do, `problem` why the store cannot be used at all
// (then nothing was recovered). Another program holding the store is no
// fault: it puts its own changes in order.
void OpenAtStartUp(std::vector<std::string>* notes, std::string* problem);

// Closes the store, so that the next use opens the folder in force then.
void ForgetUserStore();

}  // namespace quarantine
