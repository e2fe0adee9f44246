// Why a freshclam run failed, from what freshclam 1.4 prints (the lines
// below are its output, time stamps and all) and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/Folder.h"
#include "plan/FreshclamOutput.h"

namespace vtupdate {
namespace {

using Lines = std::vector<std::string>;

// Pins which line wins when freshclam prints several reasons. The text after "Message:" beats the
// later "Connection failed", a missing file beats "HTTP GET failed", and a database that fails to
// load is put in words of the updater's own with freshclam's cause in brackets. "Update failed."
// says nothing and is not given as a reason while a better one exists.
TEST(FailureReason, TheMostParticularReasonFreshclamGives) {
  // A status of zero or more is an exit status and a negative one a signal, so -9 reads as signal
  // 9. It reaches the text when the lines hold no reason, as in the last two rows; elsewhere it
  // stands for what freshclam returned. The first row also has two messages run together on one
  // line, each with its own time stamp, and the reason must be taken from behind the second.
  const struct {
    const char* what;
    Lines lines;
    int status;
    const char* reason;
  } cases[] = {
      {"a server that is down",
       {"Mon Dec 21 06:51:03 2026 -> ClamAV update process started at Mon Dec 21 06:51:03 2026",
        "WARNING: Mon Dec 21 06:51:03 2026 -> Download failed (7) WARNING: Mon Dec 21 06:51:03 "
        "2026 ->  Message: Couldn't connect to server",
        "WARNING: Mon Dec 21 06:51:03 2026 -> Can't download t2.ndb from "
        "http://127.0.0.1:18779/t2.ndb",
        "ERROR: Mon Dec 21 06:51:13 2026 -> Download failed (7) ERROR: Mon Dec 21 06:51:13 2026 "
        "->  Message: Couldn't connect to server",
        "ERROR: Mon Dec 21 06:51:13 2026 -> Can't download t2.ndb from "
        "http://127.0.0.1:18779/t2.ndb",
        "Mon Dec 21 06:51:13 2026 -> Update failed for custom database URL: "
        "http://127.0.0.1:18779/t2.ndb",
        "WARNING: Mon Dec 21 06:51:13 2026 -> fc_download_url_databases: fc_download_url_database "
        "failed: Connection failed (5)",
        "ERROR: Mon Dec 21 06:51:13 2026 -> Database update process failed: Connection failed",
        "ERROR: Mon Dec 21 06:51:13 2026 -> Update failed."},
       5,
       "Couldn't connect to server"},
      {"a download cut short",
       {"ERROR: Download failed (18) ERROR:  Message: Transferred a partial file",
        "ERROR: Can't download t2.ndb from http://127.0.0.1:18777/short/t2.ndb",
        "ERROR: Database update process failed: Connection failed", "ERROR: Update failed."},
       5,
       "Transferred a partial file"},
      {"a file that is not a database",
       {"Testing database: '/db/tmp.36bf17538a/clamav-9aa2.tmp-bad.ndb' ...",
        "WARNING: [LibClamAV] Problem parsing database at line 1",
        "WARNING: [LibClamAV] Can't load /db/tmp.36bf17538a/clamav-9aa2.tmp-bad.ndb: Malformed "
        "database",
        "ERROR: Failed to load new database: Malformed database",
        "WARNING: Database load exited with \"Test failed\"", "ERROR: Database test FAILED.",
        "Unexpected error when attempting to update from custom database URL: "
        "http://127.0.0.1:18777/bad.ndb",
        "ERROR: Database update process failed: Test failed", "ERROR: Update failed."},
       8,
       "the file fetched is not a database ClamAV can load (Malformed database)"},
      {"a file the server does not have",
       {"WARNING: downloadFile: file not found: http://127.0.0.1:18777/missing.ndb",
        "ERROR: Can't download missing.ndb from http://127.0.0.1:18777/missing.ndb",
        "Update failed for custom database URL: http://127.0.0.1:18777/missing.ndb",
        "ERROR: Database update process failed: HTTP GET failed", "ERROR: Update failed."},
       11,
       "the server does not have the file"},
      {"a configuration freshclam refuses",
       {"ERROR: Problem with internal logger (UpdateLogFile = /nowhere/log).",
        "ERROR: Update failed."},
       62,
       "Problem with internal logger (UpdateLogFile = /nowhere/log)."},
      {"only the general failure",
       {"ERROR: Database update process failed: Mirrors are not fully synchronized",
        "ERROR: Update failed."},
       59,
       "Mirrors are not fully synchronized"},
      {"nothing said",
       {"ClamAV update process started"},
       57,
       "freshclam ended with exit status 57"},
      {"killed", {}, -9, "freshclam was ended by signal 9"},
  };
  for (const auto& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch, and `what` tells which row it was.
    EXPECT_EQ(FailureReason(c.lines, c.status), c.reason) << c.what;
  }
}

TEST(FailureReason, TimeStampsAreTakenOffOnlyWhereTheyAre) {
  // The stamp has 24 characters and is followed by " -> "; both are removed and the rest is kept
  // unchanged.
  EXPECT_EQ(WithoutTimeStamp("Mon Dec 21 06:51:13 2026 -> Update failed."), "Update failed.");
  // A day of one digit is padded with a blank, so the stamp keeps its width of 24.
  EXPECT_EQ(WithoutTimeStamp("Sun Jan  4 16:05:09 2026 -> x"), "x");
  // An arrow by itself is no proof of a stamp: without a date before it, the text in front belongs
  // to the message and must stay.
  EXPECT_EQ(WithoutTimeStamp("Update failed -> nowhere"), "Update failed -> nowhere");
  // Shorter than a stamp, so it has to come back whole and not be cut beyond its end.
  EXPECT_EQ(WithoutTimeStamp("short"), "short");
}

TEST(FreshclamTemp, OnlyItsOwnNames) {
  // The form is "tmp." and exactly ten hexadecimal digits, in small or capital letters.
  EXPECT_TRUE(IsFreshclamTempName("tmp.17d01718dc"));
  EXPECT_TRUE(IsFreshclamTempName("tmp.ABCDEF0123"));
  // Each name misses the form in one way: nine digits, an eleventh character, a "g" among the ten,
  // a dash for the dot, a database's name, and no digits at all. The second shows that the whole
  // name must match, not just its beginning.
  for (const char* other : {"tmp.17d01718d", "tmp.17d01718dcx", "tmp.17d01718dg", "tmp-17d01718dc",
                            "daily.cld", "tmp."}) {
    EXPECT_FALSE(IsFreshclamTempName(other)) << other;
  }
}

}  // namespace
}  // namespace vtupdate
