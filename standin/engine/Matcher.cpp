/*
 * Searches a byte stream for many patterns in one pass. For each object the caller runs Reset, any
 * number of Feed calls and Finish, then reads Found before the next Reset clears it. Feed fills
 * the window and gives Examine the positions with enough bytes behind them; Finish gives it the
 * rest, where each pattern must first be checked to fit.
 */
#include "engine/Matcher.h"

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

constexpr std::size_t kWindowChunk = 256 * 1024;

inline unsigned Head(const unsigned char* p) {
  return p[0] | (static_cast<unsigned>(p[1]) << 8);
}

}  // namespace

Matcher::Matcher(const std::vector<Signature>& signatures, const std::vector<bool>& use)
    : signatures_(signatures),
      headBits_(65536 / 64, 0),
      bucket_(65536),
      stamp_(signatures.size(), 0) {
  // Starting at 2 keeps keep_ at 1 or more, so Head can read a second byte at every position Feed
  // releases.
  std::size_t longest = 2;
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    // Signatures beyond the end of `use` are searched for, so the empty default selects them all.
    if (i < use.size() && !use[i]) continue;
    const std::string& p = signatures[i].pattern;
    if (p.size() < 2) continue;
    const unsigned head = Head(reinterpret_cast<const unsigned char*>(p.data()));
    headBits_[head / 64] |= std::uint64_t{1} << (head % 64);
    bucket_[head].push_back(i);
    longest = std::max(longest, p.size());
  }
  keep_ = longest - 1;
  window_.resize(keep_ + kWindowChunk);
  found_.reserve(signatures.size());
}

void Matcher::Reset() {
  // A stamp equal to object_ means "already found in this object". When the counter wraps, old
  // stamps could match new numbers, so they are cleared and 0 stays reserved for "not found".
  if (++object_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    object_ = 1;
  }
  found_.clear();
  length_ = 0;
}

void Matcher::Feed(const void* data, std::size_t size) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t take = std::min(size, window_.size() - length_);
    std::memcpy(window_.data() + length_, in, take);
    length_ += take;
    in += take;
    size -= take;
    if (length_ <= keep_) continue;
    // Every pattern that starts before `limit` lies wholly in the window.
    const std::size_t limit = length_ - keep_;
    // With a longest pattern of 4, keep_ is 3: ten bytes give limit 7, and position 6 still has
    // bytes 6 to 9.
    Examine(limit, false);
    // The kept bytes have not been tried as starting positions yet; they come first in the next
    // round.
    std::memmove(window_.data(), window_.data() + limit, keep_);
    length_ = keep_;
  }
}

void Matcher::Finish() {
  Examine(length_, true);
  length_ = 0;
}

void Matcher::Examine(std::size_t limit, bool checkFit) {
  const unsigned char* w = window_.data();
  // A position needs a second byte for its head; the last byte of the
  // object starts no pattern of two bytes or more.
  if (checkFit && limit > 0 && limit == length_) --limit;
  for (std::size_t p = 0; p < limit; ++p) {
    const unsigned head = Head(w + p);
    if ((headBits_[head / 64] & (std::uint64_t{1} << (head % 64))) == 0) continue;
    for (std::size_t index : bucket_[head]) {
      const std::string& pattern = signatures_[index].pattern;
      if (checkFit && p + pattern.size() > length_) continue;
      if (stamp_[index] == object_) continue;
      if (std::memcmp(w + p, pattern.data(), pattern.size()) != 0) continue;
      stamp_[index] = object_;
      found_.push_back(index);
    }
  }
}

// Patterns must not be empty, or the search would match without moving on. With the pattern
// "abcd", "ababcdcd" becomes "abcd" in the first pass and empty in the second.
void RemovePatterns(std::vector<unsigned char>* data, const std::vector<const Signature*>& sigs) {
  bool removed = true;
  while (removed) {
    removed = false;
    for (const Signature* sig : sigs) {
      const auto* p = reinterpret_cast<const unsigned char*>(sig->pattern.data());
      const std::size_t n = sig->pattern.size();
      std::vector<unsigned char> kept;
      kept.reserve(data->size());
      auto from = data->begin();
      for (;;) {
        auto hit = std::search(from, data->end(), p, p + n);
        kept.insert(kept.end(), from, hit);
        if (hit == data->end()) break;
        from = hit + static_cast<std::ptrdiff_t>(n);
        removed = true;
      }
      data->swap(kept);
    }
  }
}

}  // namespace standin
