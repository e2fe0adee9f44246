// The quoted string form. Arbitrary bytes handed to the parser, with the
// first token taken from the bytes as the settings reader does, with no
// first token, and with an arbitrary first part: the parser never crashes,
// agrees with a reference written from the algorithm's steps (result, the
// stored string, where it leaves the input, its message), and leaves *out
// alone when it fails. Any string without a line feed, written and read
// back, comes back exactly when the format can carry it (QuotedForm.h),
// and what comes back in its place is stable. Long first tokens parse in
// time that grows no faster than their length.
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "QuotedForm.h"
#include "config/SharedParser.h"

namespace {

using fuzz::Require;
using fuzz::Show;

struct Parsed {
  bool ok = false;
  std::string out;
  std::size_t consumed = 0;  // of `rest`, on success
  std::string message;       // what goes to the standard error stream
};

// The parser's steps, on a first token and the rest of the input as plain
// strings (no stream states). The unescaping is done in one left-to-right
// pass: a double quote that is not the last character removes the run of
// backslashes just before it, which is what replacing the leftmost
// backslash-quote pair again and again comes to.
Parsed Reference(const std::string& first, const std::string& rest) {
  Parsed r;
  std::size_t at = 0;
  std::string s = first;
  if (s.empty()) {
    while (at < rest.size() && fuzz::IsFormatSpace(rest[at])) ++at;
    while (at < rest.size() && !fuzz::IsFormatSpace(rest[at])) s += rest[at++];
  }
  if (s.empty() || s[0] != '"') {
    r.message = "epsent first \" in " + s + "\n";
    return r;
  }
  std::string unescaped;
  for (std::size_t k = 1; k < s.size(); ++k) {
    if (s[k] == '"' && k + 1 < s.size()) {
      while (!unescaped.empty() && unescaped.back() == '\\') unescaped.pop_back();
    }
    unescaped += s[k];
  }
  s = unescaped;
  if (!s.empty() && s.back() == '"') {
    s.pop_back();
    r.ok = true;
    r.out = s;
    r.consumed = at;
    return r;
  }
  for (;;) {
    if (at == rest.size()) return r;  // nothing left to read: a failed read
    const std::size_t quote = rest.find('"', at);
    const std::size_t end = quote == std::string::npos ? rest.size() : quote;
    s.append(rest, at, end - at);
    at = quote == std::string::npos ? rest.size() : quote + 1;
    if (s.empty() || s.back() != '\\') break;
    s.back() = '"';
  }
  r.ok = true;
  r.out = s;
  r.consumed = at;
  return r;
}

// The real parser on the same input; the standard error stream is caught.
Parsed Real(std::istream& in, const std::string& first, bool aliased) {
  static const std::string untouched = "\x01untouched\x02";
  Parsed r;
  std::ostringstream message;
  std::streambuf* saved = std::cerr.rdbuf(message.rdbuf());
  std::string out = aliased ? first : untouched;
  r.ok = SharedParser::ParseExtString(in, &out, aliased ? out : first);
  std::cerr.rdbuf(saved);
  r.message = message.str();
  if (r.ok) {
    r.out = out;
  } else {
    Require(out == (aliased ? first : untouched),
            [&] { return "a failed parse changed *out to " + Show(out); });
  }
  return r;
}

std::string Remaining(std::istream& in) {
  in.clear();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Compare(const std::string& first, const std::string& rest, bool aliased) {
  std::istringstream in(rest);
  const Parsed got = Real(in, first, aliased);
  const Parsed want = Reference(first, rest);
  const std::string left = Remaining(in);
  Require(got.ok == want.ok && got.out == want.out && got.message == want.message &&
              (!got.ok || left == rest.substr(want.consumed)),
          [&] {
            return "ParseExtString(first " + Show(first) + ", rest " + Show(rest) + ")" +
                   (aliased ? " with out aliasing first" : "") + ": got " +
                   (got.ok ? "true " + Show(got.out) : std::string("false")) + " leaving " +
                   Show(left) + " message " + Show(got.message) + "; reference " +
                   (want.ok ? "true " + Show(want.out) : std::string("false")) + " leaving " +
                   Show(rest.substr(want.consumed)) + " message " + Show(want.message);
          });
}

// As the settings reader does: the first token from the line itself.
void CompareAsReader(const std::string& line) {
  std::istringstream in(line);
  std::string first;
  if (!(in >> first)) return;
  const std::string rest = in.eof() ? std::string() : line.substr(in.tellg());
  Compare(first, rest, false);
  Compare(first, rest, true);
}

// Writes s, reads it back as the reader does, with `tail` after it on the
// line. Returns whether it parsed, and what.
bool WriteAndRead(const std::string& s, const std::string& tail, std::string* back,
                  std::string* left) {
  std::ostringstream written;
  SharedParser::SaveExtString(written, s);
  std::istringstream in(written.str() + tail);
  std::string first;
  in >> first;
  const bool ok = SharedParser::ParseExtString(in, back, first);
  *left = Remaining(in);
  return ok;
}

void CheckRoundTrip(const std::string& s) {
  const bool survives = fuzz::QuotedSurvives(s, false);
  for (const std::string tail : {"", " next"}) {
    std::string back, left;
    const bool ok = WriteAndRead(s, tail, &back, &left);
    if (survives) {
      Require(ok && back == s && left == tail, [&] {
        return Show(s) + " followed by " + Show(tail) + " came back as " +
               (ok ? Show(back) : std::string("a failed parse")) + " leaving " + Show(left);
      });
      continue;
    }
    // The rule is exact: what it says cannot come back does not.
    Require(!ok || back != s, [&] {
      return Show(s) + " came back although the rule says it cannot (tail " + Show(tail) + ")";
    });
    if (ok) {
      std::string again, leftAgain;
      const bool okAgain = WriteAndRead(back, tail, &again, &leftAgain);
      Require(okAgain && again == back && fuzz::QuotedSurvives(back, false), [&] {
        return Show(s) + " came back as " + Show(back) + ", which then became " +
               (okAgain ? Show(again) : std::string("a failed parse"));
      });
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CompareAsReader(bytes);
  Compare("", bytes, false);
  // An arbitrary first part (blanks and all) up to the first line feed.
  const std::size_t feed = bytes.find('\n');
  const std::string head = bytes.substr(0, feed);
  const std::string rest = feed == std::string::npos ? std::string() : bytes.substr(feed + 1);
  Compare(head, rest, false);
  Compare(head, rest, true);
  CheckRoundTrip(head);
  // A settings line can hold 64 KiB: with its second character repeated
  // to 16 KiB (a run of backslashes before a quote is what the unescaping
  // works hardest on), the head must still parse at once.
  if (head.size() >= 3 && head.find('"', 2) != std::string::npos) {
    const std::string longer = head.substr(0, 1) + std::string(16384, head[1]) + head.substr(2);
    fuzz::RequireQuick(
        1000, [&] { Compare(longer, rest, false); },
        [&] { return "parsing a first token of " + std::to_string(longer.size()) + " bytes"; });
  }
  return 0;
}
