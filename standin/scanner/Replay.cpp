/*
 * Feeds a ReportWriter from a saved file or from a counter instead of from a scan. Both loops poll
 * the stop flag between lines, while the writer does the buffering and remembers failed writes.
 */
#include "scanner/Replay.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/Phrases.h"

namespace standin {

bool ReplayReport(const std::string& file, ReportWriter& report,
                  const volatile std::sig_atomic_t* stop) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  std::vector<char> buffer(1 << 16);
  std::string line;
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n == 0) {
      ok = !std::ferror(in);
      break;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') continue;
      line.append(buffer.data() + start, i + 1 - start);
      start = i + 1;
      if (*stop || report.Failed()) break;
      report.Pause();
      report.Raw(line.data(), line.size());
      line.clear();
    }
    if (*stop) break;
    // A line can straddle two reads, so its tail is kept for the next one: chunks "ab\ncd" and
    // "e\n" give "ab", then "cde".
    line.append(buffer.data() + start, n - start);
  }
  // A last line without a newline is written as it stands; after a stop it is dropped.
  if (!line.empty() && !*stop) {
    report.Pause();
    report.Raw(line.data(), line.size());
  }
  std::fclose(in);
  return ok;
}

void FloodReport(long count, const std::string& base, ReportWriter& report,
                 const volatile std::sig_atomic_t* stop) {
  // "/tmp//" becomes "/tmp/standin-flood-", while "/" keeps its single slash.
  std::string prefix = base;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix != "/") prefix += '/';
  prefix += "standin-flood-";
  char number[32];
  for (long i = 1; i <= count && !*stop && !report.Failed(); ++i) {
    std::snprintf(number, sizeof number, "%ld", i);
    report.Verdict(0, prefix + number, kOk);
  }
}

}  // namespace standin
