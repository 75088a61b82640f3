/*
 * Turns termination signals into an event loop exit: the handler writes to one end of a socket
 * pair, and a notifier on the other quits from the loop.
 */
#include "quitsignals.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

extern "C" void onTerminationSignal(int)
{
    // write() may change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending quit.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool quitOnTerminationSignals()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || signalPipe[0] >= 0)
        return false;
    // Non-blocking, so a full buffer cannot hang the handler and the draining loop ends once it is
    // empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return false;

    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char drained[16];
        while (::read(signalPipe[1], drained, sizeof(drained)) > 0) { }
        QCoreApplication::quit();
    });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    // sigaction() stands before ok, so one failure does not skip the remaining signals.
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}
