#pragma once
// The loopback capture object and its state. Each start creates a CaptureRun that the
// capture thread shares; a thread that outlives a timed-out stop keeps its run alive and
// never touches the object, so the object can start again or be freed meanwhile.
#include "looptap/looptap.h"
#include "looptap_global.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define LOOPTAP_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LOOPTAP_THREAD_SANITIZER 1
#endif
#endif

struct pa_mainloop;

// What one capture thread shares with the object that started it.
struct CaptureRun {
    enum class Phase { Starting, Running, Ended };

    int sampleRate = 0;
    int channels = 0;
    int frameSamples = 0;
    int bits = 16;
    ILooptapBuffer *sink = nullptr;
    int number = 0; // of this start, told with its notices

    std::atomic<bool> stopRequested { false };

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Starting; // guarded by mutex
    // Guarded by mutex: start() returned while the run was starting, so the thread tells how
    // the start ends; and whether it ended for want of an answer in time.
    bool goesOn = false;
    bool timedOut = false;
    bool ran = false; // it reached Running
    pa_mainloop *mainloop = nullptr; // guarded by mutex; lets stop wake the thread

    // Asks the thread to end and wakes it from its wait on the sound server.
    void requestStop();
};

// Body of the capture thread: connects to the sound server, records the default sink's
// monitor and converts until a stop is requested or something fails.
void runCapture(std::shared_ptr<CaptureRun> run);

class Looptap;

struct LooptapState {
    explicit LooptapState(Looptap *owner)
        : owner(owner)
    {
    }

    Looptap *owner;
    std::shared_ptr<CaptureRun> run; // the current run while running
    std::thread thread;
    int bits = 16;
    int sampleRate = 0;
    int channels = 0;
    int frameSamples = 0;
    ILooptapBuffer *sink = nullptr;
    bool running = false;
    int starts = 0;
};

class LOOPTAP_AUTOTEST_EXPORT Looptap : public ILooptap {
public:
    // start() result codes; zero and above count as success.
    enum StartResult {
        StartedNow = 0,
        AlreadyRunning = 1,
        NoFormat = -1,
        ThreadFailed = -3,
        SetupFailed = -4,
        SetupTimedOut = -5,
        StartGoesOn = -6, // told LooptapStartGoesOn
    };

    // How long start waits for the thread to report before it leaves the start to go on
    // without the caller (a window's call must not wait for a server); how long the thread
    // waits for the server's answers before it gives up; how long stop waits for the thread
    // to end. The start's bound is what the engine gives its own device streams' openings,
    // the questions asked of the server first included; ThreadSanitizer makes each of the
    // client library's steps cost many times more.
    static constexpr int StartWaitMs = 40;
#ifdef LOOPTAP_THREAD_SANITIZER
    static constexpr int StartTimeoutMs = 3000;
#else
    static constexpr int StartTimeoutMs = 800;
#endif
    static constexpr int StopTimeoutMs = 2000;

    Looptap();
    virtual ~Looptap();

    bool setFormat(
        int sampleRate, int channels, int frameSamples, int bits, ILooptapBuffer *sink) override;
    bool start() override;
    void stop() override;
    void release() override;

    int startCapture();
    // From a start that succeeded, or went on without its caller, until stop().
    bool isRunning() const { return d->running; }
    // False after a stop that had to leave its thread behind. Read from any thread: the
    // engine's keeper stops captures too.
    bool lastStopJoined() const
    {
        return m_lastStopJoined;
    }

private:
    void finishRun(int timeoutMs);
    // Waits up to `waitMs` for the run under way to leave its start, and returns what start
    // returns for it.
    int awaitStart(int waitMs);

    std::unique_ptr<LooptapState> d;
    std::atomic<bool> m_lastStopJoined { true };
};
