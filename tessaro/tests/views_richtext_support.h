#pragma once

#include "base_app.h"
#include "ktextcursor.h"
#include "moviepool.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextEdit>

inline QString richTextFixture(const char *name)
{
    return QStringLiteral(RICHTEXT_FIXTURES "/") + QLatin1String(name);
}

// One animation tick, delivered without waiting for the pool's timer.
inline void tickPool(MoviePool *pool, int ticks = 1)
{
    for (int i = 0; i < ticks; ++i) {
        QTimerEvent event(0);
        QCoreApplication::sendEvent(pool, &event);
    }
}

inline QImage resourceImage(QTextDocument *doc, const QString &name)
{
    return doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
}

// The viewport point at the middle of the character at position.
inline QPoint characterCenter(QTextEdit *edit, int position)
{
    QTextCursor c(edit->document());
    c.setPosition(position);
    QTextCursor next(edit->document());
    next.setPosition(position + 1);
    const QRect r = edit->cursorRect(c);
    return QPoint((r.left() + edit->cursorRect(next).left()) / 2, r.center().y());
}
