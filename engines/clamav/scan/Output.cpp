/*
 * Text gathers in one string and goes out together once 20 ms have passed since the last write;
 * the first Tick that finds text writes at once, because lastWrite_ starts at -1.
 */
#include "scan/Output.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vtclam {
namespace {

constexpr long long kEveryMs = 20;

}  // namespace

long long MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Output::Append(std::string_view text) {
  pending_ += text;
}

int Output::Tick() {
  if (pending_.empty()) return -1;
  const long long now = MonotonicMs();
  if (lastWrite_ < 0 || now - lastWrite_ >= kEveryMs) {
    Flush();
    return -1;
  }
  // With 5 ms gone since the last write this gives 15, which the caller can use as its poll
  // timeout.
  return static_cast<int>(kEveryMs - (now - lastWrite_));
}

void Output::Flush() {
  std::size_t done = 0;
  while (done < pending_.size() && !failed_) {
    const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      failed_ = true;
    }
  }
  pending_.clear();
  lastWrite_ = MonotonicMs();
}

}  // namespace vtclam
