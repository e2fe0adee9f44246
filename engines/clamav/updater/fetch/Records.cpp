/*
 * Adds up what cl_countsigs reports for each file; an empty list gives 0, a file listed twice
 * counts twice.
 */
#include "fetch/Records.h"

#include <clamav.h>

namespace vtupdate {

long CountRecords(const std::vector<std::string>& files) {
  long total = 0;
  for (const std::string& file : files) {
    unsigned int sigs = 0;
    if (cl_countsigs(file.c_str(), CL_COUNTSIGS_ALL, &sigs) == CL_SUCCESS) total += sigs;
  }
  return total;
}

}  // namespace vtupdate
