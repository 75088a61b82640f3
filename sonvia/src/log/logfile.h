#pragma once
// Dated, append-only diagnostic logs of the engine: one file per prefix and day in the
// engine's log folder. A LogFile that could not be opened swallows what is written to it.
#include <ctime>
#include <fstream>
#include <string>

#include <sonvia/sonvia_global.h>

class SONVIA_AUTOTEST_EXPORT LogFile : public std::ofstream {
public:
    LogFile() = default;

    // The engine's log folder: $SONVIA_LOG_DIR when set, else $XDG_STATE_HOME/pemlo/log,
    // else ~/.local/state/pemlo/log. Always ends with "/".
    static std::string folder();

    // "<folder>/<prefix><year>-<month>-<day>.log", the numbers without leading zeros.
    static std::string fileName(
        const std::string &folder, const std::string &prefix, const std::tm &date);

    // Creates the folder with its missing parents and opens today's file of `prefix` for
    // appending; several LogFiles may append to one file. True when the stream is usable.
    // Anything but a regular file at that path (a FIFO, a device, a folder) leaves the log
    // off with a warning on stderr; opening never blocks.
    bool open(std::string folder, std::string prefix);
    // The same for the day of `date`.
    bool open(const std::string &folder, const std::string &prefix, const std::tm &date);
};

// Local time now as "%Y-%m-%d %H:%M:%S " (note the trailing space), for the start of a line.
SONVIA_AUTOTEST_EXPORT std::string logStamp();
SONVIA_AUTOTEST_EXPORT std::string logStamp(const std::tm &time);
