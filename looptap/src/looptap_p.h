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

struct pa_mainloop;

// What one capture thread shares with the object that started it.
struct CaptureRun {
    enum class Phase { Starting, Running, Ended };

    int sampleRate = 0;
    int channels = 0;
    int frameSamples = 0;
    int bits = 16;
    ILooptapBuffer *sink = nullptr;

    std::atomic<bool> stopRequested { false };

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Starting; // guarded by mutex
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
    };

    // How long start waits for the thread to report, and stop for the thread to end. Start
    // is a caller's opening of a stream on the server, the questions asked of the server
    // first included: it gets what the engine gives its own device streams.
    static constexpr int StartTimeoutMs = 800;
    static constexpr int StopTimeoutMs = 2000;

    Looptap();
    virtual ~Looptap();

    bool setFormat(
        int sampleRate, int channels, int frameSamples, int bits, ILooptapBuffer *sink) override;
    bool start() override;
    void stop() override;
    void release() override;

    int startCapture();
    bool isRunning() const;
    // False after a stop that had to leave its thread behind.
    bool lastStopJoined() const { return m_lastStopJoined; }

private:
    void finishRun(int timeoutMs);

    std::unique_ptr<LooptapState> d;
    bool m_lastStopJoined = true;
};
