#include "CheckMode.h"

namespace {

// One for the whole process, shared by every configuration object: the
// main window's menu and the options dialog's radio group both go through
// here, and the second of two equal choices must not re-apply the preset.
int lastAppliedMode = -1;

}  // namespace

void SetMode(ConfHolder& conf, Mode mode) {
  if (static_cast<int>(mode) == lastAppliedMode) return;
  switch (mode) {
    case Fast:
      conf.SetValueB("HeuristicAnalysis", false);
      conf.SetValueI("ScanPriority", -5);
      conf.SetComment("FilesTypes", false);
      conf.SetValueS("ScanFiles", "ByFormat");
      conf.SetValueB("CheckArchives", conf.GetValueB("CheckEMailFiles"));
      conf.SetValueB("FollowLinks", false);
      break;
    case Full:
      conf.SetValueB("HeuristicAnalysis", true);
      conf.SetValueI("ScanPriority", 0);
      conf.SetComment("FilesTypes", true);
      conf.SetValueS("ScanFiles", "All");
      conf.SetValueB("CheckArchives", true);
      conf.SetValueB("FollowLinks", true);
      break;
    default:
      break;
  }
  lastAppliedMode = static_cast<int>(mode);
}
