#pragma once

#include "kwidget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneContextMenuEvent>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <initializer_list>

// One application object for the whole test program, made on first use.
inline QApplication *itemsTestApplication()
{
    static int argc = 1;
    static char name[] = "tessaro_items_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

// Pointer input delivered the way a view delivers it: through the scene, which picks the
// item under the point, keeps the mouse grabber and turns plain moves into hover events.
class ScenePointer {
public:
    explicit ScenePointer(QGraphicsScene *scene)
        : m_scene(scene)
    {
    }

    void move(QPointF scenePos, Qt::MouseButtons buttons = Qt::NoButton)
    {
        send(QEvent::GraphicsSceneMouseMove, scenePos, Qt::NoButton, buttons);
    }
    void press(QPointF scenePos)
    {
        send(QEvent::GraphicsSceneMousePress, scenePos, Qt::LeftButton, Qt::LeftButton);
    }
    void release(QPointF scenePos)
    {
        send(QEvent::GraphicsSceneMouseRelease, scenePos, Qt::LeftButton, Qt::NoButton);
    }
    void click(QPointF scenePos)
    {
        press(scenePos);
        release(scenePos);
    }

private:
    void send(QEvent::Type type, QPointF scenePos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(scenePos);
        event.setScreenPos(scenePos.toPoint());
        event.setLastScenePos(m_last);
        event.setLastScreenPos(m_last.toPoint());
        event.setButton(button);
        event.setButtons(buttons);
        if (button != Qt::NoButton) {
            event.setButtonDownScenePos(button, scenePos);
            event.setButtonDownScreenPos(button, scenePos.toPoint());
        }
        event.setAccepted(false);
        QCoreApplication::sendEvent(m_scene, &event);
        m_last = scenePos;
    }

    QGraphicsScene *m_scene;
    QPointF m_last;
};

// Stands in for the desktop's handler of the given URL schemes while it lives, and records the
// URLs the items ask the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(std::initializer_list<const char *> schemes)
    {
        for (const char *scheme : schemes) {
            m_schemes.append(QString::fromLatin1(scheme));
            QDesktopServices::setUrlHandler(m_schemes.last(), this, "open");
        }
    }
    ~UrlCatcher() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }

private:
    QStringList m_schemes;
};

// A widget that counts the context menu requests reaching it, e.g. from a child that passes them
// on.
class ContextMenuCounter : public KWidget {
public:
    int requests = 0;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override
    {
        ++requests;
        event->accept();
    }
};
