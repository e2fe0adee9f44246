// The inputs of the benchmarks, made fresh in the bench's temporary folder:
// the tree, the replayed report and the settings of a user.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Writes the tree of TreeLayout under `root` (which must not exist yet) and
// `root` + ".manifest" beside it. Infected files carry the first signature
// of category "infected" of `baseFile`, decoded from its hex pattern.
bool WriteTree(const std::string& root, const std::string& baseFile);

// Writes a report of `lines` lines that names the files of the tree at
// `treeRoot`, and `file` + ".manifest": 99% clean lines (nine in ten by
// absolute path, in tree order; one in ten by a relative path), 1%
// detections of tree files, 0.1% archives with members nested two deep.
bool WriteReport(const std::string& file, const std::string& treeRoot, long lines);

struct HomeSpec {
  std::string home;                  // becomes HOME; the settings go to .vantor/vantor.ini
  std::string bases;                 // VirusBase mask
  std::vector<std::string> targets;  // GUI_DefaultPaths
  int keys = 0;                      // pad the file to this many key lines (0: as written)
};

// Writes the user settings file of `spec.home` with the program's own
// writer, then pads it with keys of a later scanner that the reader skips.
bool WriteHome(const HomeSpec& spec);

}  // namespace bench
