#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <functional>

// One application object for a windows test program, made on first use. The offscreen
// platform says for every shaped window that it keeps no native mask: that is kept quiet.
inline QApplication *windowsTestApplication()
{
    static int argc = 1;
    static char name[] = "tessaro_windows_test";
    static char *argv[] = { name, nullptr };
    static QtMessageHandler previous = nullptr;
    static QApplication *app = [] {
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (text.contains(QLatin1String("does not support")))
                    return;
                if (previous)
                    previous(type, context, text);
            });
        return new QApplication(argc, argv);
    }();
    return app;
}

// Runs action on the first shown top-level window of type T once the event loop (a modal
// loop, typically) picks it up. Gives up after timeoutMs; a test that waits on a modal loop
// also arms closeModalsAfter so that a broken answer cannot hang it.
template <class T> void whenShown(std::function<void(T *)> action, int timeoutMs = 3000)
{
    auto *poll = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, action, timeoutMs] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            T *window = qobject_cast<T *>(widget);
            if (window && window->isVisible()) {
                poll->stop();
                poll->deleteLater();
                delete clock;
                action(window);
                return;
            }
        }
        if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            delete clock;
        }
    });
    poll->start(5);
}

// While alive, ends every modal loop still running after ms with done(-99), so a failing test
// fails instead of hanging.
template <class Dialog> class ModalGuard {
public:
    explicit ModalGuard(int ms = 4000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
                    dialog->done(-99);
            }
        });
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};
