/*
 * Collapses a run of equal failures into one full line and later count lines; m_text and m_code
 * identify the run, m_repeats holds what no line has reported yet.
 */
#include "repeatedfailurelog.h"

#include "logfile.h"

RepeatedFailureLog::RepeatedFailureLog(int summaryEvery)
    : m_summaryEvery(summaryEvery > 0 ? summaryEvery : 1)
{
}

void RepeatedFailureLog::failure(std::ostream &log, std::string_view text, int code)
{
    if (m_inRun && code == m_code && text == m_text) {
        if (++m_repeats >= m_summaryEvery)
            writeRepeats(log);
        return;
    }
    // Written before m_text and m_code change, since the count line names the old failure.
    writeRepeats(log);
    m_inRun = true;
    m_text.assign(text.data(), text.size());
    m_code = code;
    log << logStamp() << text << code << std::endl;
}

void RepeatedFailureLog::success(std::ostream &log)
{
    writeRepeats(log);
    m_inRun = false;
}

void RepeatedFailureLog::writeRepeats(std::ostream &log)
{
    if (m_repeats == 0)
        return;
    log << logStamp() << "repeated " << m_repeats << " times: " << m_text << m_code << std::endl;
    m_repeats = 0;
}
