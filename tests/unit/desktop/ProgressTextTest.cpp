// The progress bar's text and the time left, fed the samples a scan at a
// steady rate gives, and the ways a real one is not steady.
#include "desktop/ProgressText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/unit/desktop/TestCatalogue.h"

namespace {

using desktop::TimeLeft;

constexpr std::uint64_t kMB = 1000 * 1000;

TEST(PercentTextTest, RoundsDownSoThatOnlyTheEndReadsAHundred) {
  // 0.29 * 100 comes out just below 29 in a double, so bare truncation would say 28%, while 0.999
  // must stay at 99%. Values outside 0 to 1 are held to the ends: 1.7 reads 100%, -0.5 reads 0%.
  const struct {
    double fraction;
    const char* text;
  } cases[] = {{0.0, "0%"},    {0.004, "0%"}, {0.29, "29%"}, {0.42, "42%"},
               {0.999, "99%"}, {1.0, "100%"}, {1.7, "100%"}, {-0.5, "0%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(desktop::PercentText(c.fraction), c.text);
  }
}

TEST(TimeLeftTextTest, RoundsToWhatAPersonWouldSay) {
  // Rows sit on both sides of the changes in wording. Seconds go up to the next ten (12 gives 20);
  // 51 would give 60, so it is said as a minute. Minutes go to the nearest (89 s gives 1, 90 s
  // gives 2), and 59 min 40 s rounds to 60, which must turn into 1 h 00 min.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "a few seconds left"},
               {9.9, "a few seconds left"},
               {10, "about 10 seconds left"},
               {12, "about 20 seconds left"},
               {49, "about 50 seconds left"},
               {51, "about 1 minute left"},
               {89, "about 1 minute left"},
               {90, "about 2 minutes left"},
               {59 * 60 + 20, "about 59 minutes left"},
               {59 * 60 + 40, "about 1 h 00 min left"},
               {3600 + 125, "about 1 h 02 min left"},
               {10 * 3600 + 59 * 60, "about 10 h 59 min left"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(desktop::TimeLeftText(c.seconds), c.text);
  }
}

TEST(ProgressTextTest, SaysWhatIsKnownAndLeavesOutWhatIsNot) {
  EXPECT_EQ(desktop::ProgressText(std::nullopt, 0, std::nullopt), "0 objects checked");
  EXPECT_EQ(desktop::ProgressText(std::nullopt, 1, std::nullopt), "1 object checked");
  EXPECT_EQ(desktop::ProgressText(0.5, 1234, std::nullopt), "50%, 1234 objects checked");
  EXPECT_EQ(desktop::ProgressText(0.5, 2, 200.0), "50%, 2 objects checked, about 3 minutes left");
}

// A steady scan: 1 MB/s over 100 MB, in files of 250 kB, a sample each
// quarter second (as often as the report names a file).
struct Steady {
  std::uint64_t total = 100 * kMB;
  // Whole files only: t * 4 is cut to a count, so t = 1.1 gives 4 files and 1 MB. The cap holds
  // the result at `total` from second 100 on.
  std::uint64_t DoneAt(double t) const {
    return std::min<std::uint64_t>(total, static_cast<std::uint64_t>(t * 4) * kMB / 4);
  }
};

TEST(TimeLeftTest, ASteadyRateGivesTheTimeLeftOnceItHasSettled) {
  const Steady scan;
  TimeLeft left;
  // The progress text at chosen moments of the run.
  const struct {
    double t;
    const char* text;
  } expected[] = {{1.0, "1%, 4 objects checked"},
                  {4.75, "4%, 19 objects checked"},
                  {6.0, "6%, 24 objects checked, about 2 minutes left"},
                  {30.0, "30%, 120 objects checked, about 1 minute left"},
                  {55.0, "55%, 220 objects checked, about 50 seconds left"},
                  {92.0, "92%, 368 objects checked, a few seconds left"}};
  std::size_t next = 0;
  for (int step = 0; step <= 4 * 95; ++step) {
    const double t = step / 4.0;
    const std::uint64_t done = scan.DoneAt(t);
    left.Add(t, done, scan.total);
    const std::optional<double> seconds = left.SecondsLeft();
    if (t < TimeLeft::kSettle) {
      EXPECT_FALSE(seconds) << "at " << t;
    } else {
      ASSERT_TRUE(seconds) << "at " << t;
      // The true time left, within the step of one file.
      EXPECT_NEAR(*seconds, 100.0 - t, 0.5) << "at " << t;
    }
    // Quarter seconds are exact in a double, so == finds the row's moment. At t = 6 there are 94 s
    // left, 1.57 minutes, hence 2 minutes; at t = 55 the 45 s go up to 50.
    if (next < std::size(expected) && t == expected[next].t) {
      EXPECT_EQ(desktop::ProgressText(static_cast<double>(done) / scan.total,
                                      static_cast<std::uint64_t>(t * 4), seconds),
                expected[next].text);
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(expected));
}

TEST(TimeLeftTest, NothingIsSaidWhileTheTotalStillGrows) {
  const Steady scan;
  TimeLeft left;
  // The size walk counts until second 8; its total then stays.
  for (int step = 0; step <= 4 * 20; ++step) {
    const double t = step / 4.0;
    // The growing total rises at each step, from 1 MB to 78 MB at t = 7.75. Its last change is the
    // jump to 100 MB at t = 8, so the settling time counts from there.
    const std::uint64_t total = t < 8 ? static_cast<std::uint64_t>(t * 10) * kMB + kMB : scan.total;
    left.Add(t, scan.DoneAt(t), total);
    if (t < 8 + TimeLeft::kSettle) {
      EXPECT_FALSE(left.SecondsLeft()) << "at " << t;
    } else {
      ASSERT_TRUE(left.SecondsLeft()) << "at " << t;
      EXPECT_NEAR(*left.SecondsLeft(), 100.0 - t, 0.5) << "at " << t;
    }
  }
}

TEST(TimeLeftTest, ARateThatChangesIsNotTrustedUntilItHolds) {
  TimeLeft left;
  std::uint64_t done = 0;
  const std::uint64_t total = 1000 * kMB;
  // 4 MB/s for the first 3 seconds (small files), 1 MB/s after.
  for (int step = 0; step <= 4 * 40; ++step) {
    const double t = step / 4.0;
    left.Add(t, done, total);
    if (t < 12) {
      EXPECT_FALSE(left.SecondsLeft()) << "at " << t;
    } else if (t >= 13) {
      EXPECT_TRUE(left.SecondsLeft()) << "at " << t;
    }
    done += (t < 3 ? 4 : 1) * kMB / 4;
  }
  // The window then holds only the slower rate.
  ASSERT_TRUE(left.SecondsLeft());
  // The last step added 250 kB that no sample saw, so they are put back: 49 MB done at t = 40
  // leaves 951 s at 1 MB/s. The average over the whole run, 1.225 MB/s, would give about 776 s and
  // fail.
  EXPECT_NEAR(*left.SecondsLeft(), static_cast<double>(total - done + kMB / 4) / kMB, 0.5);
}

TEST(TimeLeftTest, AStallHidesTheTimeLeftAndAResetForgetsTheRun) {
  const Steady scan;
  TimeLeft left;
  double t = 0;
  for (; t <= 20; t += 0.25) left.Add(t, scan.DoneAt(t), scan.total);
  ASSERT_TRUE(left.SecondsLeft());
  // One large file: no bytes for longer than the window.
  const std::uint64_t stuck = scan.DoneAt(t);
  // The byte count stays the same for kWindow + 1 seconds, so the samples from the moving part
  // fall out of the window and no rate is left to divide by.
  for (const double until = t + TimeLeft::kWindow + 1; t <= until; t += 0.25) {
    left.Add(t, stuck, scan.total);
  }
  EXPECT_FALSE(left.SecondsLeft());

  left.Reset();
  // After Reset the clock may jump and the bytes start again at 0. The settling time passes, yet
  // without progress there is still no estimate.
  left.Add(100, 0, scan.total);
  left.Add(100 + TimeLeft::kSettle + 1, 0, scan.total);
  EXPECT_FALSE(left.SecondsLeft());
}

TEST(ProgressTextTest, IsTranslatedWithPluralForms) {
  // The msgids must match the program's strings to the letter, the %' flag included, or gettext
  // falls back to the English. Count 1 takes msgstr[0] and 7 takes msgstr[1].
  desktoptest::TestCatalogue german(
      "msgid \"%'lu object checked\"\n"
      "msgid_plural \"%'lu objects checked\"\n"
      "msgstr[0] \"%'lu Objekt geprüft\"\n"
      "msgstr[1] \"%'lu Objekte geprüft\"\n\n"
      "msgid \"%d%%\"\n"
      "msgstr \"%d %%\"\n\n"
      "msgid \"about %d minute left\"\n"
      "msgid_plural \"about %d minutes left\"\n"
      "msgstr[0] \"noch etwa %d Minute\"\n"
      "msgstr[1] \"noch etwa %d Minuten\"\n");
  EXPECT_EQ(desktop::ProgressText(0.5, 1, 60.0), "50 %, 1 Objekt geprüft, noch etwa 1 Minute");
  EXPECT_EQ(desktop::ProgressText(std::nullopt, 7, std::nullopt), "7 Objekte geprüft");
}

}  // namespace
