// The value slots of one ConfHolder. Private to config/.
#pragma once

#include <string>
#include <vector>

#include "Catalogue.h"
#include "ConfHolder.h"

// One slot per catalogue entry; a slot holds the member of its variable's
// kind. UD_ProgramPath is registered on the slot of GUI_ScannerPath, so its
// own slot stays unused.
struct ConfHolder::Slots {
  struct Slot {
    int i = 0;
    bool b = false;
    std::string s;
    StringList v;
  };

  // Sized once: the descriptors keep pointers into it.
  std::vector<Slot> slot{catalogue::kEntryCount};

  static void* MemberFor(Slot& s, VariableStore::VarType type) {
    switch (type) {
      case VariableStore::TypeInt:
        return &s.i;
      case VariableStore::TypeBool:
        return &s.b;
      case VariableStore::TypeString:
      case VariableStore::TypeWord:
        return &s.s;
      case VariableStore::TypeStringList:
      case VariableStore::TypeWordList:
        return &s.v;
      case VariableStore::TypeNone:
        break;
    }
    return nullptr;
  }
};
