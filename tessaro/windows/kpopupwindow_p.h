#pragma once

#include "core/kwindow_p.h"
#include "kpopupwindow.h"

#include <QtCore/QMargins>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QBitmap>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtGui/QRegion>

#include <array>

class TESSARO_AUTOTEST_EXPORT KPopupWindowPrivate : public KWindowPrivate {
    Q_DECLARE_PUBLIC(KPopupWindow)

public:
    // What a window point is for: client area, caption, or one of the eight resizing bands.
    // The values are the hit-test codes window systems commonly use.
    enum HitCode {
        HitClient = 1,
        HitCaption = 2,
        HitLeft = 10,
        HitRight = 11,
        HitTop = 12,
        HitTopLeft = 13,
        HitTopRight = 14,
        HitBottom = 15,
        HitBottomLeft = 16,
        HitBottomRight = 17
    };

    // The hit code of point in rect, whose bands are bands (left, top, right, bottom) wide.
    // Corner squares are twice as deep as the bands and win over them; a maximised window is
    // client area everywhere but the caption.
    static int hitTestFrame(const QPoint &point, const QRect &rect, const QMargins &bands,
        int captionHeight, bool maximized);
    static Qt::CursorShape cursorForHit(int code);
    // The edges a resizing band moves; none for other codes.
    static Qt::Edges edgesForHit(int code);
    // The smallest size the user may resize to: room for the frame five times across and three
    // times down, or the stored minimum when larger.
    static QSize minimumTrackSize(const QMargins &frame, const QSize &storedMinimum);
    // The geometry of a maximised window on a work area: the frame margins and the resizing
    // bands lie just outside it, capped by the stored maximum.
    static QRect maximizedGeometry(
        const QRect &workArea, const QMargins &frame, int border, const QSize &storedMaximum);
    // start with edges moved by delta, kept between minimum and maximum (an invalid maximum
    // coordinate is no limit) with the opposite edges fixed.
    static QRect resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta,
        const QSize &minimum, const QSize &maximum);
    // The window's shape for r: r inset by the frame margins, its corners shaped like the
    // mask's corners. corners are the mask's four quarters; without a frame the shape is r.
    static QRegion windowRegionFor(const QRect &r, bool framed, const QSize &maskSize,
        const QMargins &frameMargins, const std::array<QRegion, 4> &corners);
    // The mask's set pixels cut into its top-left, top-right, bottom-left and bottom-right
    // quarters.
    static std::array<QRegion, 4> cornerRegionsOf(const QBitmap &mask);

    void init();
    void createWindowRegion(const QRect &r);
    void setWindowShape();
    void applyWindowFlags(Qt::WindowFlags flags);
    // The hit code of a window point for resizing (client when neither dragging nor resizing).
    int hitTest(const QPoint &point) const;
    // Whether a press at the window point drags the window (HitCaption) or not (HitClient).
    int hitTestClient(const QPoint &point) const;
    bool isMaximized() const;
    QRect workAreaMaximizedGeometry() const;
    QSize trackingMinimum() const;
    QSize trackingMaximum() const;

    // Pointer handling of the viewport; true when the event is used up.
    bool mousePress(QMouseEvent *event);
    bool mouseMove(QMouseEvent *event);
    void endDrag();
    void showBandCursor(int code);

    void drawBackgroundColor(QPainter *painter);
    void drawBackgroundImage(QPainter *painter);
    void drawFrameImage(QPainter *painter);

    QPixmap framePixmap;
    QString frameImage;
    QBitmap maskBitmap;
    QString maskImage;
    QMargins frameMargins;
    QMargins maskMargins;
    bool hasFrame = true;
    QPixmap backgroundPixmap;
    QString backgroundImage;
    QColor backgroundColor;
    QRegion windowRegion;
    std::array<QRegion, 4> cornerRegions;
    bool resizable = false;
    QSize minimumSize { -1, -1 };
    QSize maximumSize { -1, -1 };
    QPoint dragOffset { -1, -1 };
    bool dragging = false;
    int borderPixel = 3;
    bool dragWindow = true;
    bool minimumButton = false;
    bool maximumButton = false;
    bool closeOnEscape = true;
    bool closeOnF4 = true;

    // Where no window manager takes the move or the resize, the window follows the pointer
    // itself: the system road is tried on the first move of a drag, once.
    bool systemMoveTried = false;
    Qt::Edges resizeEdges;
    QRect resizeStartGeometry;
    QPoint resizeStartPos;
    bool bandCursorShown = false;
    // Maximising is a placement of our own, the same with and without a window manager: the
    // window system's maximised state would keep the transparent margins on the screen.
    bool zoomed = false;
    QRect restoreGeometry;
};
