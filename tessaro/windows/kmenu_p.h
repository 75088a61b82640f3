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
    // Whether sub opens (or, not shown yet, will open) left of parent: Qt turns a submenu to
    // the left where it would leave the screen on the right.
    static bool submenuOpensLeft(const QMenu *parent, const QMenu *sub);
    // The shown menu that opened menu as its submenu; null for none.
    static QMenu *openingMenu(const QMenu *menu);
    // A submenu turned to the left touches its menu as one opened to the right does.
    void placeLeftSubmenu();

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
