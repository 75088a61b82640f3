#include "stream_policy.h"

#include <sonvia/captureerror.h>
#include <sonvia/iaudiocapturechannel.h>

#include <array>
#include <cstddef>

namespace sonvia::policy {

namespace {

constexpr uint8_t bit(Server s)
{
    return uint8_t(1u << unsigned(s));
}
constexpr uint8_t bit(Device d)
{
    return uint8_t(1u << unsigned(d));
}
constexpr uint8_t bit(Choice c)
{
    return uint8_t(1u << unsigned(c));
}

constexpr uint8_t AnyDevice
    = bit(Device::There) | bit(Device::Missing) | bit(Device::MonitorOnly) | bit(Device::Opening);
constexpr uint8_t NoDevice = bit(Device::Missing) | bit(Device::MonitorOnly);
constexpr uint8_t AnyChoice = bit(Choice::Made) | bit(Choice::Waiting);
constexpr uint8_t NoServer = bit(Server::Hung) | bit(Server::Gone);
constexpr uint8_t Answers = bit(Server::Answering) | bit(Server::Returning);

constexpr int Lost = IAudioCaptureChannel::NotifyDeviceLost;
constexpr int Back = IAudioCaptureChannel::NotifyDeviceBack;
constexpr int Missing = IAudioCaptureChannel::NotifyDeviceMissing;
constexpr int Made = IAudioCaptureChannel::NotifyCaptureModeMade;
constexpr int Waits = CaptureWaitsForServer;

// A row holds the states it names (one bit each); the first row that holds a state decides.
struct Row {
    uint8_t servers;
    uint8_t devices;
    uint8_t choices;
    // Start, Choose, Record, Play, Loss, Return, Restart, ListChanged
    std::array<Cell, EventCount> cells;
};

using A = Action;
using N = Notice;

constexpr Row Table[] = {
    // A server answers and the device is there.
    { Answers, bit(Device::There), bit(Choice::Made),
        { { { A::Open, 0, 0, N::None }, { A::Open, 0, 0, N::None }, { A::Open, 0, 0, N::None },
            { A::Open, 0, 0, N::None }, { A::AwaitServer, Lost, 0, N::ServerLost },
            { A::Open, Back, 0, N::None }, { A::Open, Back, 0, N::None },
            { A::Open, Back, 0, N::None } } } },
    // ... with a choice that waited for it: captured now, and told (a newer choice replaces it).
    { Answers, bit(Device::There), bit(Choice::Waiting),
        { { { A::Open, 0, Made, N::None }, { A::Open, 0, 0, N::None },
            { A::Open, 0, Made, N::None }, { A::Open, 0, Made, N::None },
            { A::AwaitServer, Lost, 0, N::ServerLost }, { A::Open, Back, Made, N::None },
            { A::Open, Back, Made, N::None }, { A::Open, Back, Made, N::None } } } },
    // A server answers, and the keeper is opening the device on it (lost with the server before
    // it, or missing while none answered): Record counts and the take begins once the
    // microphone runs. Play stays refused until the output is told back: the player channel
    // is registered with an open output only. The rest is as for a device that is there.
    { Answers, bit(Device::Opening), AnyChoice,
        { { { A::Open, 0, 0, N::None }, { A::Open, 0, 0, N::None }, { A::WhenOpen, 0, 0, N::None },
            { A::Refuse, 0, 0, N::None }, { A::AwaitServer, Lost, 0, N::ServerLost },
            { A::Open, Back, 0, N::None }, { A::Open, Back, 0, N::None },
            { A::Open, Back, 0, N::None } } } },
    // A server that has just come back without the device: it went with the server that went,
    // and is opened when the server has made it. Missing only if it stays away (the row below).
    { bit(Server::Returning), NoDevice, AnyChoice,
        { { { A::AwaitDevice, Lost, 0, N::ServerLost }, { A::Open, 0, 0, N::ServerLost },
            { A::Refuse, 0, 0, N::ServerLost }, { A::Refuse, 0, 0, N::ServerLost },
            { A::AwaitDevice, Lost, 0, N::ServerLost }, { A::AwaitDevice, 0, 0, N::ServerLost },
            { A::AwaitDevice, Lost, 0, N::ServerLost },
            { A::AwaitDevice, 0, 0, N::ServerLost } } } },
    // A server answers without the device (or with only a monitor where the microphone was):
    // missing, nothing recorded in its place, opened when it comes. A choice does not need
    // the microphone; one that waits, waits for the devices too.
    { bit(Server::Answering), NoDevice, AnyChoice,
        { { { A::AwaitDevice, Missing, 0, N::DeviceMissing }, { A::Open, 0, 0, N::DeviceMissing },
            { A::Refuse, 0, 0, N::DeviceMissing }, { A::Refuse, 0, 0, N::DeviceMissing },
            { A::AwaitDevice, Missing, 0, N::DeviceMissing },
            { A::AwaitDevice, Missing, 0, N::DeviceMissing },
            { A::AwaitDevice, Missing, 0, N::DeviceMissing },
            { A::AwaitDevice, 0, 0, N::DeviceMissing } } } },
    // A server hangs, or went after it answered: alike. The streams wait for a server, and a
    // choice is kept for it. Only a hung server's stream that is there takes Record and Play,
    // as requests for the server, done once it answers: one that went with its server has
    // nothing to send them to.
    { bit(Server::Hung), bit(Device::There), AnyChoice,
        { { { A::AwaitServer, Lost, 0, N::ServerLost },
            { A::KeepChoice, 0, Waits, N::AccompanimentWaits },
            { A::ToServer, 0, 0, N::ServerLost }, { A::ToServer, 0, 0, N::ServerLost },
            { A::AwaitServer, Lost, 0, N::ServerLost }, { A::AwaitServer, 0, 0, N::ServerLost },
            { A::AwaitServer, 0, 0, N::ServerLost }, { A::Nothing, 0, 0, N::ServerLost } } } },
    { NoServer, AnyDevice, AnyChoice,
        { { { A::AwaitServer, Lost, 0, N::ServerLost },
            { A::KeepChoice, 0, Waits, N::AccompanimentWaits }, { A::Refuse, 0, 0, N::ServerLost },
            { A::Refuse, 0, 0, N::ServerLost }, { A::AwaitServer, Lost, 0, N::ServerLost },
            { A::AwaitServer, 0, 0, N::ServerLost }, { A::AwaitServer, 0, 0, N::ServerLost },
            { A::Nothing, 0, 0, N::ServerLost } } } },
    // No server in this run: the cards themselves. A stream that will not open or dies lacks
    // its device; PortAudio's list is read again when the cards change.
    { bit(Server::NeverSeen), bit(Device::There), AnyChoice,
        { { { A::OnCards, 0, 0, N::None }, { A::OnCards, 0, 0, N::None },
            { A::OnCards, 0, 0, N::None }, { A::OnCards, 0, 0, N::None },
            { A::AwaitDevice, Missing, 0, N::DeviceMissing }, { A::OnCards, Back, 0, N::None },
            { A::Nothing, 0, 0, N::None }, { A::OnCards, Back, 0, N::None } } } },
    // A stream being opened on the cards (PortAudio still starting): Record and Play fail until
    // it is told back; the window waits for that itself.
    { bit(Server::NeverSeen), bit(Device::Opening), AnyChoice,
        { { { A::OnCards, 0, 0, N::None }, { A::OnCards, 0, 0, N::None },
            { A::Refuse, 0, 0, N::None }, { A::Refuse, 0, 0, N::None },
            { A::AwaitDevice, Missing, 0, N::DeviceMissing }, { A::OnCards, Back, 0, N::None },
            { A::Nothing, 0, 0, N::None }, { A::OnCards, Back, 0, N::None } } } },
    { bit(Server::NeverSeen), NoDevice, AnyChoice,
        { { { A::AwaitDevice, Missing, 0, N::DeviceMissing },
            { A::OnCards, 0, 0, N::DeviceMissing }, { A::Refuse, 0, 0, N::DeviceMissing },
            { A::Refuse, 0, 0, N::DeviceMissing }, { A::AwaitDevice, Missing, 0, N::DeviceMissing },
            { A::AwaitDevice, Missing, 0, N::DeviceMissing },
            { A::Nothing, 0, 0, N::DeviceMissing },
            { A::AwaitDevice, 0, 0, N::DeviceMissing } } } },
};

} // namespace

Cell decide(Server server, Device device, Choice choice, Event event)
{
    for (const Row &row : Table) {
        if ((row.servers & bit(server)) && (row.devices & bit(device))
            && (row.choices & bit(choice)))
            return row.cells[std::size_t(event)];
    }
    return { Action::Nothing, 0, 0, Notice::None }; // every state has its row
}

} // namespace sonvia::policy
