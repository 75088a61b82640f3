#pragma once

#include "kcommonlistwidget.h"
#include "klistitem.h"
#include "klistwidget_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>

// One application object for the whole test program, made on first use.
inline QApplication *viewsTestApplication()
{
    static int argc = 1;
    static char name[] = "tessaro_views_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

// Runs the zero-interval layout timers, including those a layout starts in turn.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A common list that shows its private part to the tests.
class ProbeList : public KCommonListWidget {
public:
    explicit ProbeList(QGraphicsItem *parent = nullptr)
        : KCommonListWidget(parent)
    {
    }
    KListWidgetPrivate *d() const { return static_cast<KListWidgetPrivate *>(kd_ptr); }
    QList<int> liveRows() const
    {
        QList<int> rows = d()->items.keys();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    KListItem *live(int row) const { return d()->items.value(row); }
};

// A view whose own mouse handlers record what reaches them.
template <class View>
class MouseRecordingView : public View {
public:
    QStringList seen;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        seen << QStringLiteral("press");
        View::mousePressEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        seen << QStringLiteral("release");
        View::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override
    {
        seen << QStringLiteral("double");
        View::mouseDoubleClickEvent(event);
    }
};

// Row widgets are child items of the list, live or pooled.
inline QList<KListItem *> rowWidgetsOf(const KListWidget *list)
{
    QList<KListItem *> rows;
    for (QGraphicsItem *child : list->childItems()) {
        if (auto *row = qobject_cast<KListItem *>(child->toGraphicsObject()))
            rows.append(row);
    }
    return rows;
}

inline QString rowTexts(int n)
{
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts.append(QString::number(i));
    return texts.join(QLatin1Char('|'));
}

// Presses and double clicks delivered through the scene, which picks the item under the point.
inline void sceneMouse(QGraphicsScene *scene, QEvent::Type type, QPointF scenePos,
    Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setScreenPos(scenePos.toPoint());
    event.setButton(button);
    event.setButtons(
        type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setButtonDownScenePos(button, scenePos);
    event.setButtonDownScreenPos(button, scenePos.toPoint());
    event.setAccepted(false);
    QCoreApplication::sendEvent(scene, &event);
}

inline void sceneClick(QGraphicsScene *scene, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    sceneMouse(scene, QEvent::GraphicsSceneMousePress, pos, button);
    sceneMouse(scene, QEvent::GraphicsSceneMouseRelease, pos, button);
}
