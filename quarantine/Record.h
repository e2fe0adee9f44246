// An entry's record: its text form and its atomic replacement in the
// store's folder. The format is described in Store.h.
#pragma once

#include <string>

#include "quarantine/Store.h"

namespace quarantine {
namespace detail {

enum class State { kPending, kComplete, kRestoring, kDeleting };

struct Record {
  State state = State::kPending;
  Entry entry;
  dev_t device = 0;  // the original's, to recognise it after a crash
  ino_t inode = 0;
  std::string target;  // while restoring
};

// %XX for every byte outside '!'..'~' and for '%'.
std::string Escape(const std::string& bytes);
// The bytes again; false for a malformed escape.
bool Unescape(const std::string& text, std::string* bytes);

std::string Format(const Record& record);
// False when `text` is not a whole, well-formed record.
bool Parse(const std::string& text, Record* record);

std::string RecordName(const std::string& id);

// Writes `record` under its entry's id in the folder `dir`: a temporary
// file, synced, renamed over the old record, and the folder synced. False
// with errno set when any of it fails; the old record is then untouched
// and no temporary is left.
bool WriteRecord(int dir, const Record& record);
// Reads the record of `id`; false with errno set (EINVAL: not a record).
bool ReadRecord(int dir, const std::string& id, Record* record);
// Removes the record of `id` and syncs the folder.
bool RemoveRecord(int dir, const std::string& id);

}  // namespace detail
}  // namespace quarantine
