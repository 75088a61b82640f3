#pragma once

#include "base_app.h"
#include "ktextcursor.h"
#include "moviepool.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>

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
