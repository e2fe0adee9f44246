// vt-bench-parser: the report's bytes through the classification alone, as
// the window reads them (pieces of the channel's read size, cut into lines,
// a carriage return before the newline dropped) but with nothing done with
// a line beyond classifying it: no row, no echo, no status bar, no
// progress, no size.
//
//   vt-bench-parser RESULTS REPORT [RUNS]
//
// Appends "key value" lines to RESULTS: lines per second (the fastest of
// RUNS passes over the report, after one that warms the page cache), the
// report's lines and result lines. Under
// `valgrind --tool=callgrind --instr-atstart=no` one counted pass is made,
// so that instructions per line can be set beside the window's.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/support/Bench.h"
#include "bench/support/Counted.h"
#include "report/LineAssembler.h"
#include "report/ReportLine.h"

namespace {

// What the window's channel reads at a time.
constexpr std::size_t kReadSize = 64 * 1024;

struct Tally {
  long lines = 0;
  long results = 0;
  long deeper = 0;  // lines about members of containers
  long ruled = 0;   // lines with a status rule
};

// One pass over the report; false when it cannot be read.
bool Pass(const std::string& report, Tally& tally) {
  const int fd = open(report.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  LineAssembler pending;
  LineView view;
  auto classify = [&](std::string_view line) {
    ++tally.lines;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    AnalyseLine(line, false, view);
    if (!view.match.row || view.info()) return;
    ++tally.results;
    if (view.depth > 0) ++tally.deeper;
    if (view.statusRule != 0) ++tally.ruled;
  };
  static char buffer[kReadSize];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    pending.Write(buffer, static_cast<std::size_t>(n), classify);
  }
  std::string last;
  if (pending.TakeUnfinished(last)) classify(last);
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: vt-bench-parser RESULTS REPORT [RUNS]\n", stderr);
    return 2;
  }
  const std::string results = argv[1];
  const std::string report = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  if (runs <= 0) {
    std::fputs("vt-bench-parser: RUNS must be positive\n", stderr);
    return 2;
  }
  Tally warm;
  if (!Pass(report, warm)) {
    std::fprintf(stderr, "vt-bench-parser: cannot read %s\n", report.c_str());
    return 1;
  }
  double fastest = 0;
  Tally tally;
  for (int i = 0; i < runs; ++i) {
    tally = Tally();
    const double start = bench::Now();
    bench::CountFrom();
    const bool ok = Pass(report, tally);
    bench::CountTo();
    const double seconds = bench::Now() - start;
    if (!ok) {
      std::fprintf(stderr, "vt-bench-parser: cannot read %s\n", report.c_str());
      return 1;
    }
    if (fastest == 0 || seconds < fastest) fastest = seconds;
  }
  bench::Results r;
  r.Set("parser_lines_per_s", static_cast<double>(tally.lines) / fastest);
  r.Set("lines", static_cast<double>(tally.lines));
  r.Set("result_lines", static_cast<double>(tally.results));
  r.Set("member_lines", static_cast<double>(tally.deeper));
  r.Set("status_rule_lines", static_cast<double>(tally.ruled));
  return r.Append(results) ? 0 : 1;
}
