#pragma once
// Keeps a translucent window shaped to its visible region where transparent pixels would show
// black (an X11 screen without a compositing manager), and unshaped where they blend, following
// the compositing manager as it comes and goes.

#include "tessaro_global.h"

#include <QtCore/QObject>
#include <QtGui/QRegion>

#include <functional>

class QWidget;

class TESSARO_AUTOTEST_EXPORT TranslucentShaper : public QObject {
public:
    // visibleRegion answers the window's visible region in its own coordinates for its
    // current size. The shaper is a child of window.
    TranslucentShaper(QWidget *window, std::function<QRegion()> visibleRegion);

    // Shapes or unshapes the window for the present state.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<QRegion()> m_visibleRegion;
};
