// Every file of ClamAV's own test corpus (every format libclamav unpacks,
// each holding the same small program) is found, and where the format
// keeps the member's name, the finding is the member's; nested archives of
// our own show their whole chain.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "EngineFixture.h"

namespace vtclam::test {
namespace {

// One expected line of the report: `file` and `member` together make the path to look up, and
// `phrase` picks the line for that path.
struct CorpusRow {
  const char* file;
  const char* member;  // the path below the file that carries the finding; "" the file itself
  const char* phrase;
};

// clam_cache_emax.tgz nests its tarballs deeper than MaxArchiveLevel's 8.
constexpr CorpusRow kCorpus[] = {
    {"clam-aspack.exe", "", "infected with"},
    {"clam-fsg.exe", "", "infected with"},
    {"clam-mew.exe", "clam.exe", "infected with"},
    {"clam-nsis.exe", "", "infected with"},
    {"clam-pespin.exe", "", "infected with"},
    {"clam-petite.exe", "clam.exe", "infected with"},
    {"clam-upack.exe", "clam.exe", "infected with"},
    {"clam-upx.exe", "", "infected with"},
    {"clam-wwpack.exe", "clam.exe", "infected with"},
    {"clam-yc.exe", "", "infected with"},
    {"clam.7z", "clam.exe", "infected with"},
    {"clam.arj", "clam.exe", "infected with"},
    {"clam.bin-be.cpio", "clam.exe", "infected with"},
    {"clam.bin-le.cpio", "clam.exe", "infected with"},
    {"clam.bz2.zip", "clam.exe", "infected with"},
    {"clam.cab", "clam.exe", "infected with"},
    {"clam.chm", "clam.exe.txt", "infected with"},
    {"clam.d64.zip", "clam.exe", "infected with"},
    {"clam.ea05.exe", "", "infected with"},
    {"clam.ea06.exe", "", "infected with"},
    {"clam.exe", "", "infected with"},
    {"clam.exe.binhex", "", "infected with"},
    {"clam.exe.bz2", "clam.exe", "infected with"},
    {"clam.exe.html", "attachment", "infected with"},
    {"clam.exe.mbox.base64", "clam.exe", "infected with"},
    {"clam.exe.mbox.uu", "", "infected with"},
    {"clam.exe.rtf", "", "infected with"},
    {"clam.exe.szdd", "", "infected with"},
    {"clam.impl.zip", "CLAM.EXE", "infected with"},
    {"clam.mail", "clam.exe", "infected with"},
    {"clam.newc.cpio", "clam.exe", "infected with"},
    {"clam.odc.cpio", "clam.exe", "infected with"},
    {"clam.ole.doc", "", "infected with"},
    {"clam.pdf", "", "infected with"},
    {"clam.ppt", "ppt00001152.doc", "infected with"},
    {"clam.sis", "C:\\Users\\zolw\\AppData\\Local\\Temp\\MKS0\\clam.exe", "infected with"},
    {"clam.tar.gz", "clam.exe", "infected with"},
    {"clam.tnef", "", "infected with"},
    {"clam.zip", "clam.exe", "infected with"},
    {"clam_IScab_ext.exe", "", "infected with"},
    {"clam_IScab_int.exe", "", "infected with"},
    {"clam_ISmsi_ext.exe", "clam.exe409.bmp", "infected with"},
    {"clam_ISmsi_int.exe", "clam.msi/clam.exe", "infected with"},
    {"clam_cache_emax.tgz", "clam01.tgz/clam02.tgz/clam03.tgz/clam04.tgz", "nesting limit!"},
};

// Scans the whole corpus folder in one run, then checks it from two sides: the folder and the
// table must name the same files, and every row must have its line in the report.
TEST(CorpusTest, EveryFormatIsFoundWithTheMembersName) {
  EngineFixture f;
  const EngineRun run = f.Run({VT_CLAMAV_TESTFILES});
  // A run that has findings is expected to end with status 1; the engine's error output is shown
  // if it does not.
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<std::string> listed = testsupport::ListDir(VT_CLAMAV_TESTFILES);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> known;
  for (const CorpusRow& row : kCorpus) known.push_back(row.file);
  std::sort(known.begin(), known.end());
  // Both lists are sorted first, since neither the folder's order nor the table's matters. A file
  // added to the corpus fails here until it gets a row, and a row whose file is gone fails as
  // well.
  EXPECT_EQ(listed, known) << "the corpus has files this table does not know";
  for (const CorpusRow& row : kCorpus) {
    const std::string file = std::string(VT_CLAMAV_TESTFILES) + "/" + row.file;
    const std::string member = *row.member ? file + "/" + row.member : file;
    const ReadLine* line = run.Find(member, row.phrase);
    // An ASSERT, because the checks below read through `line`; the first row without a line
    // therefore ends the test.
    ASSERT_NE(line, nullptr) << row.file << " has no line '" << row.phrase << "' for " << member;
    // The nesting limit row has no signature name to compare, so for that one the phrase and the
    // depth are all that is checked.
    if (std::string(row.phrase) == "infected with") {
      EXPECT_EQ(line->verdict, "infected with Win.Test.ClamExe.UNOFFICIAL") << row.file;
    }
    // The depth is the number of path parts below the file: 0 for an empty member, 1 for
    // `clam.exe`, 2 for `clam.msi/clam.exe`, and 3 + 1 = 4 for the chain of four tarballs. The
    // backslashes in the clam.sis member do not count, so its depth is 1.
    const std::size_t depth =
        std::count(row.member, row.member + std::strlen(row.member), '/') + (*row.member ? 1 : 0);
    EXPECT_EQ(line->depth, depth) << row.file;
  }
}

TEST(CorpusTest, NestedArchivesShowTheirChain) {
  EngineFixture f;
  f.CopyClamExe("build/bin/evil.exe");
  f.File("build/readme.txt", "nothing to see\n");
  // The archives are built from the inside out, as each one must exist before the next can pack
  // it. Only outer.zip is given to the run, so everything else in the report has to come from
  // unpacking.
  f.Zip(f.dir / "inner.zip", f.Path("build"), {"bin/evil.exe", "readme.txt"});
  f.Tar(f.dir / "mid.tar", f.dir.path(), {"inner.zip"});
  f.Zip(f.Path("outer.zip"), f.dir.path(), {"mid.tar"});
  const EngineRun run = f.Run({f.Path("outer.zip")});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string o = f.Path("outer.zip");
  std::vector<std::string> got;
  for (const ReadLine& l : run.lines) {
    // Each line becomes one string with a `>` for every level of depth, so that a single
    // comparison covers depth, path, verdict and order, with a container ahead of its members.
    // Lines without a phrase are left out.
    if (!l.phrase.empty()) got.push_back(std::string(l.depth, '>') + l.path + " | " + l.verdict);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     o + " | archive ZIP",
                     ">" + o + "/mid.tar | archive TAR",
                     ">>" + o + "/mid.tar/inner.zip | archive ZIP",
                     // libclamav names a zip's member by its last component.
                     ">>>" + o +
                         "/mid.tar/inner.zip/evil.exe | infected with Win.Test.ClamExe.UNOFFICIAL",
                     ">>>" + o + "/mid.tar/inner.zip/readme.txt | Ok",
                 }));
}

// A pass list names bytes known to be good: a container it names is let
// through with everything in it, and a member it names alone.
TEST(CorpusTest, APassListLetsAContainerAndWhatItHoldsThrough) {
  EngineFixture f;
  f.CopyClamExe("pack/a.exe");
  f.Zip(f.Path("passed.zip"), f.Path("pack"), {"a.exe"});
  f.Zip(f.Path("kept.zip"), f.Path("pack"), {"a.exe"});
  f.File("other/readme.txt", "a second member\n");
  // The second member changes the bytes of kept.zip, and with them its checksum, while a.exe
  // inside stays the same as in passed.zip.
  f.Zip(f.Path("kept.zip"), f.Path("other"), {"readme.txt"});
  // The checksum and size are taken from the finished archive; packing it again afterwards could
  // change its bytes, and the entry would no longer match.
  const std::string zip = testsupport::ReadFile(f.Path("passed.zip"));
  gchar* md5 = g_compute_checksum_for_data(G_CHECKSUM_MD5,
                                           reinterpret_cast<const guchar*>(zip.data()), zip.size());
  // An entry reads checksum, size, name. It goes into the folder of databases, so the runs below
  // load it with the signatures.
  testsupport::WriteFile(f.Bases() + "/known.fp",
                         std::string(md5) + ":" + std::to_string(zip.size()) + ":Known.Good\n");
  g_free(md5);
  const EngineRun before = f.Run({f.Path("kept.zip")});
  // The list is already in place here, so this shows that it does not silence a container it does
  // not name.
  ASSERT_NE(before.Find(f.Path("kept.zip/a.exe"), "infected with"), nullptr);
  // The same a.exe comes three times in one run: inside the passed container, inside another one,
  // and on its own. Only the first may be let through, so the pass must not carry over to equal
  // bytes elsewhere.
  const EngineRun run = f.Run({f.Path("passed.zip"), f.Path("kept.zip"), f.Path("pack/a.exe")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.Find(f.Path("passed.zip/a.exe"), "infected with"), nullptr);
  // The member must still be listed, as Ok; without this check, an archive that was never unpacked
  // would also satisfy the line above.
  EXPECT_NE(run.Find(f.Path("passed.zip/a.exe"), "Ok"), nullptr);
  EXPECT_NE(run.Find(f.Path("kept.zip/a.exe"), "infected with"), nullptr);
  EXPECT_NE(run.Find(f.Path("pack/a.exe"), "infected with"), nullptr);
}

}  // namespace
}  // namespace vtclam::test
