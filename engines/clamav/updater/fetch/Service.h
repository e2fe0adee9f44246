// The keeper systemd knows of: the unit clamav-freshclam.service.
#pragma once

#include <string>
#include <vector>

#include "plan/Keeper.h"

namespace vtupdate {

// The unit when systemd runs this machine and reports it active, with the
// folder of `freshclamConf` (the configuration the unit's freshclam
// reads); nothing otherwise. systemctl gets a few seconds to answer.
std::vector<Keeper> ServiceKeepers(const std::string& freshclamConf);

}  // namespace vtupdate
