// The built program started under a real X server: from the moment its window is mapped, the
// window answers the window manager's pings within 100 ms, its first paint included, whether
// the program starts quick or waits (no sound server answers and PortAudio's start is held by
// the slow-start shim, preloaded; or the sound server is stopped from before the start). The
// test plays the window manager: it sends _NET_WM_PING every 10 ms and times each answer.
#include "own_sound_server.h"
#include "program_sandbox.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const QString programPath = QStringLiteral(VOCAMIX_PROGRAM_PATH);
const QString slowStartPath = QStringLiteral(VOCAMIX_SLOW_START_PATH);

// How long PortAudio's start is held after the window is mapped, as on a cold, busy machine.
constexpr qint64 HeldMs = 10000;
// Pinged on after the start is let go, while the engine opens the streams it waited for.
constexpr qint64 AfterMs = 1500;
// How long a start with nothing held is pinged: its first paint, and the engine's start beside
// it.
constexpr qint64 QuickMs = 3000;
// The longest the window may leave a ping unanswered, in the address sanitizer's build too:
// the window's first paint takes a few milliseconds in a plain build, a few tens there.
constexpr qint64 AnswerBoundMs = 100;

xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The process id a window says it belongs to (_NET_WM_PID), or 0.
uint32_t windowPid(xcb_connection_t *x, xcb_window_t window, xcb_atom_t pidAtom)
{
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), 4);
    return pid;
}

// What the pings of one start of the program found.
struct Answers {
    bool mapped = false;
    bool heldThroughout = false;
    int sent = 0;
    int answered = 0;
    qint64 longestMs = -1;
    qint64 longestSentAtMs = 0; // after the map
    std::string errors;
};

class WindowPing : public ::testing::Test {
public:
    void SetUp() override
    {
        x = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(x)) << "runs under an X server (xvfb-run)";
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        // Maps and the answers to pings (sent to the root window) both come here.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
        protocols = atom(x, "WM_PROTOCOLS");
        ping = atom(x, "_NET_WM_PING");
        pidAtom = atom(x, "_NET_WM_PID");
        xcb_flush(x);
    }
    void TearDown() override
    {
        if (x)
            xcb_disconnect(x);
    }

    // What holds the program up, from before its start until it is let go.
    struct Hold {
        QProcessEnvironment env; // added to the program's
        std::function<bool()> held; // whether it still holds
        std::function<void()> letGo;
    };

    // Starts the program (held up as `hold` says, when it is given), waits for its window to
    // be mapped, and pings it from then on for `measureMs`; the hold is let go `AfterMs`
    // before the end.
    Answers startAndPing(const Hold *hold, qint64 measureMs)
    {
        Answers result;
        const QString sandbox = QString::fromStdString(home.path());
        QProcessEnvironment env = sandboxedEnvironment(sandbox);
        env.remove(QStringLiteral("SONVIA_DEVICE_ROAD"));
        env.remove(QStringLiteral("SONVIA_CAPTURE_ROAD"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (hold) {
            const QProcessEnvironment added = hold->env;
            for (const QString &name : added.keys())
                env.insert(name, added.value(name));
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(programPath, {});
        if (!program.waitForStarted(20000)) {
            result.errors = "the program did not start";
            return result;
        }
        const uint32_t pid = uint32_t(program.processId());

        // Generous: a sanitized build on a busy machine takes its time to show its window.
        QElapsedTimer clock;
        clock.start();
        xcb_window_t window = XCB_WINDOW_NONE;
        while (window == XCB_WINDOW_NONE && clock.elapsed() < 60000
            && program.state() == QProcess::Running) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_poll_for_event(x), &std::free);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event.get());
            if (!map->override_redirect && windowPid(x, map->window, pidAtom) == pid)
                window = map->window;
        }
        result.mapped = window != XCB_WINDOW_NONE;
        if (result.mapped) {
            // The answers to pings go to the window manager alone, the client that redirects
            // the root window's children: the test takes that part from here on (Xvfb has no
            // window manager), and so passes on what the program asks of its windows.
            const uint32_t mask
                = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
            xcb_void_cookie_t selected
                = xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask);
            std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> refused(
                xcb_request_check(x, selected), &std::free);
            if (refused)
                result.errors = "another window manager runs; ";

            QElapsedTimer sinceMap;
            sinceMap.start();
            std::map<uint32_t, qint64> pending; // ping number -> sent at
            uint32_t next = 1;
            qint64 lastSent = -10;
            bool letGo = !hold;
            result.heldThroughout = hold != nullptr;
            const auto answeredAfter = [&](qint64 sentAt, qint64 now) {
                if (now - sentAt > result.longestMs) {
                    result.longestMs = now - sentAt;
                    result.longestSentAtMs = sentAt;
                }
            };
            while (sinceMap.elapsed() < measureMs) {
                const qint64 now = sinceMap.elapsed();
                if (!letGo && now >= measureMs - AfterMs) {
                    result.heldThroughout = hold->held();
                    hold->letGo();
                    letGo = true;
                }
                if (now - lastSent >= 10) {
                    xcb_client_message_event_t message;
                    std::memset(&message, 0, sizeof message);
                    message.response_type = XCB_CLIENT_MESSAGE;
                    message.format = 32;
                    message.window = window;
                    message.type = protocols;
                    message.data.data32[0] = ping;
                    message.data.data32[1] = next; // stands for the time stamp
                    message.data.data32[2] = window;
                    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT,
                        reinterpret_cast<const char *>(&message));
                    xcb_flush(x);
                    pending[next++] = now;
                    ++result.sent;
                    lastSent = now;
                }
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                    xcb_poll_for_event(x), &std::free);
                if (!event) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                if (passOn(event.get()))
                    continue;
                if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto *answer = reinterpret_cast<xcb_client_message_event_t *>(event.get());
                if (answer->type != protocols || answer->data.data32[0] != ping)
                    continue;
                const auto sent = pending.find(answer->data.data32[1]);
                if (sent == pending.end())
                    continue;
                answeredAfter(sent->second, sinceMap.elapsed());
                pending.erase(sent);
                ++result.answered;
            }
            // A ping still unanswered has waited at least this long.
            for (const auto &[number, sentAt] : pending)
                answeredAfter(sentAt, sinceMap.elapsed());
            const uint32_t watchOnly = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &watchOnly);
            xcb_flush(x);
        }
        program.terminate();
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        result.errors = QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
        return result;
    }

    // Does what the program asked of the window manager; whether the event was such a request.
    bool passOn(const xcb_generic_event_t *event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST:
            xcb_map_window(x, reinterpret_cast<const xcb_map_request_event_t *>(event)->window);
            xcb_flush(x);
            return true;
        case XCB_CONFIGURE_REQUEST: {
            const auto *request = reinterpret_cast<const xcb_configure_request_event_t *>(event);
            uint32_t values[7];
            int count = 0;
            const uint16_t mask = request->value_mask;
            if (mask & XCB_CONFIG_WINDOW_X)
                values[count++] = uint32_t(request->x);
            if (mask & XCB_CONFIG_WINDOW_Y)
                values[count++] = uint32_t(request->y);
            if (mask & XCB_CONFIG_WINDOW_WIDTH)
                values[count++] = request->width;
            if (mask & XCB_CONFIG_WINDOW_HEIGHT)
                values[count++] = request->height;
            if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                values[count++] = request->border_width;
            if (mask & XCB_CONFIG_WINDOW_SIBLING)
                values[count++] = request->sibling;
            if (mask & XCB_CONFIG_WINDOW_STACK_MODE)
                values[count++] = request->stack_mode;
            xcb_configure_window(x, request->window, mask, values);
            xcb_flush(x);
            return true;
        }
        default:
            return false;
        }
    }

    xcb_connection_t *x = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t ping = XCB_ATOM_NONE;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
    testsupport::TempDir home;
};

// No sound server, and PortAudio's start held (the shim preloaded, waiting at a gate).
WindowPing::Hold portAudioStartHeld(const std::string &gate)
{
    WindowPing::Hold hold;
    // No sound server anywhere, and none started on demand.
    hold.env.insert(
        QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/vocamix/native"));
    hold.env.insert(
        QStringLiteral("PULSE_CLIENTCONFIG"), QStringLiteral("/nonexistent/vocamix/client.conf"));
    hold.env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), QStringLiteral("/nonexistent/vocamix"));
    const QString preload = qEnvironmentVariable("LD_PRELOAD");
    hold.env.insert(QStringLiteral("LD_PRELOAD"),
        preload.isEmpty() ? slowStartPath : slowStartPath + u':' + preload);
    hold.env.insert(QStringLiteral("SONVIA_TEST_PA_START_GATE"), QString::fromStdString(gate));
    hold.held = [gate] { return access((gate + ".held").c_str(), F_OK) == 0; };
    hold.letGo = [gate] {
        if (std::FILE *opened = std::fopen(gate.c_str(), "w"))
            std::fclose(opened);
    };
    return hold;
}

// Starts the program as `start` does, up to three times, until a start leaves no ping waiting
// longer than the bound. A wait that the program causes (its first paint, a call on the
// window's thread that waits for the engine) comes in every start; one that a busy machine
// causes (it stands the window still for a few hundred milliseconds now and then, at a load of
// 30 on two cores) comes now and then.
void expectAnsweredWithinBound(const char *how, bool held, const std::function<Answers()> &start)
{
    std::string failures;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Answers run = start();
        ASSERT_TRUE(run.mapped) << how << ": no window: " << run.errors;
        if (held) {
            ASSERT_TRUE(run.heldThroughout)
                << how << ": the hold lasted while the window was pinged";
        }
        ASSERT_GT(run.sent, 100) << how;
        std::printf("%s: longest wait for a ping's answer from the map on: %lld ms (sent %lld "
                    "ms after the map; %d of %d answered)\n",
            how, static_cast<long long>(run.longestMs), static_cast<long long>(run.longestSentAtMs),
            run.answered, run.sent);
        if (run.longestMs < AnswerBoundMs)
            return;
        failures += std::string(how) + ": a ping sent " + std::to_string(run.longestSentAtMs)
            + " ms after the map waited " + std::to_string(run.longestMs) + " ms (bound "
            + std::to_string(AnswerBoundMs) + " ms); ";
        if (attempt == 2)
            failures += "the program said: " + run.errors;
    }
    ADD_FAILURE() << failures;
}

TEST_F(WindowPing, AnswersFromTheMapOnWhilePortAudiosStartIsHeld)
{
    const std::string gate = home.path() + "/gate";
    // The same program with PortAudio starting at once: the window's first paint alone.
    Hold noServer = portAudioStartHeld(gate);
    for (const char *name : { "LD_PRELOAD", "SONVIA_TEST_PA_START_GATE" })
        noServer.env.remove(QString::fromLatin1(name));
    noServer.held = [] { return false; };
    noServer.letGo = [] {};
    expectAnsweredWithinBound("no server", false, [&] { return startAndPing(&noServer, QuickMs); });
    expectAnsweredWithinBound("no server, PortAudio's start held", true, [&] {
        std::remove(gate.c_str());
        const Hold hold = portAudioStartHeld(gate);
        return startAndPing(&hold, HeldMs + AfterMs);
    });
}

// The sound server is there but stopped (SIGSTOP) from before the program starts: it takes
// connections and answers nothing.
TEST_F(WindowPing, AnswersFromTheMapOnWhileTheServerIsHeldFromBeforeTheStart)
{
    testsupport::OwnSoundServer server("pulse-program-ping");
    ASSERT_TRUE(server.running() || server.start());
    expectAnsweredWithinBound("a server", false, [&] { return startAndPing(nullptr, QuickMs); });
    expectAnsweredWithinBound("the server held", true, [&] {
        Answers result;
        if (!server.holdServer(true)) {
            result.errors = "the server could not be held";
            return result;
        }
        bool released = false;
        Hold hold;
        hold.held = [&] { return !released; };
        hold.letGo = [&] { released = server.holdServer(false); };
        result = startAndPing(&hold, HeldMs + AfterMs);
        if (!released)
            server.holdServer(false);
        return result;
    });
}

} // namespace
