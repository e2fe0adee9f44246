// The variable store: construction, copying and typed access.
#include "ConfHolder.h"

#include <algorithm>
#include <cstring>

#include "Catalogue.h"
#include "SharedParser.h"
#include "Slots.h"
#include "config/InstallPaths.h"

namespace {

using VS = ConfHolder::VariableStore;

// Rests on the order of the enumerators: a new type has to lie between TypeInt and TypeWordList to
// be accepted.
bool IsKnownType(VS::VarType type) {
  return type >= VS::TypeInt && type <= VS::TypeWordList;
}

// Which member of a slot a type reads and writes: a value may only go into
// a slot of its own kind.
int SlotKind(VS::VarType type) {
  switch (type) {
    case VS::TypeInt:
      return 1;
    case VS::TypeBool:
      return 2;
    case VS::TypeString:
    case VS::TypeWord:
      return 3;
    case VS::TypeStringList:
    case VS::TypeWordList:
      return 4;
    case VS::TypeNone:
      break;
  }
  return 0;
}

bool IsList(VS::VarType type) {
  return SlotKind(type) == 4;
}

}  // namespace

// The slots are made before the body runs, because InitVarList takes addresses inside them.
ConfHolder::ConfHolder() : slots_(std::make_unique<Slots>()) {
  InitVarList();
  systemConfigPath_ = paths::SystemConfig;
  AssignDefaults();
}

// The table of the other object points into that object's slots, so it is not copied. This one
// builds its own table and takes over only the values and marks; defaults are not needed, since
// both tables hold the same catalogue keys.
ConfHolder::ConfHolder(const ConfHolder& other)
    : systemConfigPath_(other.systemConfigPath_), slots_(std::make_unique<Slots>()) {
  InitVarList();
  CopyValuesFrom(other);
}

ConfHolder& ConfHolder::operator=(const ConfHolder& other) {
  if (&other == this) return *this;
  systemConfigPath_ = other.systemConfigPath_;
  CopyValuesFrom(other);
  return *this;
}

// Defined here, where Slots is a complete type, as unique_ptr needs to delete it.
ConfHolder::~ConfHolder() = default;

void ConfHolder::InitVarList() {
  vars_.clear();
  // The shared slot is found in a pass of its own, so the loop below does not depend on which of
  // the two path keys comes first.
  std::size_t shared = 0;
  for (std::size_t n = 0; n < catalogue::kEntryCount; ++n) {
    if (std::strcmp(catalogue::kEntries[n].key, "GUI_ScannerPath") == 0) shared = n;
  }
  for (std::size_t n = 0; n < catalogue::kEntryCount; ++n) {
    const catalogue::Entry& e = catalogue::kEntries[n];
    // The updater's program path is the scanner's path: one slot, two keys.
    std::size_t index = std::strcmp(e.key, "UD_ProgramPath") == 0 ? shared : n;
    VariableStore store;
    // This is an address inside slots_, not a copy of the value, so the table is valid only as
    // long as that Slots object stays in place.
    store.value = Slots::MemberFor(slots_->slot[index], e.type);
    store.type = e.type;
    store.param = VariableStore::VarParam(e.param);
    vars_.emplace(e.key, store);
  }
}

void ConfHolder::CopyValuesFrom(const ConfHolder& other) {
  for (const auto& [key, store] : other.vars_) {
    // The marks are copied after the value, because _SetValue clears the commented mark. The key
    // exists once _SetValue has succeeded, so the index adds no entry.
    if (_SetValue(key, store.value, store.type)) vars_[key].param = store.param;
  }
}

ConfHolder::VariableStore* ConfHolder::Find(const std::string& key) {
  auto it = vars_.find(key);
  return it == vars_.end() ? nullptr : &it->second;
}

const ConfHolder::VariableStore* ConfHolder::Find(const std::string& key) const {
  auto it = vars_.find(key);
  return it == vars_.end() ? nullptr : &it->second;
}

void* ConfHolder::_GetValue(const std::string& key) const {
  const VariableStore* store = Find(key);
  return store ? store->value : nullptr;
}

// The typed setters and the copying methods all write through here. `type` describes what `value`
// points to and need only be of the same kind as the variable: a TypeString may go into a
// TypeWord, but an int for a bool is refused. On false nothing has changed.
bool ConfHolder::_SetValue(const std::string& key, const void* value, VariableStore::VarType type) {
  VariableStore* store = Find(key);
  if (!store || !IsKnownType(type) || !value || SlotKind(type) != SlotKind(store->type))
    return false;
  switch (type) {
    case VS::TypeInt:
      *static_cast<int*>(store->value) = *static_cast<const int*>(value);
      break;
    case VS::TypeBool:
      *static_cast<bool*>(store->value) = *static_cast<const bool*>(value);
      break;
    case VS::TypeString:
    case VS::TypeWord:
      *static_cast<std::string*>(store->value) = *static_cast<const std::string*>(value);
      break;
    case VS::TypeStringList:
    case VS::TypeWordList: {
      auto* dest = static_cast<StringList*>(store->value);
      const auto* src = static_cast<const StringList*>(value);
      // Source and destination are the same list when SetValue is given this very object; clearing
      // first would then lose the items.
      if (dest != src) {
        dest->clear();
        dest->insert(dest->end(), src->begin(), src->end());
      }
      break;
    }
    case VS::TypeNone:
      return false;
  }
  // Setting a value also makes the variable count as not commented out. A caller that wants
  // another state must set the mark afterwards.
  store->param.reset(0);  // ParamCommented
  return true;
}

// The typed getters are only called with catalogue keys of the right kind;
// anything else yields an empty value rather than touching a wrong slot.
std::string ConfHolder::GetValueS(const std::string& key) const {
  const VariableStore* s = Find(key);
  if (!s || (s->type != VS::TypeString && s->type != VS::TypeWord)) return std::string();
  return *static_cast<const std::string*>(s->value);
}

int ConfHolder::GetValueI(const std::string& key) const {
  const VariableStore* s = Find(key);
  // An unknown key or another type gives 0, which looks the same as a stored 0.
  if (!s || s->type != VS::TypeInt) return 0;
  return *static_cast<const int*>(s->value);
}

bool ConfHolder::GetValueB(const std::string& key) const {
  const VariableStore* s = Find(key);
  if (!s || s->type != VS::TypeBool) return false;
  return *static_cast<const bool*>(s->value);
}

// Hands out the live list although the method is const. Changes through the reference reach the
// slot directly and, unlike AddStringToVector, leave the commented mark as it was.
ConfHolder::StringList& ConfHolder::GetValueV(const std::string& key) const {
  const VariableStore* s = Find(key);
  if (!s || (s->type != VS::TypeStringList && s->type != VS::TypeWordList)) {
    // A wrong key gets a scratch list that nothing else reads.
    static thread_local StringList scratch;
    // Emptied on each such call, so items added through an earlier wrong key do not come back.
    scratch.clear();
    return scratch;
  }
  return *static_cast<StringList*>(s->value);
}

bool ConfHolder::SetValueS(const std::string& key, const std::string& value) {
  // Serves TypeWord variables too, since both types are of the same slot kind.
  return _SetValue(key, &value, VS::TypeString);
}

bool ConfHolder::SetValueI(const std::string& key, int value) {
  return _SetValue(key, &value, VS::TypeInt);
}

bool ConfHolder::SetValueB(const std::string& key, bool value) {
  return _SetValue(key, &value, VS::TypeBool);
}

bool ConfHolder::AddStringToVector(const std::string& key, const std::string& item) {
  VariableStore* s = Find(key);
  if (!s || !IsList(s->type)) return false;
  static_cast<StringList*>(s->value)->push_back(item);
  s->param.reset(0);
  return true;
}

// Takes out only the first equal item, so of "a", "b", "a" the last "a" stays. When the item is
// not found, the commented mark is left alone as well.
bool ConfHolder::RemoveStringFromVector(const std::string& key, const std::string& item) {
  VariableStore* s = Find(key);
  if (!s || !IsList(s->type)) return false;
  auto* list = static_cast<StringList*>(s->value);
  auto it = std::find(list->begin(), list->end(), item);
  if (it == list->end()) return false;
  list->erase(it);
  s->param.reset(0);
  return true;
}

bool ConfHolder::GetComment(const std::string& key) const {
  const VariableStore* s = Find(key);
  return s && VariableStore::Holds(s->param, VariableStore::ParamCommented);
}

// Changes the mark and not the value: the getters ignore the mark, so a commented variable still
// reads as what it last held.
bool ConfHolder::SetComment(const std::string& key, bool commented) {
  VariableStore* s = Find(key);
  if (!s) return false;
  VariableStore::Put(s->param, VariableStore::ParamCommented, commented);
  return true;
}

std::string ConfHolder::GetMyVantorIniFile() const {
  return GetValueS("GUI_MyIniFileName");
}

void ConfHolder::SetMyVantorIniFile(const std::string& name) {
  SetValueS("GUI_MyIniFileName", name);
}

// Copies the variables whose marks in this object share at least one bit with `selector`; an empty
// selector copies nothing. The marks of `other` play no part in the choice, but they replace this
// object's marks once the value is copied.
void ConfHolder::SetValuesFromSet(const ConfHolder& other, VariableStore::VarParam selector) {
  for (const auto& [key, store] : other.vars_) {
    VariableStore* mine = Find(key);
    if (!mine || (mine->param & selector).none()) continue;
    if (_SetValue(key, store.value, store.type)) mine->param = store.param;
  }
}

bool ConfHolder::SetValue(const std::string& key, const ConfHolder& other) {
  VariableStore* mine = Find(key);
  const VariableStore* theirs = other.Find(key);
  if (!mine || !theirs) return false;
  _SetValue(key, theirs->value, theirs->type);
  // Set after the value, so that a variable commented out in `other` ends up commented out here
  // too.
  mine->param = theirs->param;
  return true;
}

bool ConfHolder::IsExtInFilesTypes(const std::string& ext) {
  // The list holds masks rather than plain extensions, so each goes through the template matcher
  // until one fits. An empty list matches nothing.
  for (const std::string& mask : GetValueV("FilesTypes")) {
    if (SharedParser::IsTemplateEqual(ext, mask, false)) return true;
  }
  return false;
}

bool ConfHolder::IsPathExlude(const std::string& path) {
  for (const std::string& prefix : GetValueV("ExcludePaths")) {
    if (path.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// Built on the first call, so code that runs during static initialization can use it whatever the
// order of the source files.
ConfHolder& getMainConf() {
  static ConfHolder main;
  return main;
}

// A separate object with slots of its own: a change here does not show in the main configuration
// until it is copied over.
ConfHolder& getAdvancedConf() {
  static ConfHolder advanced;
  return advanced;
}
