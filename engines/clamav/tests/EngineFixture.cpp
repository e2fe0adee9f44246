/*
 * Builds signature databases, file trees and archives in a temporary folder, runs the engine over
 * them as a child process and turns its output into records a test can query. The constructor
 * writes the databases; File, Zip and Tar then fill the tree. Run has Command write the target
 * list and configuration, waits for the child to end and hands its lines to ReadReport. Settings
 * in `keys` are read when the command is built, so they must be in place before that.
 */
#include "EngineFixture.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "report/ReportLine.h"

namespace vtclam::test {
namespace {

// A failed ASSERT returns from this function and not from the test, which is marked as failed but
// goes on without its archive.
void RunTool(const std::vector<std::string>& argv, const std::string& cwd) {
  standin::test::ChildOptions options;
  options.cwd = cwd;
  const standin::test::RunResult r = standin::test::RunToEnd(argv, options);
  ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
}

}  // namespace

std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The same kind gives the same text each time, so the constructor's signature and a test's file
// agree: PLAIN has 5 letters, 5 * 7919 = 39595, hence VT-ENGINE-PLAIN-MARK-39595.
std::string Marker(const std::string& kind) {
  return "VT-ENGINE-" + kind + "-" + "MARK-" + std::to_string(kind.size() * 7919);
}

std::vector<ReadLine> ReadReport(const std::vector<std::string>& lines) {
  std::vector<ReadLine> out;
  for (const std::string& text : lines) {
    LineView view;
    AnalyseLine(text, false, view);
    ReadLine line;
    line.text = text;
    // Lines that match no row, or for which info() holds, keep just their text; phrase and path
    // stay empty.
    if (view.match.row && !view.info()) {
      line.phrase = std::string(view.match.row->phrase);
      line.depth = view.depth;
      line.path = std::string(view.path);
      line.verdict = std::string(view.verdict);
    }
    out.push_back(line);
  }
  return out;
}

std::vector<ReadLine> EngineRun::About(const std::string& path) const {
  std::vector<ReadLine> out;
  for (const ReadLine& l : lines) {
    // The added slash keeps neighbours apart: /t/a.zip takes /t/a.zip/x but not /t/a.zipper.
    if (l.path == path || l.path.compare(0, path.size() + 1, path + "/") == 0) out.push_back(l);
  }
  return out;
}

// The pointer leads into `lines`, so it holds while this run lives and its lines stay unchanged.
const ReadLine* EngineRun::Find(const std::string& path, const std::string& phrase) const {
  for (const ReadLine& l : lines) {
    if (l.path == path && l.phrase == phrase) return &l;
  }
  return nullptr;
}

EngineFixture::EngineFixture() {
  mkdir(Bases().c_str(), 0755);
  mkdir(Tree().c_str(), 0755);
  // One hash signature for the corpus's clam.exe, body signatures of our
  // own for every kind of finding.
  const std::string exe = testsupport::ReadFile(VT_CLAMAV_TESTFILES "/clam.exe");
  gchar* md5 = g_compute_checksum_for_data(G_CHECKSUM_MD5,
                                           reinterpret_cast<const guchar*>(exe.data()), exe.size());
  testsupport::WriteFile(
      Bases() + "/corpus.hdb",
      std::string(md5) + ":" + std::to_string(exe.size()) + ":Win.Test.ClamExe\n");
  g_free(md5);
  testsupport::WriteFile(Bases() + "/own.ndb",
                         "Win.Test.VtPlain:0:*:" + Hex(Marker("PLAIN")) + "\n" +
                             "PUA.Win.Adware.VtAd:0:*:" + Hex(Marker("ADWARE")) + "\n" +
                             "PUA.Win.Tool.VtTool:0:*:" + Hex(Marker("TOOL")) + "\n" +
                             "Heuristics.Vt.Suspect:0:*:" + Hex(Marker("SUSPECT")) + "\n");
}

void EngineFixture::File(const std::string& relative, const std::string& content) {
  const std::string path = Path(relative);
  const std::string parent = path.substr(0, path.rfind('/'));
  g_mkdir_with_parents(parent.c_str(), 0755);
  ASSERT_TRUE(testsupport::WriteFile(path, content)) << path;
}

void EngineFixture::CopyClamExe(const std::string& relative) {
  File(relative, testsupport::ReadFile(VT_CLAMAV_TESTFILES "/clam.exe"));
}

void EngineFixture::Zip(const std::string& archive, const std::string& folder,
                        const std::vector<std::string>& entries) {
  // The tool runs in `folder`, so `archive` must be a path that holds from there too; the -- keeps
  // entries with a leading dash from being read as options.
  std::vector<std::string> argv = {VT_ZIP_PROGRAM, "-q", "-r", archive, "--"};
  argv.insert(argv.end(), entries.begin(), entries.end());
  RunTool(argv, folder);
}

void EngineFixture::Tar(const std::string& archive, const std::string& folder,
                        const std::vector<std::string>& entries) {
  std::vector<std::string> argv = {VT_TAR_PROGRAM, "-cf", archive, "--"};
  argv.insert(argv.end(), entries.begin(), entries.end());
  RunTool(argv, folder);
}

std::string EngineFixture::WriteConfig() {
  std::map<std::string, std::string> all = {
      {"VirusBase", "\"" + Bases() + "/*.vdb\""},
  };
  // Values are written as they are, so a string brings its own quotes.
  for (const auto& [k, v] : keys) all[k] = v;
  std::string text = "[Scanner]\n";
  for (const auto& [k, v] : all) text += k + " = " + v + "\n";
  const std::string file = dir / "vantor.ini";
  testsupport::WriteFile(file, text);
  return file;
}

std::vector<std::string> EngineFixture::Command(const std::vector<std::string>& targets,
                                                const std::string& mode) {
  std::string list;
  // One target a line: a path with a newline in it would become two, so give the folder that holds
  // it instead.
  for (const std::string& t : targets) list += t + "\n";
  testsupport::WriteFile(dir / "list", list);
  const std::string conf = WriteConfig();
  return {VT_ENGINE_PROGRAM, mode, "-@+" + (dir / "list"), "-ini=" + conf};
}

EngineRun EngineFixture::Run(const std::vector<std::string>& targets, const std::string& mode,
                             const standin::test::ChildOptions& options) {
  const standin::test::RunResult r = standin::test::RunToEnd(Command(targets, mode), options);
  EngineRun run;
  run.status = r.status;
  run.err = r.err;
  run.lines = ReadReport(r.lines);
  return run;
}

bool WaitLoaded(standin::test::Child& child) {
  std::string line;
  // The 60 seconds start anew for each line, and lines read here are gone for the caller.
  while (child.ReadLine(&line, std::chrono::seconds(60))) {
    if (line.rfind("Total virus records:", 0) == 0) return true;
  }
  return false;
}

}  // namespace vtclam::test
