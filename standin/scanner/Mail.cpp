/*
 * Takes a mail or mailbox apart into a flat list of named, decoded parts. SplitMail cuts a mailbox
 * into messages and hands each to a Splitter. Its Entity separates headers from body and then
 * either recurses, through Multipart or directly for an attached message, or decodes the body and
 * appends one part. Malformed input is not rejected: each step falls back to a default or keeps
 * the raw bytes.
 */
#include "scanner/Mail.h"

#include <strings.h>

#include <cctype>
#include <map>

namespace standin {
namespace {

// A mail nested in a mail nested in ... is cut off here.
constexpr int kMaxMimeDepth = 16;

struct Headers {
  std::map<std::string, std::string> fields;  // lower-case name -> value (the first one)
  std::string Get(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

// The cast matters: tolower is undefined for negative values, which a plain char above 0x7f can
// have.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Splits an entity at its first empty line into headers and body.
void SplitEntity(const std::string& text, Headers* headers, std::string* body) {
  std::size_t pos = 0;
  std::string current;
  // Stores the logical header line gathered so far. It runs when the next field begins, at the
  // empty line and at the end of the text; a line without a colon is dropped, and emplace keeps
  // the first of repeated fields.
  auto commit = [&] {
    const std::size_t colon = current.find(':');
    if (colon != std::string::npos) {
      headers->fields.emplace(Lower(Trim(current.substr(0, colon))),
                              Trim(current.substr(colon + 1)));
    }
    current.clear();
  };
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = eol + 1;
    if (line.empty()) {
      commit();
      *body = pos < text.size() ? text.substr(pos) : std::string();
      return;
    }
    // A line starting with a blank continues the field before it. "Content-Type: multipart/mixed;"
    // followed by an indented boundary="abc" becomes one value, which Parameter can then search.
    if ((line[0] == ' ' || line[0] == '\t') && !current.empty()) {
      current += ' ';
      current += Trim(line);
    } else {
      commit();
      current = line;
    }
  }
  // Without an empty line the whole text is headers and the body is empty.
  commit();
  body->clear();
}

// The value of parameter `name` in a header value like
// multipart/mixed; boundary="abc"; name=x.
std::string Parameter(const std::string& value, const std::string& name) {
  std::size_t pos = 0;
  // The search begins at the first ';', so the main value before it is never taken for a
  // parameter.
  while ((pos = value.find(';', pos)) != std::string::npos) {
    ++pos;
    std::size_t eq = value.find('=', pos);
    if (eq == std::string::npos) break;
    const std::string key = Lower(Trim(value.substr(pos, eq - pos)));
    std::size_t start = eq + 1;
    std::string v;
    if (start < value.size() && value[start] == '"') {
      const std::size_t close = value.find('"', start + 1);
      // An unclosed quote takes the rest of the value.
      v = value.substr(start + 1,
                       close == std::string::npos ? std::string::npos : close - start - 1);
    } else {
      const std::size_t end = value.find(';', start);
      v = Trim(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    if (key == name) return v;
  }
  return std::string();
}

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Collects 6 bits a character and emits a byte once 8 are there. "TWE=" gives 19, 22 and 4: after
// 12 bits "M" comes out, after 10 more "a", and the 2 bits left over are dropped. Line breaks and
// other foreign characters are skipped. Old bits shifted out of the unsigned buffer do no harm,
// since each byte is cut from its low end.
std::vector<unsigned char> DecodeBase64(const std::string& text) {
  std::vector<unsigned char> out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : text) {
    if (c == '=') break;
    const int v = Base64Value(c);
    if (v < 0) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<unsigned char> DecodeQuotedPrintable(const std::string& text) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out.push_back(static_cast<unsigned char>(text[i]));
      continue;
    }
    if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      // A soft line break.
      ++i;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    // Too few characters left counts as an invalid digit, so a stray '=' is kept as it stands.
    // "=41" gives 4 * 16 + 1 = 65, "A".
    const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      out.push_back('=');
      continue;
    }
    out.push_back(static_cast<unsigned char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// Walks the nesting of one message. The output vector belongs to the caller, and parts_ runs on
// through all levels, so the numbers given to unnamed parts do not repeat within a message.
class Splitter {
 public:
  explicit Splitter(std::vector<MailPart>* out) : out_(out) {}

  void Entity(const std::string& text, const std::string& prefix, int depth) {
    Headers headers;
    std::string body;
    SplitEntity(text, &headers, &body);
    const std::string type = headers.Get("content-type");
    const std::string mime = Lower(Trim(type.substr(0, type.find(';'))));
    // At the depth limit a multipart or attached message is no longer opened but stored whole as
    // one part, which bounds the recursion.
    if (depth < kMaxMimeDepth && mime.compare(0, 10, "multipart/") == 0) {
      const std::string boundary = Parameter(type, "boundary");
      if (!boundary.empty()) {
        Multipart(body, boundary, prefix, depth);
        return;
      }
    }
    if (depth < kMaxMimeDepth && mime == "message/rfc822") {
      Entity(body, prefix, depth + 1);
      return;
    }
    MailPart part;
    std::string name = Parameter(headers.Get("content-disposition"), "filename");
    if (name.empty()) name = Parameter(type, "name");
    // The name comes from the mail: keep only its last component so that
    // it cannot climb out of the mail's own place in the report.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // Only parts without a usable name advance the counter.
    if (name.empty() || name == "." || name == "..") name = "part" + std::to_string(++parts_);
    part.name = prefix + name;
    const std::string encoding = Lower(headers.Get("content-transfer-encoding"));
    if (encoding == "base64") {
      part.data = DecodeBase64(body);
    } else if (encoding == "quoted-printable") {
      part.data = DecodeQuotedPrintable(body);
    } else {
      // Any other encoding, or none, leaves the body as it is.
      part.data.assign(body.begin(), body.end());
    }
    out_->push_back(std::move(part));
  }

 private:
  void Multipart(const std::string& body, const std::string& boundary, const std::string& prefix,
                 int depth) {
    const std::string delimiter = "--" + boundary;
    std::size_t pos = 0;
    // npos means that no delimiter has been seen yet, so text before the first one is ignored.
    std::size_t partStart = std::string::npos;
    while (pos <= body.size()) {
      std::size_t eol = body.find('\n', pos);
      if (eol == std::string::npos) eol = body.size();
      std::string line = body.substr(pos, eol - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.compare(0, delimiter.size(), delimiter) == 0) {
        // With boundary "b" and body "--b\nX\n--b--", partStart is 4 and the second delimiter is
        // at 6, so the part is the single byte "X".
        if (partStart != std::string::npos) {
          // The line break before the delimiter belongs to the delimiter.
          std::size_t partEnd = pos > partStart ? pos - 1 : partStart;
          if (partEnd > partStart && body[partEnd - 1] == '\r') --partEnd;
          Entity(body.substr(partStart, partEnd - partStart), prefix, depth + 1);
        }
        // The closing delimiter ends the walk; what follows it belongs to no part.
        if (line.compare(delimiter.size(), 2, "--") == 0) return;
        partStart = eol + 1;
      }
      pos = eol + 1;
    }
    // A mail cut off before its closing delimiter still yields its last part, up to the end of the
    // body.
    if (partStart != std::string::npos && partStart < body.size()) {
      Entity(body.substr(partStart), prefix, depth + 1);
    }
  }

  std::vector<MailPart>* out_;
  int parts_ = 0;
};

}  // namespace

std::vector<MailPart> SplitMail(const std::string& text) {
  std::vector<MailPart> parts;
  if (text.compare(0, 5, "From ") != 0) {
    Splitter(&parts).Entity(text, std::string(), 0);
    return parts;
  }
  // A mailbox: each message starts with a "From " line.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos != std::string::npos;) {
    if (text.compare(pos, 5, "From ") == 0) starts.push_back(pos);
    pos = text.find('\n', pos);
    if (pos != std::string::npos) ++pos;
    // This also catches npos, and stops before compare could be given a position past the end.
    if (pos >= text.size()) break;
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t from = text.find('\n', starts[i]);
    // Only the last "From " line can lack a line break; no message follows it.
    if (from == std::string::npos) break;
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const std::string message = text.substr(from + 1, end - from - 1);
    // Prefixes such as "msg2/" keep equal names in different messages apart. A single message
    // needs none.
    const std::string prefix = starts.size() > 1 ? "msg" + std::to_string(i + 1) + "/" : "";
    Splitter(&parts).Entity(message, prefix, 0);
  }
  return parts;
}

}  // namespace standin
