/*
 * Holds the one hook of the whole process and calls it with each step that is reported through
 * Reached(). StepName() turns a step into text through a table indexed by the enum's value.
 */
#include "quarantine/StepHook.h"

namespace quarantine {

namespace {

StepHook g_hook = nullptr;

// In the order of Step: the assertion below catches a missing name, but not two that are swapped.
constexpr const char* kNames[] = {
    "record-temp",          "record-in-place",  "renamed",
    "copy-partial",         "copied",           "sealed",
    "copy-in-place",        "original-removed", "restore-attributes",
    "restore-copy-partial", "restore-copied",   "restore-in-place",
    "content-removed",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(Step::kCount),
              "every step has a name");

}  // namespace

const char* StepName(Step step) {
  const int i = static_cast<int>(step);
  // kCount and values outside the enum give an empty string.
  return i >= 0 && i < static_cast<int>(Step::kCount) ? kNames[i] : "";
}

void SetStepHook(StepHook hook) {
  g_hook = hook;
}

namespace detail {

void Reached(Step step) {
  if (g_hook) g_hook(step);
}

}  // namespace detail

}  // namespace quarantine
