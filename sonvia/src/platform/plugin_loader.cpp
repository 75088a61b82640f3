/*
 * Builds the list of candidate folders afresh on each load, from the loader's record of this code
 * and from /proc/self/exe, then tries the file in each until one opens.
 */
#include "platform/plugin_loader.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace sonvia {
namespace {

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    // The slash stays: "/opt/a/b.so" gives "/opt/a/", so a file name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::vector<std::string> pluginFolders()
{
    std::vector<std::string> folders;
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&pluginFolders), &info) && info.dli_fname) {
        char resolved[PATH_MAX];
        if (realpath(info.dli_fname, resolved))
            folders.push_back(folderOf(resolved));
    }
    char program[PATH_MAX];
    // readlink writes no terminator; the spare byte leaves room for it.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0) {
        program[length] = '\0';
        const std::string folder = folderOf(program);
        if (!folder.empty() && (folders.empty() || folders.front() != folder))
            folders.push_back(folder);
    }
    return folders;
}

void *loadPlugin(const std::string &fileName)
{
    for (const std::string &folder : pluginFolders()) {
        const std::string path = folder + fileName;
        if (access(path.c_str(), R_OK) != 0)
            continue;
        // RTLD_NOW makes unresolved functions fail here, not at their first call; the next folder
        // is then tried.
        if (void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    return nullptr;
}

} // namespace sonvia
