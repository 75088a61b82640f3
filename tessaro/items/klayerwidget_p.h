#pragma once

#include "core/kwidget_p.h"
#include "klayerwidget.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

class TESSARO_AUTOTEST_EXPORT KLayerWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KLayerWidget)

public:
    // Owned by the placeholder's parent through Qt parentage.
    QList<KWidget *> layers;
    // The shared parent whose child removals are watched.
    QPointer<QObject> watched;
};
