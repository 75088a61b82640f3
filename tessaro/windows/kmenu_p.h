#pragma once

#include "kmenu.h"

#include <QtCore/QPointer>
#include <QtGui/QRegion>

class KWidget;

class TESSARO_AUTOTEST_EXPORT KMenuPrivate {
    Q_DECLARE_PUBLIC(KMenu)

public:
    virtual ~KMenuPrivate();

    static KMenuPrivate *get(KMenu *menu) { return menu->d_func(); }
    static const KMenuPrivate *get(const KMenu *menu) { return menu->d_func(); }

    void clearPlacement();

    KMenu *q_ptr = nullptr;
    // Shape of the background as last painted.
    QRegion shapeRegion;
    // Item columns shared by all items: they only grow over the menu's life, so items measured
    // later never make earlier rows shift.
    int iconColumnWidth = 0;
    int textColumnWidth = 0;
    int arrowColumnWidth = 0;
    bool hasShortcut = false;
    QColor backgroundColor;
    QColor textColor;
    QColor textDisableColor;
    QPointer<KWidget> anchor;
    KMenu::Direction direction = KMenu::UnderCursor;
    QPoint offset;
    bool textAlignCenter = false;
};
