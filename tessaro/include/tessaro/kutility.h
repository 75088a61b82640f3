#pragma once

#include "tessaro_global.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>

class QGraphicsItem;
class QGraphicsView;
class QGraphicsWidget;
class QPainter;
class QPixmap;
class QWidget;

// Static helpers of the framework. Each group of functions is implemented in a source file
// of its own under core/ (kutility_<group>.cpp).
class TESSARO_EXPORT KUtility {
public:
    KUtility() = delete;

    // --- Screens, cascade positions and coordinate mapping (kutility_screens.cpp)
    //     The mapping functions give an empty point or rectangle for an item or widget that is
    //     null or shown in no view. Views are taken to show their scene unscrolled and unscaled
    //     with the scene origin at the view's top-left corner, as every window does.

    static QPoint screenCursorPos();
    // Whether the widget's frame meets any screen; false for null.
    static bool widgetInScreen(QWidget *widget);
    // The primary screen's work area (right and bottom inclusive).
    static QRect desktopWorkArea();
    // The virtual desktop, read anew at most once a second.
    static QSize virtualScreenSize();
    static QRect virtualScreenRect();
    // Positions for new windows, 30 pixels apart diagonally, bouncing inside the upper two
    // thirds of the primary work area.
    static QPoint nextCascadesWindowPosition();
    // The first view of the widget's scene.
    static QGraphicsView *graphicsViewFromWidget(QGraphicsWidget *widget);
    static QPoint mapItemToScreen(QGraphicsView *view, QGraphicsItem *item);
    static QPoint mapItemToScreen(QGraphicsItem *item);
    static QRect mapWidgetToScreen(QGraphicsWidget *widget);
    static QRect mapWidgetToScene(QGraphicsWidget *widget);
    static QPointF mapScreenToWidget(const QPoint &point, QGraphicsWidget *widget);

    // --- Frame painters (kutility_painters.cpp)
    //     Each draws one pixmap into the target in one fixed way. A null pixmap draws nothing.
    //     The painter's state is left as it was found.

    // Once at its own size, at a corner or centred; not clipped to the target.
    static void drawOneTopLeft(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneTopRight(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneBotLeft(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneBotRight(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneHCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneVCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawOneHVCenter(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    // Whole copies from the top-left corner (target / size + 1 of them, the last one not cut),
    // drawn as one tiled draw.
    static void drawTileH(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawTileV(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawTileHV(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    // The whole pixmap scaled across the target's width, height or both.
    static void drawStretchH(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchV(QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchHV(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    // Unscaled in the middle, the outermost pixel row (column) stretched to either side.
    static void drawStretchVTwo(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchHTwo(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    // Halves at both ends, the row (column) at the cut stretched between them.
    static void drawStretchVMiddle(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    static void drawStretchHMiddle(
        QPainter *painter, QRectF &target, const QPixmap &pixmap, bool smooth);
    // Quarters in the corners, the row, column and pixel at the cut stretched between them;
    // the frame form leaves the interior unpainted. The target is rounded to whole pixels.
    static void drawGridFour(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    static void drawGridFrameFour(QPainter *painter, QRectF &target, const QPixmap &pixmap);
    // The pixmap's thirds scaled onto the target's thirds.
    static void drawGridNine(QPainter *painter, QRectF &target, const QPixmap &pixmap);

    // --- System folders, shortcuts, autostart and environment (kutility_desktop.cpp)

    // --- File-type association (kutility_association.cpp)

    // --- Text-fragment bytes, image files, checksum, code-page conversion and object lookup
    //     (kutility_data.cpp)
};
