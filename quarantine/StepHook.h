// Points in the store's changes at which a crash is survivable, named so
// that the crash tests can stop the program exactly there. Without a hook
// set (always, outside those tests) passing a point costs one branch.
#pragma once

namespace quarantine {

enum class Step {
  kRecordTemp,          // a record's new text is synced under its temporary name
  kRecordInPlace,       // the new record has taken its name
  kRenamed,             // move, same file system: the file is in the store
  kCopyPartial,         // move: a chunk of the copy written
  kCopied,              // move: the copy complete and synced, not yet verified
  kSealed,              // move: the content is read-only and its digest known
  kCopyInPlace,         // move: the verified copy has taken the entry's name
  kOriginalRemoved,     // move: the original's name is gone
  kRestoreAttributes,   // restore, same file system: mode and times set
  kRestoreCopyPartial,  // restore: a chunk of the copy written
  kRestoreCopied,       // restore: the copy complete, verified, with attributes
  kRestoreInPlace,      // restore: the file is at the target
  kContentRemoved,      // restore or delete: the store's copy is gone
  kCount
};

// The step's name as the crash tests spell it, e.g. "record-temp".
const char* StepName(Step step);

using StepHook = void (*)(Step);
// Installs the function called at every point (nullptr: none).
void SetStepHook(StepHook hook);

namespace detail {
void Reached(Step step);
}  // namespace detail

}  // namespace quarantine
