/*
 * Keeps typed settings in an in-memory GLib key file, which Load fills from disk and Save writes
 * back whole. Get and Set touch the memory copy alone, so a change is lost unless Save follows.
 * Text is escaped on its way in and unescaped on its way out, which lets file names that are not
 * UTF-8 survive. One shared instance is created and loaded on first use and lives until it is
 * forgotten.
 */
#include "config/ProgramSettings.h"

#include <glib/gi18n-lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/AtomicFile.h"
#include "config/ConfHolder.h"
#include "config/OwnedText.h"

namespace {

// Names are bytes; a key file holds UTF-8. A byte that is not part of
// valid UTF-8 is written as %XX, and so are "%" itself and the list
// separator ";", so that every name comes back byte for byte.
std::string Escape(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* valid_end = nullptr;
    // Sets valid_end to the first byte that breaks UTF-8, or to end. The bytes before it are
    // copied, the bad one is escaped alone and validation restarts behind it, so the bytes a,
    // 0xFF, b become "a%FFb".
    g_utf8_validate(p, end - p, &valid_end);
    for (; p < valid_end; ++p) {
      // Without escaping "%" itself, a name that literally holds "%41" would come back as "A". The
      // name "a;b" is stored as "a%3Bb".
      if (*p == '%' || *p == ';' || *p == '\0') {
        out += '%';
        // The cast keeps bytes above 0x7F from becoming negative table indexes where char is
        // signed.
        out += kHex[static_cast<unsigned char>(*p) >> 4];
        out += kHex[static_cast<unsigned char>(*p) & 0xf];
      } else {
        out += *p;
      }
    }
    if (p < end) {
      out += '%';
      out += kHex[static_cast<unsigned char>(*p) >> 4];
      out += kHex[static_cast<unsigned char>(*p) & 0xf];
      ++p;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Each digit is looked at only when the character before it exists, so a "%" at the end does
    // not read past the terminator. A malformed escape is kept as it stands: "50%" stays "50%".
    const int high = p[0] == '%' && p[1] ? HexDigit(p[1]) : -1;
    const int low = high >= 0 && p[2] ? HexDigit(p[2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      p += 2;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string Reason(GError* error) {
  std::string text = error ? error->message : "";
  g_clear_error(&error);
  return text;
}

}  // namespace

ProgramSettings::ProgramSettings(std::string file)
    : file_(std::move(file)), keys_(g_key_file_new()) {}

ProgramSettings::~ProgramSettings() = default;

bool ProgramSettings::Load(std::string* problem) {
  // Starts from an empty key file, so nothing from an earlier load lingers.
  keys_.reset(g_key_file_new());
  struct stat st;
  if (stat(file_.c_str(), &st) != 0) {
    // Saved at once, because later calls may change errno.
    const int failure = errno;
    // Nothing to read: the file, or a folder on its way, is not there.
    if (failure == ENOENT || failure == ENOTDIR) return true;
    if (problem) {
      OwnedText text(g_strdup_printf(_("The settings file %s could not be read: %s."),
                                     file_.c_str(), g_strerror(failure)));
      *problem = text.get();
    }
    return false;
  }
  GError* error = nullptr;
  if (S_ISREG(st.st_mode) &&
      g_key_file_load_from_file(keys_.get(), file_.c_str(), G_KEY_FILE_NONE, &error))
    return true;
  std::string why = S_ISREG(st.st_mode) ? Reason(error) : g_strerror(EISDIR);
  g_clear_error(&error);
  // A failed parse may leave some keys behind; a fresh key file makes every Get fall back to its
  // default.
  keys_.reset(g_key_file_new());
  // What cannot be read is kept for the user to look at, not written over.
  const std::string aside = file_ + ".unreadable";
  if (rename(file_.c_str(), aside.c_str()) != 0) why += std::string("; ") + g_strerror(errno);
  if (problem) {
    OwnedText text(
        g_strdup_printf(_("The settings file %s could not be read (%s); it was kept as %s."),
                        file_.c_str(), why.c_str(), aside.c_str()));
    *problem = text.get();
  }
  return false;
}

bool ProgramSettings::Save(std::string* problem) const {
  gsize length = 0;
  OwnedText data(g_key_file_to_data(keys_.get(), &length, nullptr));
  // Cleared so that an old value is not reported as the cause; if it is still 0 after a failure,
  // the message uses EIO.
  errno = 0;
  const bool saved = AtomicFile::Replace(file_, [&](std::ofstream& out) {
    out.write(data.get(), static_cast<std::streamsize>(length));
  });
  if (!saved && problem) {
    OwnedText text(g_strdup_printf(_("The settings file %s could not be written: %s."),
                                   file_.c_str(), g_strerror(errno ? errno : EIO)));
    *problem = text.get();
  }
  return saved;
}

bool ProgramSettings::Get(const BoolKey& key) const {
  GError* error = nullptr;
  // GLib returns FALSE both for a stored false and for a missing or malformed value, so only the
  // error tells when the fallback applies.
  const gboolean value = g_key_file_get_boolean(keys_.get(), key.group, key.key, &error);
  if (error) {
    g_error_free(error);
    return key.fallback;
  }
  return value != FALSE;
}

int ProgramSettings::Get(const IntKey& key) const {
  GError* error = nullptr;
  // Here too the error decides, since 0 may be a stored value.
  const gint value = g_key_file_get_integer(keys_.get(), key.group, key.key, &error);
  if (error) {
    g_error_free(error);
    return key.fallback;
  }
  return value;
}

std::string ProgramSettings::Get(const TextKey& key) const {
  OwnedText value(g_key_file_get_string(keys_.get(), key.group, key.key, nullptr));
  return value ? Unescape(value.get()) : key.fallback;
}

std::vector<std::string> ProgramSettings::Get(const TextListKey& key) const {
  std::vector<std::string> out;
  gsize count = 0;
  gchar** items = g_key_file_get_string_list(keys_.get(), key.group, key.key, &count, nullptr);
  // A missing key gives a null array, and so an empty list.
  for (gsize i = 0; items && i < count; ++i) out.push_back(Unescape(items[i]));
  g_strfreev(items);
  return out;
}

void ProgramSettings::Set(const BoolKey& key, bool value) {
  g_key_file_set_boolean(keys_.get(), key.group, key.key, value);
}

void ProgramSettings::Set(const IntKey& key, int value) {
  g_key_file_set_integer(keys_.get(), key.group, key.key, value);
}

void ProgramSettings::Set(const TextKey& key, const std::string& value) {
  g_key_file_set_string(keys_.get(), key.group, key.key, Escape(value).c_str());
}

void ProgramSettings::Set(const TextListKey& key, const std::vector<std::string>& value) {
  std::vector<std::string> escaped;
  for (const std::string& item : value) escaped.push_back(Escape(item));
  // The pointers are collected only once escaped is complete: growing that vector moves its
  // strings and could leave earlier pointers dangling.
  std::vector<const gchar*> items;
  for (const std::string& item : escaped) items.push_back(item.c_str());
  g_key_file_set_string_list(keys_.get(), key.group, key.key, items.data(), items.size());
}

// "/home/u/.vantor/vantor.ini" gives "/home/u/.vantor/vantorgui.conf"; a name without a slash
// gives a bare name, relative to the working directory.
std::string ProgramSettingsFile(const std::string& iniFile) {
  const std::string::size_type slash = iniFile.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : iniFile.substr(0, slash + 1);
  return folder + "vantorgui.conf";
}

namespace {

std::unique_ptr<ProgramSettings>& Current() {
  static std::unique_ptr<ProgramSettings> current;
  return current;
}

}  // namespace

ProgramSettings& TheProgramSettings() {
  std::unique_ptr<ProgramSettings>& current = Current();
  if (!current) {
    current = std::make_unique<ProgramSettings>(
        ProgramSettingsFile(getMainConf().GetValueS("GUI_MyIniFileName")));
    std::string problem;
    // A failed load is only reported; the object stays in use with the defaults.
    if (!current->Load(&problem)) g_printerr("VantorGUI_Unix: %s\n", problem.c_str());
  }
  return *current;
}

// Destroys the shared object: unsaved changes are lost, and references obtained from
// TheProgramSettings earlier must not be used again.
void ForgetProgramSettings() {
  Current().reset();
}
