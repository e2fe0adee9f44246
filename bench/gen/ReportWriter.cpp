// A report as the scanner writes it for a large scan: information lines,
// one line per object (archive members nested under their containers),
// and the summary.
#include <cstdio>
#include <fstream>
#include <set>

#include "bench/gen/Generate.h"
#include "bench/support/Bench.h"
#include "bench/support/Layout.h"

namespace bench {

namespace {

constexpr std::uint64_t kReportSeed = 0x7e9047ull;

const char* const kDetections[] = {"infected with", "probably infected with",
                                   "contains an advertising software"};

class Report {
 public:
  Report(std::ofstream& out, const TreeLayout& tree) : out_(out), tree_(tree) {}

  void Info(const std::string& text) { Put(text, false); }
  void Summary(const std::string& text) { Put(text, false); }

  // The next file of the tree, by its absolute path or (one in ten) by a
  // path relative to the working directory.
  void Clean(Random& random) {
    const std::size_t i = cursor_++ % TreeLayout::kFiles;
    if (random.Below(10) == 0)
      Put("shared/documents/" + TreeLayout::RelativePath(i) + " - Ok", true);
    else
      Put(tree_.Path(i) + " - Ok", true);
  }

  void Detection(Random& random) {
    const std::size_t i = random.Below(TreeLayout::kFiles);
    const std::size_t kind = random.Below(20);
    const char* phrase = kDetections[kind < 14 ? 0 : kind < 17 ? 1 : 2];
    char name[64];
    std::snprintf(name, sizeof name, " Vt.Bench.Sample%zu", 1 + random.Below(50));
    Put(tree_.Path(i) + " " + phrase + name, true);
    topRows_.insert(tree_.Path(i));
    ++detections_;
  }

  // An archive beside a tree file, with three members of its own and a
  // nested archive of two; one archive in ten has an infected member two
  // levels down, which gives the outer and the inner archive a row each.
  void Archive(Random& random) {
    const std::size_t k = archives_++;
    const std::string folder = tree_.Root() + "/" + TreeLayout::Folder(k % TreeLayout::kFolders);
    char name[96];
    std::snprintf(name, sizeof name, "/bundle_%s-%05zu.zip", Word(k), k);
    const std::string outer = folder + name;
    const std::string inner = outer + "/inner-" + std::to_string(k) + ".tar.gz";
    const bool infected = random.Below(10) == 0;
    Put(outer + " - archive ZIP", true);
    Put(">" + outer + "/docs/" + Word(k + 1) + ".txt - Ok", true);
    Put(">" + outer + "/docs/" + Word(k + 2) + ".pdf - Ok", true);
    Put(">" + inner + " - archive TAR.GZ", true);
    if (infected) {
      Put(">>" + inner + "/src/" + Word(k + 3) + ".c infected with Vt.Bench.Nested", true);
      topRows_.insert(outer);
      ++detections_;
    } else {
      Put(">>" + inner + "/src/" + Word(k + 3) + ".c - Ok", true);
    }
    Put(">>" + inner + "/src/" + Word(k + 4) + ".h - Ok", true);
    Put(">" + outer + "/readme.txt - Ok", true);
  }

  long Lines() const { return lines_; }
  long ResultLines() const { return resultLines_; }
  long Detections() const { return detections_; }
  std::size_t Archives() const { return archives_; }
  std::size_t TopRows() const { return topRows_.size(); }

  static constexpr int kArchiveLines = 7;

 private:
  void Put(const std::string& line, bool result) {
    out_ << line << '\n';
    ++lines_;
    if (result) ++resultLines_;
  }

  std::ofstream& out_;
  const TreeLayout& tree_;
  std::size_t cursor_ = 0;
  std::size_t archives_ = 0;
  long lines_ = 0;
  long resultLines_ = 0;
  long detections_ = 0;
  std::set<std::string> topRows_;
};

}  // namespace

bool WriteReport(const std::string& file, const std::string& treeRoot, long lines) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const TreeLayout tree(treeRoot);
  Report report(out, tree);
  report.Info("Engine version: 4.0.7 stand-in");
  report.Info("Shell version: 2.1 stand-in");
  report.Info("Total virus records: 10");
  const long summaryLines = 6;
  Random random(kReportSeed);
  while (report.Lines() < lines - summaryLines) {
    const long left = lines - summaryLines - report.Lines();
    const std::size_t pick = random.Below(100000);
    if (pick < 1000)
      report.Detection(random);
    else if (pick < 1100 && left >= Report::kArchiveLines)
      report.Archive(random);
    else
      report.Clean(random);
  }
  report.Summary("Objects scanned: " + std::to_string(report.ResultLines()));
  report.Summary("Detections: " + std::to_string(report.Detections()));
  report.Summary("Cured: 0");
  report.Summary("Deleted: 0");
  report.Summary("Errors: 0");
  report.Summary("Scan time: 6.512 s");
  out.flush();
  if (!out) return false;

  Results manifest;
  manifest.Set("lines", static_cast<double>(report.Lines()));
  manifest.Set("result_lines", static_cast<double>(report.ResultLines()));
  manifest.Set("detections", static_cast<double>(report.Detections()));
  manifest.Set("archives", static_cast<double>(report.Archives()));
  manifest.Set("top_rows", static_cast<double>(report.TopRows()));
  manifest.Set("bytes", static_cast<double>(out.tellp()));
  const std::string name = file + ".manifest";
  std::remove(name.c_str());
  return manifest.Append(name);
}

}  // namespace bench
