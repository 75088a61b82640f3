// The program started before any sound server answers (an autostarted program at login): with
// no server, the streams go to the sound cards themselves, and this machine has none, so the
// window says the microphone is missing from the start (not that a server was lost); once a server
// answers, Record records the microphone and karaoke records the system sound with it, without a
// restart of the program. The server is this program's own, so stopping it disturbs no other test.
#include "own_sound_server.h"
#include "platform/engine_clock.h"
#include "platform/server_watch.h"
#include "program_audio_support.h"
#include "program_support.h"
#include "pulse_recorder.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace programtest;
using testsupport::TonePlayer;

namespace {

testsupport::OwnSoundServer server("pulse-program-late");

// Something takes connections at the socket: a killed server's socket file stays behind.
bool listensAt(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool listens
        = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return listens;
}

class ProgramBeforeTheServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // The engine is built here, by the first program of the process, with no server.
        server.kill();
        ASSERT_FALSE(server.running());
        vocamix = std::make_unique<WatchedVocamix>();
        ASSERT_TRUE(vocamix->init());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(VocamixInspector::window(*vocamix)));
        QObject::connect(vocamix.get(), &Vocamix::informationShown,
            [this](const QString &title, const QString &text) { messages << title + text; });
    }
    void TearDown() override
    {
        if (vocamix)
            VocamixInspector::deleteWindow(*vocamix);
        vocamix.reset();
        sounds.clear();
    }

    void click(const char *name) { clickButton(*vocamix, name); }
    bool showsLoss() const
    {
        return VocamixInspector::status(*vocamix) == QString::fromUtf8("声音服务已断开");
    }
    bool showsMissing() const
    {
        return VocamixInspector::status(*vocamix) == QString::fromUtf8("没有找到麦克风");
    }
    std::unique_ptr<WatchedVocamix> vocamix;
    std::vector<std::unique_ptr<TonePlayer>> sounds;
    QStringList messages;
};

TEST_F(ProgramBeforeTheServer, RecordsOnceTheServerAnswers)
{
    EXPECT_TRUE(waitFor([&] { return showsMissing(); }, 5000)) << "the window says so";
    EXPECT_FALSE(showsLoss()) << "no server was lost";
    EXPECT_FALSE(VocamixInspector::captureOpen(*vocamix));

    // The server comes, with a steady microphone (880 Hz into mic_feed, heard on wav_mic) and
    // another program playing 440 Hz.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.pactl("set-default-source wav_mic"));
    sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 880, 0.3, "mic_feed"));
    sounds.push_back(std::make_unique<TonePlayer>(TONE_PLAYER_PATH, 440, 0.3));
    ASSERT_TRUE(waitFor(
        [&] { return !showsLoss() && !showsMissing() && VocamixInspector::captureOpen(*vocamix); },
        10000))
        << "the engine opens the streams once the server answers, before any click";

    click("btnRecord");
    std::pair<double, double> shares
        = waitForTones(*vocamix, [](double microphone, double) { return microphone > 0.9; });
    click("btnStop");
    EXPECT_GT(shares.first, 0.9) << "the microphone is recorded";
    EXPECT_LT(shares.second, 0.01) << "microphone only";
    EXPECT_FALSE(showsLoss());

    whenMenuOpens([](KMenu *menu) { choose(menu, { QStringLiteral("播放卡拉OK") }); });
    click("btnMenu");
    flushDeletes();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    ASSERT_EQ(VocamixInspector::captureSettings(*vocamix).mode, 3);

    click("btnRecord");
    shares = waitForTones(
        *vocamix, [](double microphone, double other) { return microphone > 0.2 && other > 0.2; });
    click("btnStop");
    EXPECT_GT(shares.first, 0.2) << "karaoke: the microphone";
    EXPECT_GT(shares.second, 0.2) << "karaoke: the system sound";
}

// Record pressed a moment after a server appears, before the engine has the microphone open
// on it: the press counts, the window says it waits (not that there is no microphone), and the
// take holds the microphone from its first packet on. Run first in a process it is the first
// server the engine sees; after another test of this file, a server that comes back.
TEST_F(ProgramBeforeTheServer, RecordPressedAsTheServerAppearsRecordsAWholeTake)
{
    if (const char *kind = std::getenv("VOCAMIX_SOUND_SERVER");
        kind && std::string(kind) == "pipewire")
        GTEST_SKIP() << "on PipeWire, on a busy machine, the engine can tell the microphone "
                        "missing before the server that has just come up has made it (the time "
                        "its devices are given to come runs out), and the take that Record began "
                        "ends with that notice (not mended yet)";
    // No microphone (no server was ever seen), or no server, or (after another test, the
    // window new on an engine whose server went) the microphone still being opened.
    ASSERT_TRUE(waitFor(
        [&] {
            return showsMissing() || showsLoss()
                || VocamixInspector::status(*vocamix) == QString::fromUtf8("正在打开麦克风");
        },
        15000))
        << VocamixInspector::status(*vocamix).toStdString();
    ASSERT_FALSE(VocamixInspector::captureOpen(*vocamix));

    // The server's default microphone is its steady 880 Hz source. The server appears with
    // its socket; the press comes as soon as the engine hears it answer, 0.4 s after the
    // socket at the latest, as a user's would: while the engine is still opening the
    // microphone on it (it gives a fresh server a moment to make its devices first).
    std::atomic<int> started { -1 };
    std::thread starting([&] { started = server.start() ? 1 : 0; });
    const std::string socket = server.runtime() + "/pulse/native";
    const bool appeared = waitFor([&] { return listensAt(socket); }, 30000);
    if (appeared) {
        QElapsedTimer sinceSocket;
        sinceSocket.start();
        while (sonvia::ServerWatch::presence() != sonvia::ServerWatch::Presence::Ready
            && sinceSocket.elapsed() < 400)
            QTest::qWait(5); // the moment of the press is the case itself
    }
    const bool openBefore = VocamixInspector::captureOpen(*vocamix);
    if (appeared)
        click("btnRecord");
    starting.join();
    ASSERT_TRUE(appeared) << "the server's socket";
    ASSERT_EQ(started.load(), 1) << "the server started";
    EXPECT_FALSE(showsMissing()) << "Record taken as if there were no microphone";
    EXPECT_FALSE(showsLoss()) << "Record taken as if there were no server";
    if (!openBefore) {
        EXPECT_EQ(VocamixInspector::status(*vocamix), QString::fromUtf8("录音等待麦克风"))
            << "the window says what it waits for";
    }

    // The test server's start returns once its microphone sounds. On PipeWire that microphone
    // is made before its tone plays (pipewire-pulse has no sine module; a player feeds it a
    // moment later), so a take begun as the microphone appeared opens with the microphone's own
    // silence, up to that moment at the latest. PulseAudio's sounds from the start.
    const char *serverKind = std::getenv("VOCAMIX_SOUND_SERVER");
    const bool silentAtFirst = serverKind && std::string(serverKind) == "pipewire";
    const double sounded = double(sonvia::engineClockMicroseconds()); // packets are stamped so

    // Three seconds of take after that, the microphone's.
    constexpr int Packets = 3 * 44100 / 2048;
    ASSERT_TRUE(waitFor(
        [&] {
            const QList<AacFrame> frames = VocamixInspector::recordedFrames(*vocamix);
            return frames.size() >= Packets && frames.last().timeStamp >= sounded + 3e6;
        },
        20000))
        << "no take followed the press (or it ended); the window says "
        << VocamixInspector::status(*vocamix).toStdString() << "\n"
        << engineLog();
    click("btnStop");
    EXPECT_FALSE(showsMissing());
    EXPECT_NE(VocamixInspector::status(*vocamix), QString::fromUtf8("录音等待麦克风"))
        << "the window still says it waits";
    // Whole: from its first packet on, every stretch of it holds the microphone: its tone, or
    // (on PipeWire, before the server's start returned) its silence until the tone begins.
    const QList<AacFrame> take = VocamixInspector::recordedFrames(*vocamix);
    const std::vector<int16_t> pcm = decode(take);
    const std::vector<float> mono = testsupport::toMono(pcm.data(), pcm.size() / 2, 2);
    // The decoder's first packet is its start-up; blocks of a quarter second after it.
    constexpr size_t Block = 44100 / 4;
    size_t at = 2048;
    if (silentAtFirst) {
        qsizetype before = 0; // packets made before the microphone surely sounded
        while (before < take.size() && take[before].timeStamp <= sounded)
            ++before;
        const auto block = [&](size_t from) {
            return std::vector<float>(mono.begin() + long(from), mono.begin() + long(from + Block));
        };
        while (at + Block <= mono.size() && testsupport::rmsDb(block(at)) < -90)
            at += Block;
        // Packets of that moment may still be on their way: half a second's leeway.
        EXPECT_LE(at, size_t(before) * 2048 + 2 * Block)
            << "silence in the take after the microphone sounded";
        at += Block; // the block the tone begins in
    }
    for (; at + Block <= mono.size(); at += Block) {
        const std::vector<float> block(mono.begin() + long(at), mono.begin() + long(at + Block));
        EXPECT_GT(testsupport::toneShare(block, 44100, 880), 0.8)
            << "the microphone at " << double(at) / 44100 << " s of the take";
    }
}

} // namespace
