// The typed, name-addressed store of every setting of the program.
//
// A ConfHolder owns one value slot per catalogue variable and a map from
// key to a descriptor that points into those slots. The descriptors point
// into their own object, so copying rebuilds the map and transfers values
// key by key instead of copying members.
#pragma once

#include <bitset>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

class ConfHolder {
 public:
  struct VariableStore {
    enum VarType {
      TypeNone = 0,
      TypeInt = 1,
      TypeBool = 2,
      TypeString = 3,
      TypeStringList = 4,
      TypeWord = 5,
      TypeWordList = 6,
    };

    typedef std::bitset<32> VarParam;

    // Bits of VarParam.
    enum ParamBits : unsigned long long {
      ParamCommented = 0x001,
      ParamNotSaved = 0x002,
      ParamOptions = 0x004,
      ParamAdvanced = 0x008,
      ParamGui = 0x010,
      ParamScanner = 0x020,
      ParamVersion = 0x040,
      ParamDerived = 0x080,
      ParamExit = 0x100,
      ParamUpdater = 0x400,
    };

    // Whether `param` holds `bit`, and setting or clearing it.
    static bool Holds(const VarParam& param, ParamBits bit) {
      return (param & VarParam(bit)).any();
    }
    static void Put(VarParam& param, ParamBits bit, bool on) {
      if (on)
        param |= VarParam(bit);
      else
        param &= ~VarParam(bit);
    }

    void* value = nullptr;  // the slot, inside the owning ConfHolder
    VarType type = TypeNone;
    VarParam param;
  };

  typedef std::deque<std::string> StringList;

  // Section selection of CreateIniFile.
  enum ConfigPart {
    PartGui = 0x01,
    PartScanner = 0x04,
    PartDaemon = 0x08,
    PartVersion = 0x10,
    PartUpdater = 0x20,
    PartAll = 0x37,
  };

  ConfHolder();
  ConfHolder(const ConfHolder& other);
  ConfHolder& operator=(const ConfHolder& other);
  ~ConfHolder();

  // Typed access by catalogue key.
  std::string GetValueS(const std::string& key) const;
  int GetValueI(const std::string& key) const;
  bool GetValueB(const std::string& key) const;
  // The live list slot: callers may append to and erase from it directly.
  StringList& GetValueV(const std::string& key) const;
  bool SetValueS(const std::string& key, const std::string& value);
  bool SetValueI(const std::string& key, int value);
  bool SetValueB(const std::string& key, bool value);
  bool AddStringToVector(const std::string& key, const std::string& item);
  bool RemoveStringFromVector(const std::string& key, const std::string& item);
  bool GetComment(const std::string& key) const;
  bool SetComment(const std::string& key, bool commented);
  std::string GetMyVantorIniFile() const;
  void SetMyVantorIniFile(const std::string& name);

  // Low-level access on which the typed operations are built.
  void* _GetValue(const std::string& key) const;
  bool _SetValue(const std::string& key, const void* value, VariableStore::VarType type);

  // Whole-object operations.
  void SetValuesFromSet(const ConfHolder& other, VariableStore::VarParam selector);
  bool SetValue(const std::string& key, const ConfHolder& other);

  // Queries.
  bool IsExtInFilesTypes(const std::string& ext);
  bool IsPathExlude(const std::string& path);

  // Settings files.
  bool CreateIniFile(const std::string& name, ConfigPart parts);
  void WriteSettings(std::ofstream& out, VariableStore::VarParam selector);
  bool SetAllVariablesFromIniFile(const char* name);
  // At start-up, before the user's settings file `name` is read: a file
  // there that cannot be read as settings (no regular file, one that cannot
  // be opened, one that holds none of the format's sections, such as binary
  // garbage) is kept aside as `name`.unreadable, replacing an earlier one,
  // so that a new one is made in its place. True, with `message` saying what
  // happened, when there was such a file.
  static bool KeepUnreadableAside(const std::string& name, std::string* message);
  bool ReadIniFile(const std::string& name);
  void ParserSettings(std::ifstream& in);
  std::map<std::string, VariableStore> ConvertVarNamesToLowCase() const;
  std::string GetUpdaterInfoTempFile() const;
  static std::string GetUpdaterInfoStartNewFile();

  // First-use import of the system scanner configuration.
  bool CopyIniFileFromVantorScanner();

  // The catalogue: registers every key with its slot, type and param.
  void InitVarList();

  // The system scanner configuration file read by the import.
  const std::string& GetSystemConfigPath() const { return systemConfigPath_; }
  void SetSystemConfigPath(const std::string& path) { systemConfigPath_ = path; }

  // The whole variable map, in key order (read-only view).
  const std::map<std::string, VariableStore>& Variables() const { return vars_; }

 private:
  struct Slots;

  void AssignDefaults();
  void CopyValuesFrom(const ConfHolder& other);
  VariableStore* Find(const std::string& key);
  const VariableStore* Find(const std::string& key) const;
  void PointIntoWorkspace();
  void UpgradeOutdatedFile(const std::string& name);
  void WriteKeyLine(std::ostream& out, const std::string& key, const VariableStore& store) const;
  // Reads the value of one settings line into `var`, the key already read
  // off `ls`; false when the line gives it no value. A list is emptied at
  // its first line of the file (`startedLists`) and grows with later ones.
  static bool ReadKeyValue(std::istringstream& ls, VariableStore& var,
                           std::set<const void*>& startedLists);

  std::string systemConfigPath_;
  std::map<std::string, VariableStore> vars_;
  std::unique_ptr<Slots> slots_;
  // Set while CreateIniFile writes the scanner's section as [Daemon].
  bool daemonHeader_ = false;
};

ConfHolder& getMainConf();
ConfHolder& getAdvancedConf();
