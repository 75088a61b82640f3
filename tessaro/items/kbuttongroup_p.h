#pragma once

#include "core/kwidget_p.h"
#include "kbuttongroup.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

class TESSARO_AUTOTEST_EXPORT KButtonGroupPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KButtonGroup)

public:
    // Guarded: members found below a container are no QObject children of the group, so
    // their destruction sends the group no child event.
    QList<QPointer<KRadioButton>> buttons;
};
