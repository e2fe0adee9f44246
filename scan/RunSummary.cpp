/*
 * Words the one line that sums up an ended run: the head and the three counts are translated and
 * formatted separately, then joined with the time taken, which DurationText formats.
 */
#include "scan/RunSummary.h"

#include <glib/gi18n-lib.h>

#include "config/OwnedText.h"

std::string DurationText(std::chrono::seconds span) {
  // The run's times come from the system clock, which can be set back meanwhile; a negative span
  // shows as 0:00.
  const long long total = span.count() < 0 ? 0 : span.count();
  const long long hours = total / 3600;
  // Whole hours drop out here: 3723 seconds are 62 minutes, 62 % 60 leaves 2, and the text is
  // 1:02:03.
  const long long minutes = total / 60 % 60;
  const long long seconds = total % 60;
  OwnedText text(hours > 0 ? g_strdup_printf("%lld:%02lld:%02lld", hours, minutes, seconds)
                           : g_strdup_printf("%lld:%02lld", minutes, seconds));
  return text.get();
}

std::string RunEndText(const RunSummary& run) {
  const bool stopped = run.ending == RunEnding::Stopped;
  const char* head = run.cure ? (stopped ? _("Cure stopped") : _("Cure finished"))
                              : (stopped ? _("Scan stopped") : _("Scan finished"));
  const RunCounts& n = run.counts;
  // The count goes in twice: to choose the plural form and to be printed.
  const OwnedText checked(
      g_strdup_printf(ngettext("%lu object checked", "%lu objects checked", n.checked), n.checked));
  const OwnedText detections(
      g_strdup_printf(ngettext("%lu detection", "%lu detections", n.detections), n.detections));
  const OwnedText notChecked(
      g_strdup_printf(ngettext("%lu not checked", "%lu not checked", n.notChecked), n.notChecked));
  // The cast cuts off the fraction: 7.9 seconds read 0:07.
  const std::string took =
      DurationText(std::chrono::duration_cast<std::chrono::seconds>(run.ended - run.started));
  // TRANSLATORS: "Scan finished: 120 objects checked, 2 detections, 1 not
  // checked, in 0:07."; the parts are translated on their own.
  OwnedText text(g_strdup_printf(_("%1$s: %2$s, %3$s, %4$s, in %5$s."), head, checked.get(),
                                 detections.get(), notChecked.get(), took.c_str()));
  return text.get();
}
