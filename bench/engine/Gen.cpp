// Inputs of the engine benchmark, from fixed seeds:
//
//   vt-bench-engine-gen bases DIR   DIR/H: 1,000,000 hash and 50,000 body
//                                   signatures; DIR/L: the same and 5,000
//                                   logical signatures of 2 to 3 parts
//   vt-bench-engine-gen tree DIR    DIR/files: 20,000 small files in 200
//                                   folders, one in 200 of them carrying a
//                                   body signature of both bases, and 300
//                                   zips of 10 small files each;
//                                   DIR/files.manifest: the findings to
//                                   expect ("infected 100")
//
// The official databases cannot be fetched here; these two bound their
// cost from both sides: H is cheap per file (hashes and plain bodies), L
// makes every scanner evaluate logical signatures on every file.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "bench/support/Bench.h"

namespace {

// The text the found files carry; both bases find it.
constexpr char kFound[] = "VT-BENCH-ENGINE-FOUND-1f3a";
constexpr int kFoundEvery = 200;

std::string Hex(std::mt19937_64& r, std::size_t bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    const unsigned v = static_cast<unsigned>(r() & 0xff);
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

bool Bases(const std::string& dir) {
  if (!bench::MakeDirs(dir + "/H") || !bench::MakeDirs(dir + "/L")) return false;
  std::mt19937_64 r(20260101);
  std::string hdb, ndb, ldb;
  for (int i = 0; i < 1000000; ++i) {
    hdb += Hex(r, 16) + ":" + std::to_string(1000 + r() % 200000) + ":Bench.Hash.S" +
           std::to_string(i) + "\n";
  }
  for (int i = 0; i < 50000; ++i) {
    ndb += "Bench.Body.S" + std::to_string(i) + ":0:*:" + Hex(r, 12 + r() % 20) + "\n";
  }
  ndb += "Bench.Found.Marker:0:*:";
  for (const char* c = kFound; *c; ++c) {
    static const char digits[] = "0123456789abcdef";
    ndb += digits[static_cast<unsigned char>(*c) >> 4];
    ndb += digits[static_cast<unsigned char>(*c) & 15];
  }
  ndb += "\n";
  for (int i = 0; i < 5000; ++i) {
    const int parts = 2 + static_cast<int>(r() % 2);
    std::string logic = "0";
    for (int p = 1; p < parts; ++p) logic += "&" + std::to_string(p);
    std::string line = "Bench.Logic.S" + std::to_string(i) + ";Engine:51-255,Target:0;" + logic;
    for (int p = 0; p < parts; ++p) line += ";" + Hex(r, 4 + r() % 6);
    ldb += line + "\n";
  }
  for (const char* set : {"H", "L"}) {
    if (!bench::WriteText(dir + "/" + set + "/bench.hdb", hdb) ||
        !bench::WriteText(dir + "/" + set + "/bench.ndb", ndb))
      return false;
  }
  return bench::WriteText(dir + "/L/bench.ldb", ldb);
}

bool Tree(const std::string& dir) {
  std::mt19937_64 r(20260202);
  const auto content = [&r](std::size_t size) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(' ' + r() % 90);
    return s;
  };
  int found = 0;
  for (int d = 0; d < 200; ++d) {
    const std::string folder = dir + "/files/d" + std::to_string(d);
    if (!bench::MakeDirs(folder)) return false;
    for (int f = 0; f < 100; ++f) {
      std::string text = content(200 + r() % 4000);
      if ((d * 100 + f) % kFoundEvery == 0) {
        text = kFound + text;
        ++found;
      }
      if (!bench::WriteText(folder + "/f" + std::to_string(f) + ".txt", text)) return false;
    }
  }
  const std::string scratch = dir + "/zip-src";
  if (!bench::MakeDirs(scratch) || !bench::MakeDirs(dir + "/files/zips")) return false;
  for (int z = 0; z < 300; ++z) {
    for (int m = 0; m < 10; ++m) {
      if (!bench::WriteText(scratch + "/m" + std::to_string(m) + ".txt", content(300 + r() % 3000)))
        return false;
    }
    const std::string command = "cd '" + scratch + "' && zip -q -X '" + dir + "/files/zips/z" +
                                std::to_string(z) + ".zip' m*.txt";
    if (std::system(command.c_str()) != 0) return false;
  }
  bench::Results manifest;
  manifest.Set("infected", found);
  return manifest.Append(dir + "/files.manifest") &&
         std::system(("rm -rf '" + scratch + "'").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vt-bench-engine-gen bases|tree DIR\n");
    return 2;
  }
  const std::string what = argv[1];
  const bool ok = what == "bases" ? Bases(argv[2]) : what == "tree" ? Tree(argv[2]) : false;
  if (!ok) std::fprintf(stderr, "vt-bench-engine-gen: %s %s failed\n", argv[1], argv[2]);
  return ok ? 0 : 1;
}
