#pragma once
// Keeps a failure that repeats with every audio packet (about 21 a second) from flooding a
// log: the first failure of a run is written in full, the repeats are only counted, and the
// count is written when the run ends and every `summaryEvery` repeats while it lasts.
#include <ostream>
#include <string>
#include <string_view>

#include <sonvia/sonvia_global.h>

class SONVIA_AUTOTEST_EXPORT RepeatedFailureLog {
public:
    explicit RepeatedFailureLog(int summaryEvery = 1000);

    // One failure with its text and code. A failure unlike the last one (other text or code)
    // ends the run before it and starts a new one with a line "<stamp><text><code>".
    // Writes nothing for a repeat, except the running count every `summaryEvery` repeats.
    void failure(std::ostream &log, std::string_view text, int code);

    // The operation succeeded: a run that had repeats is summarised by one line.
    void success(std::ostream &log);

    // Repeats counted since the run began or since its last count line.
    int unreportedRepeats() const { return m_repeats; }

private:
    void writeRepeats(std::ostream &log);

    int m_summaryEvery;
    bool m_inRun = false;
    std::string m_text;
    int m_code = 0;
    int m_repeats = 0;
};
