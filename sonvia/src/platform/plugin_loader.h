#pragma once
#include <sonvia/sonvia_global.h>

#include <string>
#include <vector>

namespace sonvia {

// Where plug-ins are looked for, in order: the folder of the engine library itself, then
// the folder of the running program. Each ends with "/".
SONVIA_AUTOTEST_EXPORT std::vector<std::string> pluginFolders();

// dlopen of `fileName` by absolute path in the first of pluginFolders() that has it; never
// through the library search path, so nothing in the environment picks another file. Null
// when no folder holds a loadable file of that name.
SONVIA_AUTOTEST_EXPORT void *loadPlugin(const std::string &fileName);

} // namespace sonvia
