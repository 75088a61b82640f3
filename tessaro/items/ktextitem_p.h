#pragma once

#include "core/kwidget_p.h"
#include "klinks_p.h"
#include "ktextitem.h"

#include <QtCore/QStringList>

class QGraphicsTextItem;

class TESSARO_AUTOTEST_EXPORT KTextItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KTextItem)

public:
    QSizeF measureIdealSize() const;

    QGraphicsTextItem *textItem = nullptr;
    bool idealSizeAsMinimum = false;
    int textFormat = Qt::PlainText;
    // The last text given to setText, shown again when the format changes.
    QString source;
    QStringList linkSchemes = defaultLinkSchemes();
};
