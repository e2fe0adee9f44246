// Test modes of the scanner that write a report without scanning.
#pragma once

#include <string>

#include "scanner/ReportWriter.h"

namespace standin {

// Copies the file to the report byte for byte, line by line (the pause
// and Stop apply between lines). False when the file cannot be read.
bool ReplayReport(const std::string& file, ReportWriter& report,
                  const volatile std::sig_atomic_t* stop);

// Writes `count` clean-object lines as fast as it can, named after
// `base`: "<base>/standin-flood-<n> - Ok".
void FloodReport(long count, const std::string& base, ReportWriter& report,
                 const volatile std::sig_atomic_t* stop);

}  // namespace standin
