// The program started where no sound server answers and PortAudio's start is slow (seconds on
// a cold, busy machine): the window answers from the moment it shows and says what it waits
// for, and a Record pressed meanwhile is recorded once the microphone runs, or the window says
// why not.
//
// ALSA's default device records the test server's microphone through ALSA's PulseAudio plug-in,
// named in an ALSA configuration of the test's own, while the engine's own server address leads
// nowhere: to the engine there is no server, and ALSA has a microphone. PortAudio's start waits
// at a gate (a shim linked ahead of PortAudio) until the test opens it.
#include "portaudio_slow_start.h"
#include "program_support.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace programtest;

namespace {

// How long PortAudio's start takes here.
constexpr qint64 SlowStartMs = 10000;
// The window may not stand still for a tenth of that: it must not wait for the streams'
// openings, which take the whole start here. Generous for its first paint on a busy machine
// in a sanitizer build (half a second seen); its usual stand-stills are in the test's output.
constexpr qint64 LongestGapMs = SlowStartMs / 10;

struct NoServerSlowStart {
    testsupport::TempDir folder;
    std::string gate = folder.path() + "/gate";
    std::string alsa = folder.path() + "/alsa.conf";

    NoServerSlowStart()
    {
        const char *fixture = std::getenv("PULSE_SERVER");
        const std::string server = fixture ? fixture : "";
        std::ofstream(alsa) << "pcm.!default {\n"
                               "  type asym\n"
                               "  capture.pcm { type pulse server \""
                + server
                + "\" device \"test_mic\" }\n"
                  "  playback.pcm { type pulse server \""
                + server + "\" device \"test_sink\" }\n}\n";
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + alsa).c_str(), 1);
        leaveWithoutSoundServer();
        unsetenv("SONVIA_DEVICE_ROAD");
        unsetenv("SONVIA_CAPTURE_ROAD");
        setenv("SONVIA_TEST_PA_START_GATE", gate.c_str(), 1);
    }
    void openGate() const { std::ofstream(gate).flush(); }
    bool held() const { return portAudioStartHeld(gate.c_str()); }
};

// Starts measuring the window's event loop when the window shows.
class MeterFromShow : public QObject {
public:
    explicit MeterFromShow(QWidget *window) { window->installEventFilter(this); }
    std::unique_ptr<GapMeter> meter;
    QElapsedTimer shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !meter) {
            meter = std::make_unique<GapMeter>();
            shown.start();
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(ProgramSlowStart, WindowAnswersAndRecordWaitsForTheMicrophone)
{
    ASSERT_TRUE(std::getenv("PULSE_SERVER")) << "runs on the test's sound server";
    const NoServerSlowStart machine;
    application();
    WatchedVocamix vocamix;
    const auto status = [&] { return VocamixInspector::status(vocamix); };
    MeterFromShow measured(VocamixInspector::window(vocamix));
    ASSERT_TRUE(vocamix.init());
    ASSERT_TRUE(measured.meter) << "the window is shown";

    // The first turn of the event loop after the window showed.
    QString statusFirst;
    ASSERT_TRUE(turnUntil(
        [&] {
            if (statusFirst.isEmpty())
                statusFirst = status();
            return true;
        },
        60000));
    EXPECT_EQ(statusFirst, QString::fromUtf8("正在打开麦克风"))
        << "the window says what it waits for";

    // Record at half a second, as a user who does not wait.
    turnUntil([&] { return measured.shown.elapsed() >= 500; }, 60000);
    clickButton(vocamix, "btnRecord");
    const QString statusAtRecord = status();
    const bool heldAtRecord = machine.held();
    EXPECT_EQ(statusAtRecord, QString::fromUtf8("录音等待麦克风"));

    // What the window says until PortAudio has started.
    QStringList said { statusAtRecord };
    const auto listen = [&] {
        if (said.last() != status())
            said << status();
    };
    turnUntil(
        [&] {
            listen();
            return measured.shown.elapsed() >= SlowStartMs;
        },
        60000);
    const bool heldThroughout = machine.held();
    const qint64 longest = measured.meter->longest();
    const qint64 longestFrom = measured.meter->longestFrom();
    machine.openGate();

    RecordProperty("longestGapMs", int(longest));
    std::printf("longest stand-still of the window's event loop from its show: %lld ms, from %lld "
                "ms on\n",
        static_cast<long long>(longest), static_cast<long long>(longestFrom));
    EXPECT_TRUE(heldAtRecord && heldThroughout)
        << "PortAudio's start was held while the window was measured";
    EXPECT_LT(longest, LongestGapMs)
        << "the window's event loop stood still from " << longestFrom << " ms after its show";

    // Once PortAudio has started, the engine opens the microphone on ALSA's road. The Record
    // pressed at half a second is recorded from then on, unless the engine told the
    // microphone missing meanwhile: then the window said so, and Record records now.
    const bool opened = turnUntil(
        [&] {
            listen();
            return VocamixInspector::captureOpen(vocamix);
        },
        60000);
    ASSERT_TRUE(opened) << "the microphone opens once PortAudio has started; the window said "
                        << said.join(QLatin1String(" | ")).toStdString();
    const bool toldWhyNot = said.contains(QString::fromUtf8("没有找到麦克风"));
    RecordProperty("recordWaitedThroughTheStart", toldWhyNot ? 0 : 1);
    if (toldWhyNot)
        clickButton(vocamix, "btnRecord");
    EXPECT_TRUE(
        turnUntil([&] { return VocamixInspector::recordedFrames(vocamix).size() >= 5; }, 30000))
        << "the window said " << said.join(QLatin1String(" | ")).toStdString();
    clickButton(vocamix, "btnStop");
    EXPECT_NE(status(), QString::fromUtf8("录音等待麦克风"));
    EXPECT_NE(status(), QString::fromUtf8("正在打开麦克风"));
    VocamixInspector::deleteWindow(vocamix);
}

} // namespace
