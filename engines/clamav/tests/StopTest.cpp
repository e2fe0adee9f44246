// SIGUSR1 ends a run at once, also in the middle of a large file or of an
// archive of thousands of members, and leaves no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>

#include "EngineFixture.h"

namespace vtclam::test {
namespace {

using namespace std::chrono_literals;

void RandomFile(const std::string& path, std::size_t bytes) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> chunk(1 << 17);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  for (std::size_t done = 0; done < bytes;) {
    for (auto& word : chunk) word = random();
    const std::size_t n = std::min(bytes - done, chunk.size() * sizeof(std::uint64_t));
    ASSERT_EQ(write(fd, chunk.data(), n), static_cast<ssize_t>(n));
    done += n;
  }
  close(fd);
}

struct StopCase {
  const char* name;
  std::function<void(EngineFixture&)> make;
  const char* target;
};

TEST(StopTest, StopsInTheMiddleAndLeavesNothing) {
  const StopCase cases[] = {
      {"300 MB file", [](EngineFixture& f) { RandomFile(f.Path("huge.bin"), 300u << 20); },
       "huge.bin"},
      {"3000-member zip",
       [](EngineFixture& f) {
         std::vector<std::string> names;
         for (int i = 0; i < 3000; ++i) {
           names.push_back("m" + std::to_string(i) + ".txt");
           f.File("many/" + names.back(), "member " + std::to_string(i) + std::string(3000, 'q'));
         }
         // Stored, not compressed: zip -0 keeps making it quick.
         std::string list;
         for (const std::string& n : names) list += n + "\n";
         testsupport::WriteFile(f.dir / "names", list);
         standin::test::ChildOptions o;
         o.cwd = f.Path("many");
         const auto r = standin::test::RunToEnd(
             {"/bin/sh", "-c", std::string(VT_ZIP_PROGRAM) + " -q -0 ../many.zip -@ < ../../names"},
             o);
         ASSERT_EQ(r.status, 0) << r.err;
       },
       "many.zip"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    c.make(f);
    testsupport::TempDir runtime("vt-engine-runtime", 0700);
    standin::test::ChildOptions options;
    options.env["XDG_RUNTIME_DIR"] = runtime.path();
    // One worker, so that the object is surely still being scanned.
    options.env["VANTOR_CLAMAV_WORKERS"] = "1";
    standin::test::Child child(f.Command({f.Path(c.target)}), options);
    ASSERT_TRUE(WaitLoaded(child)) << child.Out() << child.Err();
    // The run's private folder is there, and libclamav's folder for the
    // object appears in it once the object is being scanned.
    std::vector<std::string> inside = testsupport::ListDir(runtime.path());
    ASSERT_EQ(inside.size(), 1u);
    const std::string own = runtime / inside[0];
    struct stat st;
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (testsupport::ListDir(own).empty() && std::chrono::steady_clock::now() < deadline)
      usleep(2000);
    ASSERT_FALSE(testsupport::ListDir(own).empty()) << "the object's scan never started";
    child.Signal(SIGUSR1);
    ASSERT_TRUE(child.Wait(30s)) << "no end after SIGUSR1";
    EXPECT_EQ(child.ExitStatus(), 2);
    const std::vector<ReadLine> lines = ReadReport(testsupport::SplitLines(child.Out()));
    bool aborted = false;
    for (const ReadLine& l : lines) {
      aborted = aborted ||
                (l.path == f.Path(c.target) && l.phrase == "scanning of this object is aborted");
    }
    EXPECT_TRUE(aborted) << child.Out();
    EXPECT_NE(child.Out().find("Scan stopped on request\n"), std::string::npos);
    EXPECT_TRUE(testsupport::ListDir(runtime.path()).empty()) << "temporary files are left";
  }
}

}  // namespace
}  // namespace vtclam::test
