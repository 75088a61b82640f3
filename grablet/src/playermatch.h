#pragma once
// Tells whether a sound stream belongs to the chosen player program: by the binary name
// the stream's client announces, or by the executable behind its process id. Both sides
// are compared as the executables they resolve to, so a player named through a symbolic
// link (a launcher link, an alternatives link) is found under its real program's name.
#include "grablet_global.h"

#include <string>
#include <sys/types.h>

namespace grablet {

// The file name part of a path ("" for a path that ends in '/').
GRABLET_AUTOTEST_EXPORT std::string fileNameOf(const std::string &path);

// A player program as it was named, and the executable file that name resolves to.
struct GRABLET_AUTOTEST_EXPORT PlayerProgram {
    std::string givenName; // file name of the path as given
    std::string resolvedPath; // with every symbolic link followed; "" when unresolvable
    std::string resolvedName; // file name of resolvedPath
    dev_t device = 0;
    ino_t inode = 0;
    bool identified = false; // device and inode are known

    // Resolves `path` now; a path whose target is missing keeps only its given name.
    static PlayerProgram fromPath(const std::string &path);

    bool sameAs(const PlayerProgram &other) const
    {
        return givenName == other.givenName && resolvedPath == other.resolvedPath;
    }
};

// The path of the executable that process `pid` runs, without the " (deleted)" the kernel
// adds for a replaced file ("" when it cannot be read).
GRABLET_AUTOTEST_EXPORT std::string executableOfProcess(const char *pid);

// `binary` and `pid` are the stream's application.process.binary and
// application.process.id properties; either may be null.
GRABLET_AUTOTEST_EXPORT bool streamBelongsTo(
    const char *binary, const char *pid, const PlayerProgram &player);

} // namespace grablet
