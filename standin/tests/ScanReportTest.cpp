// What the scanner reports for each kind of object: the verdict phrases,
// archives and their nesting, the limits and the settings that choose what
// is scanned.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "mktree/TreeBuilder.h"
#include "tests/ScanFixture.h"

namespace standin::test {
namespace {

using Lines = std::vector<std::string>;

// The description and the expected report are built from one table, so a new category needs only
// one new row.
TEST_F(ScanTest, EachCategoryHasItsPhraseAndCleanFilesAreOk) {
  struct Case {
    const char* signature;
    const char* verdict;
  };
  const Case cases[] = {
      {"Vt.Test.Plain", " infected with Vt.Test.Plain"},
      {"Vt.Test.Stubborn", " infected with Vt.Test.Stubborn"},
      {"Vt.Test.Heur", " probably infected with Vt.Test.Heur"},
      {"Vt.Test.Variant", " infected with modification of Vt.Test.Variant"},
      {"Vt.Test.Banner", " contains an advertising software Vt.Test.Banner"},
      {"Vt.Test.Dialer", " contains a dialer program Vt.Test.Dialer"},
      {"Vt.Test.Prank", " contains a joke (hoax) program Vt.Test.Prank"},
      {"Vt.Test.Remote", " contains a potentially dangerous software Vt.Test.Remote"},
      {"Vt.Test.Sniffer", " contains an intrusion tool Vt.Test.Sniffer"},
  };
  // The two clean files open both lists. An empty file still gets its own line and counts as Ok.
  std::string description = "file clean.txt \"nothing here\\n\"\nfile empty.txt\n";
  Lines expected = {"{R}/clean.txt - Ok", "{R}/empty.txt - Ok"};
  for (const Case& c : cases) {
    // Each signature sits between "head " and " tail", so it has to be found inside the file and
    // not just at its start.
    description += std::string("file found/") + c.signature + ".txt \"head \" sig:" + c.signature +
                   " \" tail\\n\"\n";
    // A verdict in the table begins with a space and has no " - " before it, unlike the Ok lines.
    // Appending it to the path gives the complete line.
    expected.push_back(std::string("{R}/found/") + c.signature + ".txt" + c.verdict);
  }
  Tree(description);
  // The report comes in path order, while the table is ordered by category. Sorting whole lines
  // gives the same order here because the paths differ before the verdict text begins, as Plain
  // and Prank do at their second letter.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ScanObjects({"{R}"}), expected);
}

// Both phrases contain the shorter "infected with", so a reader that tried that one first would
// take a modification or a suspicion for a plain infection.
TEST_F(ScanTest, DetectionLinesReadAsTheirOwnPhrase) {
  // The reader takes the first phrase of its table: a detection line must
  // not contain an earlier phrase, whatever the category.
  Tree("file a.txt sig:Vt.Test.Variant\nfile b.txt sig:Vt.Test.Heur\n");
  const Lines objects = ScanObjects({"{R}"});
  // The indexing below needs both lines, so a wrong count has to end the test here. The order
  // a.txt, b.txt comes from the names.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(FirstPhrase(objects[0]), "infected with modification of");
  EXPECT_EQ(FirstPhrase(objects[1]), "probably infected with");
}

// In read.bin 1048570 zeros leave 6 bytes of the signature before the boundary at 1048576 and the
// rest after it. In window.bin 262140 zeros leave 4 bytes before 262144. A matcher that forgot the
// tail of the previous block would miss both. The other files put the signature at the very start,
// or make it the whole file.
TEST_F(ScanTest, SignaturesAcrossReadBoundariesAndAtTheEdges) {
  // 1 MiB is the read size, 256 KiB the matcher's window.
  Tree(
      "file read.bin zeros:1048570 sig:Vt.Test.Plain zeros:100\n"
      "file window.bin zeros:262140 sig:Vt.Test.Plain\n"
      "file start.bin sig:Vt.Test.Plain random:5000\n"
      "file only.bin sig:Vt.Test.Plain\n"
      "file @x sig:Vt.Test.Plain\n"
      "file almost.bin cut:20:@x\n");
  // almost.bin holds 20 bytes cut from a file that is nothing but the signature, and is Ok: a
  // partial match is no finding. Names that begin with @ are material for other lines of the
  // description and do not turn up in the report.
  EXPECT_EQ(ScanObjects({"{R}"}), (Lines{
                                      "{R}/almost.bin - Ok",
                                      "{R}/only.bin infected with Vt.Test.Plain",
                                      "{R}/read.bin infected with Vt.Test.Plain",
                                      "{R}/start.bin infected with Vt.Test.Plain",
                                      "{R}/window.bin infected with Vt.Test.Plain",
                                  }));
}

// The advertising signature occurs twice but is reported once, at the place of its first
// occurrence. The order follows the position in the file, not the severity: Banner comes before
// Plain.
TEST_F(ScanTest, TwoFindingsInOneFileInTheOrderTheyOccur) {
  Tree(
      "file two.txt sig:Vt.Test.Banner \" and \" sig:Vt.Test.Plain \" and \" sig:Vt.Test.Banner\n");
  EXPECT_EQ(ScanObjects({"{R}/two.txt"}),
            (Lines{"{R}/two.txt contains an advertising software Vt.Test.Banner",
                   "{R}/two.txt infected with Vt.Test.Plain"}));
}

// A container gets a line of its own, and its members follow with one ">" more and the container's
// path as a prefix.
TEST_F(ScanTest, EveryArchiveFormatShowsItsMembersOneLevelDeeper) {
  struct Case {
    const char* format;
    const char* file;
    const char* name;
    // For the three single streams this is the archive's file name without its last extension,
    // although the description asks for docs/evil.txt. Bzip2 and xz store no member name, so there
    // the name has to come from the file.
    const char* member;  // as reported under the container
    bool single;         // one member only: a compressed stream
  };
  const Case cases[] = {
      {"zip", "a.zip", "ZIP", "docs/evil.txt", false},
      {"7z", "a.7z", "7Z", "docs/evil.txt", false},
      {"tar", "a.tar", "TAR", "docs/evil.txt", false},
      {"tar.gz", "a.tar.gz", "TAR.GZ", "docs/evil.txt", false},
      {"tgz", "a.tgz", "TAR.GZ", "docs/evil.txt", false},
      {"tar.bz2", "a.tar.bz2", "TAR.BZ2", "docs/evil.txt", false},
      {"tar.xz", "a.tar.xz", "TAR.XZ", "docs/evil.txt", false},
      {"ar", "a.deb", "AR", "evil.txt", false},  // ar keeps no folders
      {"cpio", "a.cpio", "CPIO", "docs/evil.txt", false},
      {"gz", "evil.txt.gz", "GZIP", "evil.txt", true},
      {"bz2", "evil.txt.bz2", "BZIP2", "evil.txt", true},
      {"xz", "evil.txt.xz", "XZ", "evil.txt", true},
  };
  for (const Case& c : cases) {
    // Names the format in a failure message, as the same expectation serves every row.
    SCOPED_TRACE(c.format);
    const bool single = c.single;
    // Each format in a folder of its own name.
    const std::string file = std::string(c.format) + "/" + c.file;
    // "@evil=docs/evil.txt" packs the first name under the second. A compressed stream holds one
    // member, so @clean is left out for those formats.
    Tree("file @evil \"x \" sig:Vt.Test.Plain \"\\n\"\nfile @clean \"clean\\n\"\narchive " +
         std::string(c.format) + " " + file + " @evil=docs/evil.txt" +
         (single ? "" : " @clean=clean.txt") + "\n");
    // Members are expected in the order they were packed, docs/evil.txt before clean.txt. Sorting
    // them by name, as files in a folder are, would turn the two round.
    Lines expected = {"{R}/" + file + " - archive " + c.name,
                      ">{R}/" + file + "/" + c.member + " infected with Vt.Test.Plain"};
    if (!single) expected.push_back(">{R}/" + file + "/clean.txt - Ok");
    // The target is this one archive and not {R}, so what earlier rounds left in the tree cannot
    // add lines.
    EXPECT_EQ(ScanObjects({"{R}/" + file}), expected);
  }
}

// An archive lying in the tree counts as level 1 and an archive inside it as level 2. One that
// lies deeper than MaxArchiveLevel is not opened and gets the limit line in place of its archive
// line.
TEST_F(ScanTest, NestedArchivesDownToTheLimit) {
  Tree(
      "file @evil \"x \" sig:Vt.Test.Plain\n"
      "archive tar.gz @inner.tar.gz @evil=bin/evil.exe\n"
      "archive zip n.zip @inner.tar.gz=inner.tar.gz @evil=top.exe\n"
      "file z.txt \"after\\n\"\n");
  const Lines full = {
      "{R}/n.zip - archive ZIP",
      ">{R}/n.zip/inner.tar.gz - archive TAR.GZ",
      ">>{R}/n.zip/inner.tar.gz/bin/evil.exe infected with Vt.Test.Plain",
      ">{R}/n.zip/top.exe infected with Vt.Test.Plain",
      "{R}/z.txt - Ok",
  };
  // Without the key in the test the full depth is reached as well, so the value in force then is
  // at least 2.
  EXPECT_EQ(ScanObjects({"{R}"}), full);
  EXPECT_EQ(ScanObjects({"{R}"}, {{"MaxArchiveLevel", "2"}}), full);
  // The limit stops only the branch that is too deep: n.zip is level 1 and is opened, inner.tar.gz
  // would be level 2 and is refused, and the scan goes on with top.exe and z.txt.
  EXPECT_EQ(ScanObjects({"{R}"}, {{"MaxArchiveLevel", "1"}}),
            (Lines{
                "{R}/n.zip - archive ZIP",
                ">{R}/n.zip/inner.tar.gz - nesting limit!",
                ">{R}/n.zip/top.exe infected with Vt.Test.Plain",
                "{R}/z.txt - Ok",
            }));
  // With 0 not even the outermost archive is opened, and nothing of its content is reported. A
  // plain file is not affected.
  EXPECT_EQ(ScanObjects({"{R}"}, {{"MaxArchiveLevel", "0"}}),
            (Lines{"{R}/n.zip - nesting limit!", "{R}/z.txt - Ok"}));
}

// Tar stores its members unchanged, so the signature can be found in the raw bytes and is reported
// for p.tar itself, with no ">" line. Gzip compresses them, the pattern no longer occurs in the
// file, and p.tar.gz passes as Ok.
TEST_F(ScanTest, WithoutCheckArchivesAnArchiveIsPlainBytes) {
  Tree(
      "file @evil \"x \" sig:Vt.Test.Plain\n"
      "archive tar p.tar @evil=evil.txt\n"
      "archive tar.gz p.tar.gz @evil=evil.txt\n");
  EXPECT_EQ(ScanObjects({"{R}"}, {{"CheckArchives", "No"}}),
            (Lines{"{R}/p.tar infected with Vt.Test.Plain", "{R}/p.tar.gz - Ok"}));
}

// Random bytes do not compress, so the full archive is longer than 20000 bytes and a cut at 9000
// falls inside b.bin. The infected a.bin comes after it and is never reached, which leaves the
// error as the only line for cut.tar.gz.
TEST_F(ScanTest, DamagedAndProtectedArchives) {
  Tree(
      "file @evil \"x \" sig:Vt.Test.Plain\n"
      "file @big random:20000\n"
      "archive tar.gz @full2.tar.gz @big=b.bin @evil=a.bin\n"
      "file cut.tar.gz cut:9000:@full2.tar.gz\n"
      "archive zip-encrypted locked.zip @evil=secret.txt\n"
      "file fake.zip \"PK\\x03\\x04 not really a zip \" sig:Vt.Test.Plain\n"
      "file fake2.zip \"PK\\x03\\x04 not really a zip either\"\n"
      "file fake.gz hex:1f8b \"not gzip at all\"\n");
  // A file that merely starts like a ZIP or GZIP is scanned as plain bytes, so fake.zip still
  // yields its finding and the other two are Ok. A protected ZIP keeps its member names readable:
  // the container is listed as usual and the error belongs to the member.
  EXPECT_EQ(ScanObjects({"{R}"}),
            (Lines{
                "{R}/cut.tar.gz - decompression error!",
                "{R}/fake.gz - Ok",
                "{R}/fake.zip infected with Vt.Test.Plain",
                "{R}/fake2.zip - Ok",
                "{R}/locked.zip - archive ZIP",
                ">{R}/locked.zip/secret.txt - cannot open file with error: the member is encrypted",
            }));
}

// The limit of 2 lets through the small member and stops the one of more than 3000 bytes, which
// fits a limit counted in kilobytes (2048 bytes).
TEST_F(ScanTest, MembersBeyondMaxFileSizeToExtractAreNotUnpacked) {
  Tree(
      "file @small \"x \" sig:Vt.Test.Plain\n"
      "file @large random:3000 sig:Vt.Test.Plain\n"
      "archive zip a.zip @small=small.txt @large=large.bin\n"
      "archive gz large.bin.gz @large\n");
  // The limit is for members, not for the container: a.zip holds 3000 bytes that do not compress,
  // so it is over 2048 itself, and is still opened. The refused member keeps its place in the
  // report with a line of its own.
  EXPECT_EQ(ScanObjects({"{R}"}, {{"MaxFileSizeToExtract", "2"}}),
            (Lines{
                "{R}/a.zip - archive ZIP",
                ">{R}/a.zip/small.txt infected with Vt.Test.Plain",
                ">{R}/a.zip/large.bin - not enough memory to extract!",
                "{R}/large.bin.gz - archive GZIP",
                ">{R}/large.bin.gz/large.bin - not enough memory to extract!",
            }));
}

TEST_F(ScanTest, MailPartsAreMembersOfTheMail) {
  const std::string pattern = DemoSignature("Vt.Test.Banner").pattern;
  std::string qp;
  // The bytes are taken as unsigned char because a negative char would be widened to int and
  // printed with eight hex digits, too many for the buffer.
  for (unsigned char c : pattern) {
    // Room for "=", two digits and the terminating zero.
    char hex[4];
    std::snprintf(hex, sizeof hex, "=%02X", c);
    qp += hex;
  }
  std::string qpHex;
  // The encoded text is turned into hex once more, so that it can stand in the description as a
  // hex: item without quoting. The byte 0x4D becomes "=4D" and then "3d3444".
  for (unsigned char c : qp) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    qpHex += hex;
  }
  // m.eml has three parts: plain text, quoted-printable text and a base64 attachment. The encoded
  // forms do not contain the signatures literally, so the findings prove that the parts were
  // decoded. In box.mbox a line starting with "From " opens each of the two messages.
  Tree(
      "file @evil \"MZ\" sig:Vt.Test.Plain\n"
      "file m.eml \"From: a@example.org\\nSubject: hi\\nMIME-Version: 1.0\\n"
      "Content-Type: multipart/mixed; boundary=\\\"b1\\\"\\n\\n--b1\\nContent-Type: "
      "text/plain\\n\\n"
      "Hello\\n--b1\\nContent-Type: text/plain\\nContent-Transfer-Encoding: "
      "quoted-printable\\n\\n\" "
      "hex:" +
      qpHex +
      " \"\\n--b1\\nContent-Type: application/octet-stream\\n"
      "Content-Disposition: attachment; filename=\\\"../../invoice.exe\\\"\\n"
      "Content-Transfer-Encoding: base64\\n\\n\" base64:@evil \"--b1--\\n\"\n"
      "file box.mbox \"From a@example.org Mon Jan  1 10:00:00 2024\\nSubject: one\\n\\nclean\\n"
      "From b@example.org Mon Jan  1 10:01:00 2024\\nSubject: two\\n\\nhead \" sig:Vt.Test.Plain "
      "\"\\n\"\n");
  // A part without a file name is called by its number, and the attachment by the last component
  // of its name: "../../invoice.exe" becomes invoice.exe, so it cannot seem to lie outside the
  // mail. A mailbox puts a msgN level above the parts, a single mail does not.
  EXPECT_EQ(ScanObjects({"{R}"}),
            (Lines{
                "{R}/box.mbox - archive MAIL",
                ">{R}/box.mbox/msg1/part1 - Ok",
                ">{R}/box.mbox/msg2/part1 infected with Vt.Test.Plain",
                "{R}/m.eml - archive MAIL",
                ">{R}/m.eml/part1 - Ok",
                ">{R}/m.eml/part2 contains an advertising software Vt.Test.Banner",
                ">{R}/m.eml/invoice.exe infected with Vt.Test.Plain",
            }));
  // Not opened as mail, the encoded parts hide what they carry.
  EXPECT_EQ(ScanObjects({"{R}/m.eml"}, {{"CheckEMailFiles", "No"}}), (Lines{"{R}/m.eml - Ok"}));
}

// The masks are compared without regard to case, and "?" stands for one character: "TX?" takes
// both b.TxT and e.txt. The mask ZIP is what selects d.zip here.
TEST_F(ScanTest, ScanFilesByTypeTakesTheExtensionMasks) {
  Tree(
      "file a.exe sig:Vt.Test.Plain\n"
      "file b.TxT sig:Vt.Test.Plain\n"
      "file c.dat sig:Vt.Test.Plain\n"
      "file noext sig:Vt.Test.Plain\n"
      "file @e sig:Vt.Test.Plain\n"
      "archive zip d.zip @e=e.txt @e=f.dat\n");
  // Objects that match no mask get no line at all, not even Ok. The selection is applied to
  // members too: f.dat carries the same bytes as e.txt and is missing from the report.
  EXPECT_EQ(ScanObjects({"{R}"}, {{"ScanFiles", "ByType"}, {"FilesTypes", "EXE, TX?, ZIP"}}),
            (Lines{
                "{R}/a.exe infected with Vt.Test.Plain",
                "{R}/b.TxT infected with Vt.Test.Plain",
                "{R}/d.zip - archive ZIP",
                ">{R}/d.zip/e.txt infected with Vt.Test.Plain",
            }));
}

// The choice is made by the content and not by the name: prog has no extension and is taken for
// its ELF start, script.sh for its "#!" and page.htm for its HTML tag in mixed case.
TEST_F(ScanTest, ScanFilesByFormatTakesWhatCanCarrySomething) {
  Tree(
      "file script.sh \"#!/bin/sh\\n\" sig:Vt.Test.Plain\n"
      "file page.htm \"<HTML><body>\" sig:Vt.Test.Plain\n"
      "file prog \"\\x7f\" \"ELF\" sig:Vt.Test.Plain\n"
      "file notes.txt sig:Vt.Test.Plain\n"
      "file @n sig:Vt.Test.Plain\n"
      "archive zip x.zip @n=notes.txt\n");
  // notes.txt carries the signature and is still passed over in silence, since it is mere text.
  // The same holds inside x.zip, which leaves the archive line standing alone.
  EXPECT_EQ(ScanObjects({"{R}"}, {{"ScanFiles", "ByFormat"}}),
            (Lines{
                "{R}/page.htm infected with Vt.Test.Plain",
                "{R}/prog infected with Vt.Test.Plain",
                "{R}/script.sh infected with Vt.Test.Plain",
                "{R}/x.zip - archive ZIP",
            }));
}

// The same file is scanned both ways. Without the heuristics it is not left out of the report but
// appears as Ok.
TEST_F(ScanTest, SuspiciousPatternsNeedTheHeuristics) {
  Tree("file h.txt sig:Vt.Test.Heur\n");
  EXPECT_EQ(ScanObjects({"{R}"}, {{"HeuristicAnalysis", "No"}}), (Lines{"{R}/h.txt - Ok"}));
  EXPECT_EQ(ScanObjects({"{R}"}, {{"HeuristicAnalysis", "Yes"}}),
            (Lines{"{R}/h.txt probably infected with Vt.Test.Heur"}));
}

// A path is excluded together with what lies below it, but {R}/skip does not cover {R}/skipper,
// which only shares its first letters.
TEST_F(ScanTest, ExcludePathsStopsAtWholeComponents) {
  Tree(
      "file keep/a.txt \"a\"\n"
      "file skip/b.txt sig:Vt.Test.Plain\n"
      "file skipper/c.txt \"c\"\n"
      "file deep/inner/d.txt \"d\"\n");
  // One entry ends in a slash and one does not, and both name a folder in the same way. {R} is
  // replaced in values as it is in targets.
  const Keys keys = {{"ExcludePaths", "\"/proc\", \"{R}/skip/\", \"{R}/deep/inner\""}};
  // An excluded folder gets a single line, without the slash, and is not entered, so b.txt and
  // d.txt do not appear.
  EXPECT_EQ(ScanObjects({"{R}"}, keys),
            (Lines{
                "{R}/deep/inner - ignored because is specified in the ExcludePaths option",
                "{R}/keep/a.txt - Ok",
                "{R}/skip - ignored because is specified in the ExcludePaths option",
                "{R}/skipper/c.txt - Ok",
            }));
  // Naming a file as the target does not override the option. The line carries the path of the
  // target, not that of the entry which excluded it.
  EXPECT_EQ(ScanObjects({"{R}/skip/b.txt"}, keys),
            (Lines{"{R}/skip/b.txt - ignored because is specified in the ExcludePaths option"}));
}

// The folder is left out without a line, so the report alone does not show that something was not
// scanned.
TEST_F(ScanTest, ScanSubDirectoriesNoStaysInTheTarget) {
  Tree("file top.txt \"t\"\nfile sub/inner.txt sig:Vt.Test.Plain\n");
  EXPECT_EQ(ScanObjects({"{R}"}, {{"ScanSubDirectories", "No"}}), (Lines{"{R}/top.txt - Ok"}));
}

// The tree holds a link to a file, one to a folder, one to its own root, two that point at each
// other and one that leads nowhere.
TEST_F(ScanTest, SymbolicLinksFollowedOrNot) {
  Tree(
      "file data/file.txt sig:Vt.Test.Plain\n"
      "link link-file data/file.txt\n"
      "link link-dir data\n"
      "link up .\n"
      "link loop-a loop-b\n"
      "link loop-b loop-a\n"
      "link dangling nowhere\n");
  // A link to a file is scanned under its own name even though the file is reported as well. A
  // link to a folder inside the scanned tree is not entered, otherwise "up" would lead back to the
  // root without end. The loop and the dangling link fail when their attributes are asked for.
  EXPECT_EQ(ScanObjects({"{R}"}, {{"FollowLinks", "Yes"}}),
            (Lines{
                "{R}/dangling - cannot get file attributes with error: No such file or directory",
                "{R}/data/file.txt infected with Vt.Test.Plain",
                "{R}/link-dir - ignored because a link to scanned path",
                "{R}/link-file infected with Vt.Test.Plain",
                "{R}/loop-a - cannot get file attributes with error: Too many levels of symbolic "
                "links",
                "{R}/loop-b - cannot get file attributes with error: Too many levels of symbolic "
                "links",
                "{R}/up - ignored because a link to scanned path",
            }));
  // Links met on the way are dropped without a line, even the broken ones.
  EXPECT_EQ(ScanObjects({"{R}"}, {{"FollowLinks", "No"}}),
            (Lines{"{R}/data/file.txt infected with Vt.Test.Plain"}));
  // A target named on the list is always followed.
  EXPECT_EQ(ScanObjects({"{R}/link-file"}, {{"FollowLinks", "No"}}),
            (Lines{"{R}/link-file infected with Vt.Test.Plain"}));
}

TEST_F(ScanTest, ObjectsThatCannotBeRead) {
  Tree("file ok.txt \"x\"\nfile locked.txt \"secret\"\nfile closed/in.txt \"x\"\n");
  // Opening a pipe for reading normally waits for a writer, and there is none here, so the scanner
  // has to recognise it by its type and report it as skipped.
  ASSERT_EQ(mkfifo(R("pipe").c_str(), 0644), 0);
  // The modes are taken away only after Tree has written the files, because closed/in.txt could
  // not be created in a folder of mode 0 by an ordinary user.
  ASSERT_EQ(chmod(R("locked.txt").c_str(), 0), 0);
  ASSERT_EQ(chmod(R("closed").c_str(), 0), 0);
  ChildOptions asUser;
  // Root may read files whatever their mode, so the scan runs without privileges to meet the two
  // refusals.
  asUser.unprivileged = true;
  // The lines follow the targets: the content of {R} in name order first, then the second target,
  // although "missing" would sort before "ok.txt".
  EXPECT_EQ(Objects(Scan({"{R}", "{R}/missing"}, {}, "-fl", asUser)),
            (Lines{
                "{R}/closed - cannot open file with error: Permission denied",
                "{R}/locked.txt - cannot open file with error: Permission denied",
                "{R}/ok.txt - Ok",
                "{R}/pipe - skipped",
                "{R}/missing - cannot get file attributes with error: No such file or directory",
            }));
  // A read that fails after a successful open.
  const Lines memory = Objects(Scan({"/proc/self/mem"}, {{"ExcludePaths", ""}}));
  // /proc/self/mem can be opened by its own process, but nothing is mapped at address zero, so the
  // first read fails.
  EXPECT_EQ(memory, (Lines{"/proc/self/mem - read error!"}));
}

TEST_F(ScanTest, PathsAreWrittenSoThatTheyStayOneLine) {
  Tree(
      "file \"new\\nline.txt\" \"x\"\n"
      "file \"tab\\tbed.txt\" \"x\"\n"
      "file \"a - b - c.txt\" \"x\"\n"
      "file \">deeper.txt\" \"x\"\n");
  // A line feed or tab in a name is written as "?", since a raw line feed would split the report
  // line in two. " - " is kept as it is, so a reader cannot simply split a line at its first
  // occurrence.
  EXPECT_EQ(ScanObjects({"{R}"}), (Lines{
                                      "{R}/>deeper.txt - Ok",
                                      "{R}/a - b - c.txt - Ok",
                                      "{R}/new?line.txt - Ok",
                                      "{R}/tab?bed.txt - Ok",
                                  }));
  // Relative targets are reported as given; one that starts with ">"
  // would read as a nesting mark.
  ChildOptions inTree;
  // The targets below are relative, so the process has to start in the tree.
  inTree.cwd = Root();
  // "./" is put before the name that starts with ">", and the slash at the end of the second
  // target is dropped.
  EXPECT_EQ(Objects(Scan({">deeper.txt", "a - b - c.txt/"}, {}, "-fl", inTree)),
            (Lines{"./>deeper.txt - Ok", "a - b - c.txt - Ok"}));
}

// The names resemble the report's own words "Ok" and "archive". Capitals sort before small
// letters, so Ok comes first.
TEST_F(ScanTest, FoldersNamedLikeVerdictsAreWalkedLikeAnyOther) {
  Tree("file Ok/a.txt \"x\"\nfile archive/b.txt \"y\"\n");
  EXPECT_EQ(ScanObjects({"{R}"}), (Lines{"{R}/Ok/a.txt - Ok", "{R}/archive/b.txt - Ok"}));
}

TEST_F(ScanTest, BasesAreReachedThroughLinksLikeTheWorkspaceMakes) {
  ASSERT_EQ(mkdir((tmp_ / "local-bases").c_str(), 0755), 0);
  // The folder holds only a link, so the mask has to match the link's name and the loader has to
  // follow it to the real base.
  ASSERT_EQ(symlink(DemoData("bases/standin-main.vdb").c_str(),
                    (tmp_ / "local-bases/standin-main.vdb").c_str()),
            0);
  Tree("file a.txt sig:Vt.Test.Stubborn\nfile b.txt sig:Vt.Test.Daily\n");
  // Two masks are given and only the first matches anything. One without a match is no error.
  const RunResult result =
      Scan({"{R}"}, {{"VirusBase", "\"" + (tmp_ / "local-bases") + "/*.vdb\", \"" +
                                       (tmp_ / "local-bases") + "/*.VDB\""}});
  // The number of records is read from the third line, so the lines must exist before they are
  // indexed.
  ASSERT_GE(result.lines.size(), 3u);
  EXPECT_EQ(result.lines[2], "Total virus records: 9");
  // Just the main base is linked, and it does not know Vt.Test.Daily. The Ok for b.txt shows that
  // no other base was loaded besides.
  EXPECT_EQ(Objects(result), (Lines{"{R}/a.txt infected with Vt.Test.Stubborn", "{R}/b.txt - Ok"}));
}

TEST_F(ScanTest, TheDemoTreeShowsEveryVerdict) {
  std::vector<Signature> all = DemoSignatures();
  std::vector<std::string> warnings;
  // The tree needs the signatures of daily.vdb to be built, while the scan further down runs
  // without them. That is why fresh.html is expected to be Ok.
  ASSERT_TRUE(LoadBaseFile(DemoData("mirror/daily.vdb"), &all, &warnings));
  std::string error;
  // BuildTree is called directly because it has to be given this larger set of signatures.
  ASSERT_TRUE(BuildTree(ReadFile(DemoData("win-tree.txt")), Root(), all, &error)) << error;
  const Lines objects = ScanObjects({"{R}"}, {{"FollowLinks", "Yes"}});
  // Compares whole lines, so a right verdict on a wrong path or nesting level does not count.
  auto has = [&](const std::string& line) {
    return std::find(objects.begin(), objects.end(), line) != objects.end();
  };
  // These are samples and not the full report, so the demo tree can gain objects without changes
  // here.
  for (const char* line : {
           "{R}/infected/plain-virus.exe infected with Vt.Test.Plain",
           "{R}/infected/heuristic.sh probably infected with Vt.Test.Heur",
           "{R}/infected/variant.doc infected with modification of Vt.Test.Variant",
           "{R}/infected/adware.html contains an advertising software Vt.Test.Banner",
           "{R}/infected/dialer.exe contains a dialer program Vt.Test.Dialer",
           "{R}/infected/joke.pl contains a joke (hoax) program Vt.Test.Prank",
           "{R}/infected/remote.py contains a potentially dangerous software Vt.Test.Remote",
           "{R}/infected/sniffer.bin contains an intrusion tool Vt.Test.Sniffer",
           "{R}/infected/fresh.html - Ok",  // its signature comes with the update
           "{R}/archives/nested.zip - archive ZIP",
           ">{R}/archives/nested.zip/inner.tar.gz - archive TAR.GZ",
           ">>{R}/archives/nested.zip/inner.tar.gz/bin/evil.exe infected with Vt.Test.Plain",
           ">{R}/archives/letter.eml/invoice.exe infected with Vt.Test.Stubborn",
           "{R}/archives/broken.tar.gz - decompression error!",
           "{R}/special/loop-a - cannot get file attributes with error: Too many levels of "
           "symbolic links",
           "{R}/special/here - ignored because a link to scanned path",
           "{R}/Ok/notes.txt - Ok",
           "{R}/archive/readme.txt - Ok",
           "{R}/odd names/a - b - c.txt - Ok",
       }) {
    EXPECT_TRUE(has(line)) << line;
  }
  // Exactly one object of the tree may run into the nesting limit. Another archive nested that
  // deep has to be counted here.
  EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                          [](const std::string& l) { return l.find("nesting limit!") != l.npos; }),
            1);
  // The mode 000 file, for a user to whom the mode applies.
  ChildOptions asUser;
  asUser.unprivileged = true;
  EXPECT_EQ(Objects(Scan({"{R}/special/unreadable.txt"}, {}, "-fl", asUser)),
            (Lines{"{R}/special/unreadable.txt - cannot open file with error: Permission denied"}));
}

}  // namespace
}  // namespace standin::test
