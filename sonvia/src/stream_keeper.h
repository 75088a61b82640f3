#pragma once
// The one owner of reconnecting. The application opens and closes the device streams; when
// one of them is lost (the sound server went away, stalled past a bound, or lost the device),
// or the accompaniment's producer ended with its server, the keeper takes over on a thread of
// its own: it tells the capture channel, waits for a server (woken by the server watch, at no
// cost while none answers), opens again what the application had open and captures the chosen
// accompaniment again, then tells the channel what came back and what could not. Where no
// server has answered in the run and none is forced, the streams go to the cards themselves:
// there is no server to wait for, and the keeper tries again with a growing pause (a few
// seconds at most) until the device is there.
//
// The application's calls on a stream never wait for the keeper beyond their bound: while a
// stream is being reconnected, starting it fails at once.
#include "platform/bounded_lock.h"
#include "platform/server_watch.h"
#include "stream_policy.h"

#include <sonvia/capturesettings.h>
#include <sonvia/sonvia_global.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioStreamPrivate;
class IAVDevice;

class SONVIA_AUTOTEST_EXPORT StreamKeeper {
public:
    // The streams, numbered as the capture channel's notifications name them.
    enum Which { Microphone = 0, Output = 1, SecondCapture = 2 };

    explicit StreamKeeper(AudioStreamPrivate &engine);
    ~StreamKeeper();
    StreamKeeper(const StreamKeeper &) = delete;
    StreamKeeper &operator=(const StreamKeeper &) = delete;

    // Ends the keeper's thread; a reconnection under way finishes its current step first.
    // Nothing is reopened or told afterwards.
    void stop();

    // The lock of one stream (Microphone or Output): held by whoever works on that stream's
    // device, the application's calls (with their bound) and the keeper alike.
    sonvia::BoundedLock &lockOf(Which stream);
    // That lock for one call of the application's, tried for at most `bound`: not owned when
    // the keeper holds it that long (it is opening the stream this very moment).
    std::unique_lock<sonvia::BoundedLock> tryLock(Which stream, std::chrono::milliseconds bound);
    // Under the stream's lock: the application opened the stream (`opened`: it opens now) on
    // `device`, or closed it. A stream that did not open is reconnected by the keeper.
    void applicationOpened(Which stream, int device, bool opened);
    // `closed`: the application closed the stream itself; otherwise its lock was not had in
    // time and the keeper closes it as soon as it has the lock.
    void applicationClosed(Which stream, bool closed);
    // The application wants the stream open and it is not (yet) open again.
    bool reconnecting(Which stream) const;
    // The stream's device as the table knows it: missing once the channel heard so, until it
    // is open again; being opened while a server answers that has not refused it yet.
    sonvia::policy::Device deviceState(Which stream) const;
    // The application started the stream while the keeper opens it: started as soon as it is
    // open. False when it is not being opened (any more): the caller starts it itself.
    bool startWhenOpen(Which stream);
    // Under the stream's lock: the application started the open stream while the server
    // hangs, on a road whose start would wait for the server: started once the server answers
    // again. False when the stream is not open (or is being opened again).
    bool startOnceAnswered(Which stream);
    // The application stopped the stream: a start left to the keeper is dropped.
    void dropStart(Which stream);

    // Any thread: a device reported its stream of `opening` lost, with its device
    // (`deviceWent`: the server stays, and the channel hears the device is missing) or with
    // its server. Stale reports (the stream was closed or opened again since) change nothing;
    // one about an opening under way is kept until the opening is done.
    void deviceLost(IAVDevice *device, unsigned opening, bool deviceWent = false);
    // Any thread: the accompaniment's producer ended with its server.
    void accompanimentLost();
    // Any thread: the application chose `wanted` (its `choice`-th choice) and the server did
    // not answer: the keeper captures it once the server does.
    void keepChoice(const CaptureSettings &wanted, unsigned choice);
    // Any thread: something may have changed (the server watch calls this).
    void wake();
    // Any thread: the server's state as the engine's table knows it (see stream_policy.h).
    sonvia::policy::Server serverState();

private:
    struct Slot {
        bool wanted = false; // the application has it open
        int device = -1; // as the application named it (AudioStreamPrivate::deviceNamedBy)
        bool needsOpen = false; // wanted, and not open now
        bool lossTold = false; // the channel heard it is lost
        bool missingTold = false; // the channel heard the server lacks the device
        bool deviceWent = false; // lost with its device: told as missing, not as lost
        bool closeLeft = false; // closed by the application, which could not close the device
        // The application's opening could not finish at once and was left to the keeper:
        // told once it is open, and only as lost or missing once the keeper's own try fails.
        bool pending = false;
        // The opening the last loss report named: an opening under way when the report came
        // (the slot does not know of it yet) checks it once it has succeeded.
        unsigned lostOpening = 0;
        bool lostWhileOpening = false;
        // The server connection that report came with (none for a device that went alone).
        std::shared_ptr<const sonvia::ServerWatch::Connection> lostOpeningWith;
        // Until when the stream's device counts as coming back with its server: a server that
        // came back makes its devices a moment after it answers, and a device it lacks or
        // loses until then is not missing yet. From the first refusal of a stream lost with
        // its server, or from its return, told, on the server that came back.
        std::chrono::steady_clock::time_point settlesAt {};
        bool backWithServer = false; // opened again on a server that came back, this round
        // Refused by a server that answered, or told missing by it (not by the cards, nor by a
        // server gone since): it is missing there until it comes, not being opened.
        bool missingOnServer = false;
        // The server connection the stream was lost with: until another answers, the
        // stream is not being opened again (its loss is often heard before the server's end).
        std::shared_ptr<const sonvia::ServerWatch::Connection> lostWith;
        // Started by the application while being opened: started once it is open. Until then
        // the channel hears of every refusal, so that the start does not wait unseen.
        bool startWanted = false;
        // The keeper has opened the stream and looked at startWanted: until it has said how
        // the opening ended, a start asked meanwhile would be missed, and is the caller's.
        bool startLooked = false;
        // Started by the application while the server hung (startOnceAnswered): started once
        // it answers. Dropped with the stream, should it be lost meanwhile.
        bool startOnAnswer = false;
    };
    struct Notice {
        int code;
        int value;
        unsigned choice = 0; // of a capture mode's loss or making: the choice it is about
    };

    void run();
    bool hasWork() const; // under m_mutex
    // Keeper's thread: no server answers (as `presence` says), and the streams need one.
    bool serverAwaited(sonvia::ServerWatch::Presence presence);
    // One round of work, on the keeper's thread, with no lock held on entry. `listChanged`:
    // the server's devices changed since the last round.
    void attempt(bool listChanged);
    // Keeper's thread: the answering server's device lists changed since last asked.
    bool deviceListChanged();
    // Marks for reopening the PortAudio road's streams that died quietly while stopped (their
    // server went); true when there is one. No lock held on entry.
    bool noteQuietLosses();
    // Opens the stream again, if the table says to try now for `event` (a return, or a change
    // in the device list).
    void reopen(Which stream, std::vector<Notice> &notices, sonvia::policy::Event event);
    // Keeper's thread: closes the streams the application closed without their lock.
    void closeLeftStreams();
    // Keeper's thread, no lock held: starts the streams started while the server hung, once
    // it answers.
    void startHeldStarts();
    // Keeper's thread: one of those starts, after the stop left to PortAudio's thread before it
    // (while the server hung) has ended.
    void startHeld(Which stream, std::vector<Notice> &notices);
    // Under m_mutex, the stream's lock held: the stream just opened (as opening `current`)
    // was reported lost while it was being opened. Marks it for reopening.
    bool lostWhileOpened(Slot &slot, unsigned current);
    // Keeper's thread only: captures the chosen accompaniment again, trying for a while.
    void restoreAccompaniment(std::vector<Notice> &notices);
    void tell(const std::vector<Notice> &notices);
    // Keeper's thread: what a wanted stream that is not open is told, as the table says
    // (`deviceAway`: its server says it lacks the device; `settling`: that server came back a
    // moment ago, see Slot::settlesAt).
    int notOpenCode(bool deviceAway, bool settling, sonvia::ServerWatch::Presence presence) const;
    // Calls `call` with the device of the microphone or the output.
    template <class Call> auto onDevice(Which stream, Call call) const;

    AudioStreamPrivate &m_engine;
    std::array<sonvia::BoundedLock, 2> m_streamLocks;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Slot, 2> m_slots;
    bool m_secondCaptureLost = false;
    bool m_woken = false;
    bool m_waitForServer = false; // no server answers: only a wake-up brings work
    bool m_serverAnswered = false; // keeper's thread: the server answered when last asked
    std::atomic<bool> m_serverSeen { false }; // a server has answered in this run
    bool m_serverless = false; // keeper's thread: no server, and none awaited
    // Keeper's thread: the server's counts of sources and sinks when last asked (-1 none).
    int m_sourcesSeen = -1;
    int m_sinksSeen = -1;
    bool m_quit = false;
    std::chrono::steady_clock::time_point m_nextAttempt {};
    std::chrono::steady_clock::time_point m_reopenNotBefore {};
    std::chrono::milliseconds m_backoff { 0 };
    int m_listener = 0;
    // The accompaniment being captured again (keeper's thread; read under m_mutex too).
    bool m_restoring = false;
    bool m_restoringKept = false; // what is restored is a kept choice
    CaptureSettings m_restoreWanted {};
    unsigned m_restoreChoice = 0;
    std::chrono::steady_clock::time_point m_restoreUntil {};
    // A source that fails at once after each restore (under m_mutex): when the last restore
    // began, and how long the next one waits.
    std::chrono::steady_clock::time_point m_restoredAt {};
    std::chrono::steady_clock::time_point m_restoreNotBefore {};
    std::chrono::milliseconds m_restoreBackoff { 0 };
    bool m_backoffTold = false; // keeper's thread
    bool m_restoreWaitsForServer = false; // keeper's thread: the last restore waited for it
    // A choice handed over by setCaptureMode, not taken up yet (under m_mutex).
    bool m_kept = false;
    CaptureSettings m_keptWanted {};
    unsigned m_keptChoice = 0;
    std::thread m_thread;
};
