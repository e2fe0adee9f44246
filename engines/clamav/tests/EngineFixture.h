// Runs the engine over trees, archives and databases made at test time,
// and reads its report back through the program's own report reader.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/support/Files.h"

namespace vtclam::test {

// Texts our body signatures find; built so that this source holds none
// of them whole.
std::string Marker(const std::string& kind);
// The bytes of `s` in hexadecimal, as signatures give them.
std::string Hex(const std::string& s);

// One report line as the reader understands it.
struct ReadLine {
  std::string text;
  std::string phrase;  // the row's phrase; empty when no row took it
  std::size_t depth = 0;
  std::string path;
  std::string verdict;
};

std::vector<ReadLine> ReadReport(const std::vector<std::string>& lines);

struct EngineRun {
  int status = -1;
  std::string err;
  std::vector<ReadLine> lines;
  // The lines about `path` (at any depth, its members' included: their
  // paths start with it).
  std::vector<ReadLine> About(const std::string& path) const;
  const ReadLine* Find(const std::string& path, const std::string& phrase) const;
};

class EngineFixture {
 public:
  EngineFixture();
  // Settings lines of the [Scanner] section ("Key = value"); VirusBase
  // points at the fixture's databases unless given.
  std::map<std::string, std::string> keys;
  testsupport::TempDir dir{"vt-engine-test", 0755};
  std::string Bases() const { return dir / "bases"; }
  std::string Tree() const { return dir / "tree"; }
  std::string Path(const std::string& relative) const { return Tree() + "/" + relative; }

  void File(const std::string& relative, const std::string& content);
  void CopyClamExe(const std::string& relative);
  // zip or tar of the named entries of `folder` (relative to it) into `archive`.
  void Zip(const std::string& archive, const std::string& folder,
           const std::vector<std::string>& entries);
  void Tar(const std::string& archive, const std::string& folder,
           const std::vector<std::string>& entries);

  std::string WriteConfig();
  // The engine's command line over `targets`, its list and configuration
  // written.
  std::vector<std::string> Command(const std::vector<std::string>& targets,
                                   const std::string& mode = "-fl");
  EngineRun Run(const std::vector<std::string>& targets, const std::string& mode = "-fl",
                const standin::test::ChildOptions& options = {});
};

// Reads the engine's report until it has loaded its databases (its
// "Total virus records" line); false when that never comes.
bool WaitLoaded(standin::test::Child& child);

}  // namespace vtclam::test
