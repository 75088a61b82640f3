#include "test_environment.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    namespace fs = std::filesystem;
    const char *base = std::getenv("VOCAMIX_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "vocamix-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder under " + root.string());
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

namespace {

int entriesIn(const char *folder)
{
    int count = 0;
    if (DIR *dir = opendir(folder)) {
        while (dirent *entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

} // namespace

int threadCount()
{
    return entriesIn("/proc/self/task");
}

int descriptorCount()
{
    // Less the one the listing itself holds open.
    return entriesIn("/proc/self/fd") - 1;
}

} // namespace testsupport
