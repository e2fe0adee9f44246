/*
 * Renders a run as CSV or as a plain-text report and writes it to disk. Both renderers build the
 * whole document in one string and walk the nested findings recursively, a parent before what it
 * holds. ExportRun first looks at what is at the destination and refuses if that starts like a run
 * record; only then does it render the run and hand the bytes to ReplaceWhole, whose result and
 * message it passes on.
 */
#include "history/Export.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gi18n-lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "history/DiskFile.h"
#include "history/Escape.h"
#include "history/RunTexts.h"

namespace history {

namespace {

// Takes over a GLib-allocated string and frees it, so the caller must not use the pointer
// afterwards. Null gives an empty string.
std::string Owned(gchar* text) {
  std::string s(text ? text : "");
  g_free(text);
  return s;
}

// A value such as a"b becomes "a""b"; one without special characters is returned unquoted.
std::string CsvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void CsvRow(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += ',';
    out += CsvField(f);
    first = false;
  }
  out += "\r\n";
}

// `number` is one counter for the whole recursion. If A holds B and C follows A, the rows are A =
// 1, B = 2 with parent 1, and C = 3 with no parent. A `parent` of 0 can stand for none because
// numbering starts at 1.
void CsvRows(std::string& out, const std::vector<Finding>& rows, std::size_t parent,
             std::size_t level, std::size_t& number) {
  for (const Finding& f : rows) {
    const std::size_t row = ++number;
    // The display name and the repaired status can differ from the stored bytes. For the name, the
    // last column still allows the exact bytes to be recovered with UnescapeBytes.
    CsvRow(out, {std::to_string(row), parent ? std::to_string(parent) : std::string(),
                 std::to_string(level), Owned(g_filename_display_name(f.name.c_str())),
                 Owned(g_utf8_make_valid(f.status.data(), static_cast<gssize>(f.status.size()))),
                 EscapeBytes(f.name, EscapeMode::AsciiOnly)});
    CsvRows(out, f.nested, row, level + 1, number);
  }
}

// "label value\n"; the label is translated and has its own colon.
void Fact(std::string& out, const char* label, const std::string& value) {
  out += label;
  if (!value.empty()) out += ' ' + value;
  out += '\n';
}

void TextRows(std::string& out, const std::vector<Finding>& rows, std::size_t level) {
  for (const Finding& f : rows) {
    // Both texts are escaped, so the tab between them is the only one on the line and a line feed
    // in a name cannot start a new row.
    out.append(2 * level, ' ');
    out += EscapeBytes(f.name);
    out += '\t';
    out += EscapeBytes(f.status);
    out += '\n';
    TextRows(out, f.nested, level + 1);
  }
}

// Whether the file that writing `path` would replace (through its links)
// starts as a run record does.
bool IsRunRecord(const std::string& path) {
  static const char kStart[] = "vantor-run\t";
  // O_NONBLOCK keeps open() from waiting for a writer when `path` is a FIFO.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A file that is absent or cannot be opened does not count as a record, and the export goes on
  // to ReplaceWhole.
  if (fd < 0) return false;
  char head[sizeof kStart - 1];
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  // A file shorter than the 11-byte mark gives a smaller `n` and is not a record.
  return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kStart, sizeof head) == 0;
}

}  // namespace

std::string RunToCsv(const RunRecord& run) {
  std::string out;
  CsvRow(out, {"Row", "Parent", "Level", "Name", "Status", "Name bytes"});
  std::size_t number = 0;
  CsvRows(out, run.findings, 0, 0, number);
  return out;
}

std::string RunToText(const RunRecord& run) {
  std::string out;
  out += KindText(run.kind);
  out += '\n';
  Fact(out, _("Started:"), ShownTime(run.start));
  Fact(out, _("Ended:"), ShownTime(run.end));
  Fact(out, _("Duration:"), DurationText(run.start, run.end));
  Fact(out, _("Started from:"), OriginText(run.origin));
  Fact(out, _("How it ended:"), EndingText(run.ending));
  // An empty reason gets no line, whereas the other facts keep their label even without a value.
  if (!run.reason.empty()) Fact(out, _("Reason:"), EscapeBytes(run.reason));
  out += _("Targets:");
  out += '\n';
  for (const std::string& t : run.targets) out += "  " + EscapeBytes(t) + "\n";
  Fact(out, _("Objects checked:"), std::to_string(run.checked));
  Fact(out, _("Detections:"), std::to_string(run.detections));
  Fact(out, _("Objects not checked:"), std::to_string(run.notChecked));
  Fact(out, _("Engine version:"), EscapeBytes(run.engineVersion));
  Fact(out, _("Shell version:"), EscapeBytes(run.shellVersion));
  Fact(out, _("Total virus records:"), EscapeBytes(run.virusRecords));
  out += '\n';
  if (run.findings.empty()) {
    out += _("No findings.");
    out += '\n';
  } else {
    out += _("Findings:");
    out += '\n';
    TextRows(out, run.findings, 0);
  }
  return out;
}

bool ExportRun(const RunRecord& run, ExportFormat format, const std::string& path,
               std::string* error) {
  if (IsRunRecord(path)) {
    gchar* display = g_filename_display_name(path.c_str());
    *error = Owned(
        g_strdup_printf(_("%s is a run record of the history; it is not overwritten."), display));
    g_free(display);
    return false;
  }
  return ReplaceWhole(path, format == ExportFormat::Csv ? RunToCsv(run) : RunToText(run), error);
}

}  // namespace history
