// The engine's decision table read as its rules: every state of the server and the device
// has its answer, a server that went keeps a choice as a hung one does, a device that is not
// there (or only an output's monitor is) is told missing and nothing is recorded in its
// place (once a server that came back has had its moment to make it), and a choice is told
// made only when it waited and a server answers.
#include "stream_policy.h"

#include <sonvia/captureerror.h>
#include <sonvia/iaudiocapturechannel.h>

#include <gtest/gtest.h>

#include <string>

using namespace sonvia::policy;

namespace {

constexpr Server Servers[]
    = { Server::Answering, Server::Returning, Server::Hung, Server::Gone, Server::NeverSeen };
constexpr Device Devices[]
    = { Device::There, Device::Missing, Device::MonitorOnly, Device::Opening };
constexpr Choice Choices[] = { Choice::Made, Choice::Waiting };

std::string where(Server s, Device d, Choice c, int e)
{
    return "server " + std::to_string(int(s)) + ", device " + std::to_string(int(d)) + ", choice "
        + std::to_string(int(c)) + ", event " + std::to_string(e);
}

bool same(const Cell &a, const Cell &b)
{
    return a.action == b.action && a.streamCode == b.streamCode && a.choiceCode == b.choiceCode
        && a.notice == b.notice;
}

template <class Check> void forEveryCell(Check check)
{
    for (const Server s : Servers)
        for (const Device d : Devices)
            for (const Choice c : Choices)
                for (int e = 0; e < EventCount; ++e) {
                    SCOPED_TRACE(where(s, d, c, e));
                    check(s, d, c, Event(e), decide(s, d, c, Event(e)));
                }
}

TEST(StreamPolicy, EveryStateIsDecided)
{
    forEveryCell([](Server, Device, Choice, Event e, const Cell &cell) {
        if (e == Event::Start || e == Event::Choose || e == Event::Record || e == Event::Play) {
            EXPECT_NE(cell.action, Action::Nothing);
        }
    });
}

// A server that went is as one that hangs, but for Record and Play: a hung server's stream
// sends them to it, and a stream that went with its server cannot.
TEST(StreamPolicy, AServerThatWentIsAsOneThatHangs)
{
    forEveryCell([](Server s, Device d, Choice c, Event e, const Cell &cell) {
        const bool start = e == Event::Record || e == Event::Play;
        if (s == Server::Gone && !start) {
            EXPECT_TRUE(same(cell, decide(Server::Hung, d, c, e)));
        }
        if (start && (s == Server::Gone || s == Server::Hung)) {
            EXPECT_EQ(cell.action,
                s == Server::Hung && d == Device::There ? Action::ToServer : Action::Refuse);
        }
        if (e == Event::Choose && (s == Server::Gone || s == Server::Hung)) {
            EXPECT_EQ(cell.action, Action::KeepChoice);
            EXPECT_EQ(cell.choiceCode, CaptureWaitsForServer);
            EXPECT_EQ(cell.notice, Notice::AccompanimentWaits);
        }
        // Only a run that never had a server takes the cards' road.
        if (cell.action == Action::OnCards) {
            EXPECT_EQ(s, Server::NeverSeen);
        }
    });
}

TEST(StreamPolicy, ADeviceThatIsNotThereIsMissingAndNothingTakesItsPlace)
{
    forEveryCell([](Server s, Device d, Choice c, Event e, const Cell &cell) {
        if (d == Device::MonitorOnly) {
            EXPECT_TRUE(same(cell, decide(s, Device::Missing, c, e)));
        }
        if (d == Device::There || d == Device::Opening || s == Server::Hung || s == Server::Gone
            || s == Server::Returning)
            return;
        if (e == Event::Start || e == Event::Loss || e == Event::Return) {
            EXPECT_EQ(cell.streamCode, IAudioCaptureChannel::NotifyDeviceMissing);
        }
        EXPECT_NE(cell.streamCode, IAudioCaptureChannel::NotifyDeviceBack);
        EXPECT_EQ(cell.notice, Notice::DeviceMissing);
        if (e == Event::Record || e == Event::Play) {
            EXPECT_EQ(cell.action, Action::Refuse);
        } else if (e != Event::Choose) {
            EXPECT_TRUE(cell.action == Action::AwaitDevice || cell.action == Action::Nothing);
        }
    });
}

// A server that has just come back may make its devices a moment later: one it lacks or loses
// then went with the server before it, and is opened when it comes; with the device there,
// such a server is one that answers.
TEST(StreamPolicy, ADeviceAServerThatCameBackLacksWentWithTheServer)
{
    forEveryCell([](Server s, Device d, Choice c, Event e, const Cell &cell) {
        if (s != Server::Returning)
            return;
        if (d == Device::There || d == Device::Opening) {
            EXPECT_TRUE(same(cell, decide(Server::Answering, d, c, e)));
            return;
        }
        EXPECT_NE(cell.streamCode, IAudioCaptureChannel::NotifyDeviceMissing);
        EXPECT_NE(cell.streamCode, IAudioCaptureChannel::NotifyDeviceBack);
        EXPECT_EQ(cell.notice, Notice::ServerLost);
        if (e == Event::Start || e == Event::Loss || e == Event::Restart) {
            EXPECT_EQ(cell.streamCode, IAudioCaptureChannel::NotifyDeviceLost);
        }
        if (e == Event::Record || e == Event::Play) {
            EXPECT_EQ(cell.action, Action::Refuse);
        } else if (e != Event::Choose) {
            EXPECT_EQ(cell.action, Action::AwaitDevice);
        }
    });
}

// Record pressed while the microphone is being opened on a server that answers counts: it
// starts once the microphone is open. Nothing else is left to the keeper to start, and a
// device being opened is otherwise one that is there.
TEST(StreamPolicy, RecordCountsWhileTheMicrophoneIsOpenedOnAServerThatAnswers)
{
    forEveryCell([](Server s, Device d, Choice, Event e, const Cell &cell) {
        const bool answers = s == Server::Answering || s == Server::Returning;
        EXPECT_EQ(
            cell.action == Action::WhenOpen, answers && d == Device::Opening && e == Event::Record);
        if (d != Device::Opening)
            return;
        if (answers && e != Event::Record && e != Event::Play) {
            EXPECT_TRUE(same(cell, decide(Server::Answering, Device::There, Choice::Made, e)));
        }
        if (answers && e == Event::Record) {
            EXPECT_EQ(cell.notice, Notice::None) << "nothing lost or missing is shown";
        }
        if (!answers && (e == Event::Record || e == Event::Play)) {
            EXPECT_EQ(cell.action, Action::Refuse);
        }
    });
}

TEST(StreamPolicy, AChoiceIsToldMadeOnlyWhenItWaitedAndAServerAnswers)
{
    forEveryCell([](Server s, Device d, Choice c, Event e, const Cell &cell) {
        const bool made = cell.choiceCode == IAudioCaptureChannel::NotifyCaptureModeMade;
        EXPECT_FALSE(made
            && (c != Choice::Waiting || (s != Server::Answering && s != Server::Returning)
                || d != Device::There));
        if (c == Choice::Waiting && s == Server::Answering && d == Device::There
            && e == Event::Return) {
            EXPECT_TRUE(made);
        }
    });
}

TEST(StreamPolicy, ServerStateFromTheWatch)
{
    EXPECT_EQ(serverState(true, false, false), Server::Answering);
    EXPECT_EQ(serverState(false, false, true), Server::Hung);
    EXPECT_EQ(serverState(false, true, true), Server::Gone);
    EXPECT_EQ(serverState(false, true, false), Server::NeverSeen);
}

} // namespace
