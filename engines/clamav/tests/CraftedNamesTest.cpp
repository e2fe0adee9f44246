// Names chosen by whoever made an archive (or a file) cannot make a line
// read as another line, another depth or another verdict: each object is
// one line, read back through the program's own report reader at its
// depth and with the verdict it was given.
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace vtclam::test {
namespace {

struct CraftedName {
  const char* name;
  const char* shown;  // as the report writes it (RecodeChar "_")
};

constexpr CraftedName kNames[] = {
    {"x - Ok", "x -_Ok"},
    {"y infected with Z", "y_infected with Z"},
    {"a - archive ZIP", "a -_archive ZIP"},
    {"d - deleted!", "d -_deleted!"},
    {"v Engine version: 9", "v Engine version: 9"},
    {"new\nline infected with Q", "new_line_infected with Q"},
    {"tab\there", "tab_here"},
    {">deep", ">deep"},
    {"my archive.txt", "my archive.txt"},
};

TEST(CraftedNamesTest, MemberAndFileNamesCannotFakeALine) {
  EngineFixture f;
  f.keys["RecodeChar"] = "\"_\"";
  std::vector<std::string> entries;
  for (const CraftedName& n : kNames) {
    f.File(std::string("src/") + n.name, Marker("PLAIN"));
    f.File(std::string("plain/") + n.name, Marker("PLAIN"));
    entries.push_back(n.name);
  }
  f.File("src/clean.txt", "clean\n");
  entries.push_back("clean.txt");
  f.Zip(f.Path("crafted.zip"), f.Path("src"), entries);
  f.Tar(f.Path("crafted.tar"), f.Path("src"), entries);
  const EngineRun run = f.Run({f.Path("crafted.zip"), f.Path("crafted.tar"), f.Path("plain")});
  EXPECT_EQ(run.status, 1) << run.err;

  for (const char* container : {"crafted.zip", "crafted.tar"}) {
    const std::string c = f.Path(container);
    std::size_t members = 0;
    for (const ReadLine& l : run.About(c)) {
      if (l.depth == 0) {
        EXPECT_EQ(l.phrase, "archive") << l.text;
        continue;
      }
      ++members;
      EXPECT_EQ(l.depth, 1u) << l.text;
      EXPECT_TRUE(l.phrase == "infected with" || l.phrase == "Ok") << l.text;
    }
    EXPECT_EQ(members, std::size(kNames) + 1) << container;
    for (const CraftedName& n : kNames) {
      const std::string member = c + "/" + n.shown;
      const ReadLine* line = run.Find(member, "infected with");
      std::string seen;
      for (const ReadLine& l : run.About(c)) seen += l.text + "\n";
      ASSERT_NE(line, nullptr) << "no line for " << member << " in\n" << seen;
      EXPECT_EQ(line->verdict, "infected with Win.Test.VtPlain.UNOFFICIAL") << line->text;
    }
    EXPECT_NE(run.Find(c + "/clean.txt", "Ok"), nullptr);
  }
  // The same names as files on disk: the lines of a plain walk.
  for (const CraftedName& n : kNames) {
    const std::string path = f.Path(std::string("plain/") + n.shown);
    EXPECT_NE(run.Find(path, "infected with"), nullptr) << path;
  }
  // Every line is a line the reader knows: nothing split off.
  for (const ReadLine& l : run.lines) {
    const bool summary =
        l.text.rfind("Objects scanned:", 0) == 0 || l.text.rfind("Detections:", 0) == 0 ||
        l.text.rfind("Deleted:", 0) == 0 || l.text.rfind("Errors:", 0) == 0 ||
        l.text.rfind("Scan time:", 0) == 0 || l.text.rfind("Engine version:", 0) == 0 ||
        l.text.rfind("Shell version:", 0) == 0 || l.text.rfind("Total virus records:", 0) == 0;
    EXPECT_TRUE(summary || !l.phrase.empty()) << l.text;
  }
}

}  // namespace
}  // namespace vtclam::test
