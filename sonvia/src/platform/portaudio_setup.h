#pragma once
#include <sonvia/sonvia_global.h>

#include <portaudio.h>

namespace sonvia {

// PortAudio is started on the PortAudio thread (see portaudio_worker.h), with the ALSA and
// JACK libraries' own diagnostics silenced first: without that, probing the devices prints
// about a hundred lines on stderr. Starting can take seconds (a cold page cache, a stalled
// sound server behind ALSA's plug-in) or never end, so nobody waits for it: until it is done
// PortAudio has no devices, and the streams are opened once it has (the keeper tries again).
//
// Starts nest: PortAudio runs while any start is not ended. Each start is ended by one
// endPortAudio(), in the PortAudio thread's order, after the start itself.
SONVIA_AUTOTEST_EXPORT void startPortAudio();
SONVIA_AUTOTEST_EXPORT void endPortAudio();
// For tools and tests: starts PortAudio and waits, without a bound, for that start to end;
// true when PortAudio runs then. Ended by terminatePortAudio().
SONVIA_AUTOTEST_EXPORT bool initialisePortAudio();
SONVIA_AUTOTEST_EXPORT void terminatePortAudio();

// PortAudio reads its device list only when it starts. This reads it again, on the PortAudio
// thread after what was asked before, when no PortAudio stream is open (ending PortAudio
// would end an open one), for a list of the devices there are now.
SONVIA_AUTOTEST_EXPORT void refreshPortAudio();
// The same, only when the sound cards (/dev/snd) changed since the list was read.
SONVIA_AUTOTEST_EXPORT void refreshPortAudioIfCardsChanged();
// Under a reader: the list was read while the sound server answered and it is gone now, or
// the other way round, and the list as it is now will be read in a moment. The server's
// devices are in the list only while it answers: a place in this one may be another device.
SONVIA_AUTOTEST_EXPORT bool portAudioListAwaitsServer();
// Waits at most `boundMs` for the starts asked so far to end; true when none is under way.
// An opening on PortAudio's road waits this way: right after the engine is made, the start is
// usually a moment from its end.
SONVIA_AUTOTEST_EXPORT bool awaitPortAudioStart(int boundMs);
// PortAudio's list may be read now (a reader would be had).
SONVIA_AUTOTEST_EXPORT bool portAudioListReady();
// PortAudio's list is not readable now but will be in a moment: a start or a new reading of
// the list is under way.
SONVIA_AUTOTEST_EXPORT bool portAudioListComing();
// The bound an opening waits for the start with: a start takes a fifth of a second here,
// longer on a loaded machine, and ten times that under the thread checker's allocator.
SONVIA_AUTOTEST_EXPORT int portAudioStartPatienceMs();

// Reading PortAudio's device list (Pa_GetDeviceCount, Pa_GetDeviceInfo, the defaults...)
// from any thread: only while a reader is held and true. It never waits for the PortAudio
// thread (it is false while PortAudio is not started, or being read again), and whatever
// PortAudio returned stays valid only while it is held: copy it out, and call no PortAudio
// road function (which waits for the PortAudio thread) while one is held.
class SONVIA_AUTOTEST_EXPORT PortAudioReader {
public:
    // Waits at most `patienceMs` for a list being read again; past it, goes on without one.
    static constexpr int PatienceMs = 200;
    explicit PortAudioReader(int patienceMs = PatienceMs);
    ~PortAudioReader();
    PortAudioReader(const PortAudioReader &) = delete;
    PortAudioReader &operator=(const PortAudioReader &) = delete;
    explicit operator bool() const { return m_held; }

private:
    bool m_held = false;
};

// On the PortAudio thread: a stream was opened; and closes one (Pa_CloseStream), noting it
// closed once PortAudio has let it go, even where the close failed. No list is read again
// while one is open.
SONVIA_AUTOTEST_EXPORT void noteStreamOpened(PaStream *stream);
SONVIA_AUTOTEST_EXPORT PaError closeStream(PaStream *stream);
// On the PortAudio thread: starts and aborts a stream (Pa_StartStream, Pa_AbortStream).
// A start that PortAudio's ALSA host gives up on (its stream thread did not report within
// PortAudio's own bound, as behind a held server) ends that thread but keeps its handle, and
// may even answer that it started: any later abort, stop or close of the stream, Pa_Terminate's
// included, cancels and joins whichever thread of the process has reused the handle since (the
// engine's own notice thread, as seen). Such a stream is closed at once, as a failed close
// (PortAudio lets it go) and forsaken: its start counts as failed, so the engine makes a fresh
// one, and these calls and closeStream() refuse it with paTimedOut from then on.
SONVIA_AUTOTEST_EXPORT PaError startStream(PaStream *stream);
SONVIA_AUTOTEST_EXPORT PaError abortStream(PaStream *stream);
// How many streams are open (made and not closed) now.
SONVIA_AUTOTEST_EXPORT int openPortAudioStreams();

} // namespace sonvia
