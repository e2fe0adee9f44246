#include "quarantine/UserStore.h"

#include <memory>

#include "config/PerUserBase.h"
#include "config/ProgramSettings.h"

namespace quarantine {

namespace {

std::unique_ptr<Store>& Opened() {
  static std::unique_ptr<Store> store;
  return store;
}

// The name the store was asked to open: Store::folder() drops trailing
// slashes, so it is no key to compare with.
std::string& OpenedFor() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string UserFolder() {
  const std::string chosen = TheProgramSettings().Get(ProgramKeys::kQuarantineFolder);
  return chosen.empty() ? PerUserBase() + "quarantine" : chosen;
}

Store* UserStore(std::string* problem) {
  const std::string folder = UserFolder();
  if (Opened() && OpenedFor() == folder) return Opened().get();
  ForgetUserStore();
  std::string message;
  Opened() = Store::Open(folder, &message);
  if (!Opened()) {
    *problem = message;
    return nullptr;
  }
  OpenedFor() = folder;
  return Opened().get();
}

void OpenAtStartUp(std::vector<std::string>* notes, std::string* problem) {
  Store* store = UserStore(problem);
  if (!store) return;
  bool busy = false;
  *notes = store->Recover(&busy);
}

void ForgetUserStore() {
  Opened().reset();
  OpenedFor().clear();
}

}  // namespace quarantine
