#pragma once
// Tells whether a sound stream belongs to the chosen player program: by the binary name
// the stream's client announces, or by the executable behind its process id.
#include "grablet_global.h"

#include <string>

namespace grablet {

// The file name part of a path ("" for a path that ends in '/').
GRABLET_AUTOTEST_EXPORT std::string fileNameOf(const std::string &path);

// The file name of the executable that process `pid` runs ("" when it cannot be read).
GRABLET_AUTOTEST_EXPORT std::string executableNameOfProcess(const char *pid);

// `binary` and `pid` are the stream's application.process.binary and
// application.process.id properties; either may be null.
GRABLET_AUTOTEST_EXPORT bool streamBelongsTo(
    const char *binary, const char *pid, const std::string &playerFileName);

} // namespace grablet
