// Whether the per-user folder is fit to hold this user's settings, engine
// library and virus bases.
#pragma once

#include <string>

namespace workspace {

// Without HOME the per-user folder lies in the shared /tmp, where anyone
// could have made it first and put there a settings file whose commands
// the program runs, or an engine library that the scanner loads. There it
// is used only as a folder (not a link) of this user that nobody else can
// write to; it is made so when it is missing. Under HOME it is the user's
// own and always fit.
//
// What is wrong with a per-user folder in the shared /tmp.
enum class BaseFault {
  kNone,            // fit for use
  kCannotExamine,   // it could not be made or examined (see the errno value)
  kNotAFolder,      // a link, a file or anything but a folder
  kOthersFolder,    // it belongs to another user
  kOthersCanWrite,  // group or others may write to it
};

// kNone when `base` (the GUI_GUIBaseDir value) may be used; otherwise the
// fault, with `error` set to the errno value for kCannotExamine.
BaseFault CheckPerUserBase(const std::string& base, int* error);

// What is wrong, in the user's language ("it belongs to another user");
// `error` is the errno value of kCannotExamine. "" for kNone.
const char* BaseFaultReason(BaseFault fault, int error);

}  // namespace workspace
