#pragma once

#include "ktextcursor.h"
#include "moviepool.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>

// One application object for the whole test program, made on first use.
inline QApplication *richTextTestApplication()
{
    static int argc = 1;
    static char name[] = "tessaro_richtext_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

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
