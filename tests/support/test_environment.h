#pragma once
// Temporary folders for tests, under the build tree's test-runtime folder when CTest runs
// them (VOCAMIX_TEST_TMP), else under the system's temporary folder; and the test process's
// own state.
#include <string>

namespace testsupport {

// A new empty folder that is removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

// The threads the process runs now.
int threadCount();
// The file descriptors the process holds open now.
int descriptorCount();

// The threads of the process that ran more than `share` of a core over `seconds` and whose
// scheduling is not SCHED_IDLE (which runs only when nothing else wants the processor).
int busyThreadsNotIdle(double seconds, double share);

} // namespace testsupport
