// vt-bench-walk: the size walker against du -sb on the same tree.
//
//   vt-bench-walk TREE RESULTS      one run of each, appended to RESULTS
//   vt-bench-walk --once TREE       one walk; prints the bytes and seconds
//
// Both sides are whole processes timed from spawn to exit, so each pays
// for its own start; the walk itself is FileNum on a thread of its own, as
// a scan runs it.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "bench/support/Bench.h"
#include "scan/Progress.h"

namespace {

int Once(const std::string& tree) {
  auto walk = std::make_shared<SizeWalk>(std::deque<std::string>{tree});
  auto* handoff = new std::shared_ptr<SizeWalk>(walk);  // FileNum takes it over
  const double start = bench::Now();
  pthread_t thread;
  if (pthread_create(&thread, nullptr, FileNum, handoff) != 0) {
    delete handoff;
    return 1;
  }
  pthread_join(thread, nullptr);
  const double seconds = bench::Now() - start;
  std::printf("%llu %.9f\n", walk->TotalBytes.load(), seconds);
  return 0;
}

int Compare(const std::string& tree, const std::string& results) {
  const auto manifest = bench::ReadKeyValues(tree + ".manifest");
  const auto bytes = manifest.find("bytes");
  if (bytes == manifest.end()) {
    std::fprintf(stderr, "vt-bench-walk: no manifest beside %s\n", tree.c_str());
    return 1;
  }
  int status = 0;
  const double du = bench::RunTimed({"/usr/bin/du", "-sb", tree}, "/dev/null", {}, &status);
  if (du < 0 || status != 0) {
    std::fprintf(stderr, "vt-bench-walk: du -sb failed\n");
    return 1;
  }
  const std::string out = results + ".walk";
  const double ours = bench::RunTimed({bench::SelfPath(), "--once", tree}, out, {}, &status);
  unsigned long long total = 0;
  double inside = 0;
  const std::string text = bench::ReadText(out);
  unlink(out.c_str());
  if (ours < 0 || status != 0 || std::sscanf(text.c_str(), "%llu %lf", &total, &inside) != 2) {
    std::fprintf(stderr, "vt-bench-walk: the walk failed\n");
    return 1;
  }
  // A walk that skipped part of the tree would look fast.
  if (std::to_string(total) != bytes->second) {
    std::fprintf(stderr, "vt-bench-walk: walked %llu bytes, the tree holds %s\n", total,
                 bytes->second.c_str());
    return 1;
  }
  bench::Results r;
  r.Set("walk_s", ours);
  r.Set("du_s", du);
  r.Set("ratio", ours / du);
  r.Set("walk_thread_s", inside);
  return r.Append(results) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--once") return Once(argv[2]);
  if (argc == 3) return Compare(argv[1], argv[2]);
  std::fputs("usage: vt-bench-walk TREE RESULTS | vt-bench-walk --once TREE\n", stderr);
  return 2;
}
