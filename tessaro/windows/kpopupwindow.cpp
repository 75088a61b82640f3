/*
 * Implements a frameless window that draws its own background and border, cuts its outline from a
 * mask bitmap, and handles moving, edge resizing and maximising itself. The setters for the mask,
 * frame image, mask margins and frame switch only store values; resetFrame() must follow to load
 * the images and derive margins, corner regions and window region from them. Each resize rebuilds
 * that region and applies it again. Mouse input enters through viewportEvent(): a press starts a
 * resize or arms a move, later moves carry it on, by the window manager where it agrees and by
 * hand otherwise, and endDrag() clears the state they share.
 */
#include "kpopupwindow.h"
#include "kpopupwindow_p.h"

#include "core/platform/compositor.h"
#include "kspacer.h"
#include "ktheme.h"
#include "kutility.h"
#include "kwidget.h"
#include "monitorhelp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QGraphicsItem>

namespace {

const QString kFramedStyleSheet = QStringLiteral("QGraphicsView { border-style: none}");
const QString kTranslucentStyleSheet
    = QStringLiteral("QGraphicsView { border-style: none; background: transparent}");

// A stored size coordinate limits only when it is positive.
int raisedTo(int value, int limit)
{
    return limit > 0 && limit > value ? limit : value;
}

int loweredTo(int value, int limit)
{
    return limit > 0 && limit < value ? limit : value;
}

// One edge pair of a manual resize: the moved edge follows delta, the size stays within the
// limits (a maximum of 0 or less is none), and the opposite edge stays put.
void resizeSpan(
    int &start, int &length, int delta, bool movesStart, bool movesEnd, int minimum, int maximum)
{
    if (!movesStart && !movesEnd)
        return;
    // One past the last pixel, the point that stays put when the start moves. With start 100,
    // length 200 and the left edge dragged by 30, the length becomes 170 and the start 130; a
    // minimum of 180 gives 180 and 120, and the end is 300 both times.
    const int end = start + length;
    int wanted = movesStart ? length - delta : length + delta;
    // The minimum is applied before the maximum, so the maximum wins where the two contradict each
    // other.
    wanted = qMax(wanted, qMax(minimum, 0));
    if (maximum > 0)
        wanted = qMin(wanted, maximum);
    length = wanted;
    if (movesStart)
        start = end - wanted;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pure geometry

int KPopupWindowPrivate::hitTestFrame(const QPoint &point, const QRect &rect, const QMargins &bands,
    int captionHeight, bool maximized)
{
    const int l = bands.left(), t = bands.top(), r = bands.right(), b = bands.bottom();
    const int innerWidth = rect.width() - l - r;
    // With a caption height of 0 this rectangle is empty and contains no point, so no caption is
    // reported.
    if (QRect(rect.left() + l, rect.top() + t, innerWidth, captionHeight).contains(point))
        return HitCaption;
    // A maximised window has no bands to resize by.
    if (maximized)
        return HitClient;

    // QRect::right() and bottom() name the last pixel inside, so one is added to get the outer
    // edge.
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    struct Area {
        QRect rect;
        int code;
    };
    // The order matters because the areas overlap. Corners are twice as long as the bands are
    // thick and come first: with bands of 4 at the origin, the point (6, 3) lies in the top band
    // too but counts as the top left corner. This makes corners easier to catch.
    const Area areas[] = {
        { QRect(rect.left(), rect.top(), 2 * l, 2 * t), HitTopLeft },
        { QRect(right - 2 * r, rect.top(), 2 * r, 2 * t), HitTopRight },
        { QRect(rect.left(), bottom - 2 * b, 2 * l, 2 * b), HitBottomLeft },
        { QRect(right - 2 * r, bottom - 2 * b, 2 * r, 2 * b), HitBottomRight },
        { QRect(rect.left() + l, rect.top(), innerWidth, t), HitTop },
        { QRect(rect.left(), rect.top() + t, l, rect.height() - t), HitLeft },
        { QRect(right - r, rect.top() + t, r, rect.height() - t), HitRight },
        { QRect(rect.left() + l, bottom - b, innerWidth, b), HitBottom },
    };
    for (const Area &area : areas) {
        if (area.rect.contains(point))
            return area.code;
    }
    return HitClient;
}

Qt::CursorShape KPopupWindowPrivate::cursorForHit(int code)
{
    switch (code) {
    case HitTop:
    case HitBottom:
        return Qt::SizeVerCursor;
    case HitLeft:
    case HitRight:
        return Qt::SizeHorCursor;
    case HitTopLeft:
    case HitBottomRight:
        return Qt::SizeFDiagCursor;
    case HitTopRight:
    case HitBottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Caption and client area give no edges. Callers use the empty result as the test for a point that
// is not on a resize band.
Qt::Edges KPopupWindowPrivate::edgesForHit(int code)
{
    switch (code) {
    case HitLeft:
        return Qt::LeftEdge;
    case HitRight:
        return Qt::RightEdge;
    case HitTop:
        return Qt::TopEdge;
    case HitTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case HitBottom:
        return Qt::BottomEdge;
    case HitBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// The frame sets a floor so that its corners never meet, and a stored minimum can raise it but not
// lower it. Margins of 8 all round give 80 by 48; a stored minimum of 200 by 30 makes that 200 by
// 48.
QSize KPopupWindowPrivate::minimumTrackSize(const QMargins &frame, const QSize &storedMinimum)
{
    return QSize(raisedTo((frame.left() + frame.right()) * 5, storedMinimum.width()),
        raisedTo((frame.top() + frame.bottom()) * 3, storedMinimum.height()));
}

QRect KPopupWindowPrivate::maximizedGeometry(
    const QRect &workArea, const QMargins &frame, int border, const QSize &storedMaximum)
{
    // Frame and resize border are pushed outside the work area so that the visible body fills it.
    // For a work area of 1920 by 1040 at the origin, margins of 8 and a border of 4, the window
    // starts at (-12, -12) and measures 1944 by 1064. A stored maximum cuts the size but does not
    // move the corner.
    const QPoint topLeft(
        workArea.left() - border - frame.left(), workArea.top() - border - frame.top());
    const QSize size(loweredTo(workArea.width() + frame.left() + frame.right() + 2 * border,
                         storedMaximum.width()),
        loweredTo(
            workArea.height() + frame.top() + frame.bottom() + 2 * border, storedMaximum.height()));
    return QRect(topLeft, size);
}

QRect KPopupWindowPrivate::resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta,
    const QSize &minimum, const QSize &maximum)
{
    int x = start.x(), width = start.width();
    int y = start.y(), height = start.height();
    // The two axes are independent, so dragging a corner is simply both calls moving an edge.
    resizeSpan(x, width, delta.x(), edges & Qt::LeftEdge, edges & Qt::RightEdge, minimum.width(),
        maximum.width());
    resizeSpan(y, height, delta.y(), edges & Qt::TopEdge, edges & Qt::BottomEdge, minimum.height(),
        maximum.height());
    return QRect(x, y, width, height);
}

// Splits the opaque pixels of the mask into quarters, in the order top left, top right, bottom
// left, bottom right. The regions keep their bitmap coordinates, and windowRegionFor() counts on
// that when it shifts them. A null mask gives four empty regions.
std::array<QRegion, 4> KPopupWindowPrivate::cornerRegionsOf(const QBitmap &mask)
{
    if (mask.isNull())
        return {};
    const QRegion set(mask);
    const int w = mask.width(), h = mask.height();
    // For an odd size the spare pixel goes to the right and lower quarters: a width of 17 splits
    // into 8 and 9.
    const int hw = w / 2, hh = h / 2;
    return { set.intersected(QRect(0, 0, hw, hh)), set.intersected(QRect(hw, 0, w - hw, hh)),
        set.intersected(QRect(0, hh, hw, h - hh)), set.intersected(QRect(hw, hh, w - hw, h - hh)) };
}

QRegion KPopupWindowPrivate::windowRegionFor(const QRect &r, bool framed, const QSize &maskSize,
    const QMargins &frameMargins, const std::array<QRegion, 4> &corners)
{
    if (!framed)
        return QRegion(r);
    const int mw = qMax(maskSize.width(), 0), mh = qMax(maskSize.height(), 0);
    // The window without half a mask on each side. A window of 200 by 100 with a mask of 16 by 16
    // leaves 184 by 84, starting at (8, 8). The spare pixel of an odd mask is taken off at the
    // right and bottom, as cornerRegionsOf() splits it.
    const QRect inner = r.adjusted(mw / 2, mh / 2, -(mw - mw / 2), -(mh - mh / 2));
    QRegion region(inner);

    // The strips between the corners reach only as far as the frame margins allow, so that a
    // shadow drawn in the margins does not become part of the window shape. With margins of 8 and
    // a mask half of 12, each strip adds 4 pixels.
    const QRect clip = r.marginsRemoved(frameMargins);
    // The right and bottom strips begin on the last column and row of inner. That overlap of one
    // pixel does not matter in a union.
    const QRect strips[] = {
        QRect(r.left(), inner.top(), inner.left() - r.left(), inner.height()),
        QRect(inner.left(), r.top(), inner.width(), inner.top() - r.top()),
        QRect(inner.right(), inner.top(), r.right() + 1 - inner.right(), inner.height()),
        QRect(inner.left(), inner.bottom(), inner.width(), r.bottom() + 1 - inner.bottom()),
    };
    for (const QRect &strip : strips)
        region += strip.intersected(clip);

    // The right and lower quarters already start at half the mask, so they need shifting only by
    // the inner size. In the example above, mask column 8 moves by 184 to column 192, and the last
    // mask column lands on the last window column, 199.
    const int dx = inner.width(), dy = inner.height();
    region += corners[0].translated(r.topLeft());
    region += corners[1].translated(r.topLeft() + QPoint(dx, 0));
    region += corners[2].translated(r.topLeft() + QPoint(0, dy));
    region += corners[3].translated(r.topLeft() + QPoint(dx, dy));
    return region;
}

// ---------------------------------------------------------------------------------------------
// Private part

void KPopupWindowPrivate::init()
{
    Q_Q(KPopupWindow);
    maskImage = QStringLiteral(":/image/theme/maskimage.png");
    frameImage = QStringLiteral(":/image/theme/frameimage.png");
    backgroundColor = KTheme::themeColor();
    q->viewport()->update();
    maskMargins = QMargins(8, 8, 8, 8);
    // The system menu hint marks the default style's system menu, so that windowStyle() of a
    // fresh window reads what its flags say.
    q->setWindowFlags(
        Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowSystemMenuHint);
    // An accepted close deletes the window, so nobody may rely on the object after closing it
    // unless this attribute is cleared.
    q->setAttribute(Qt::WA_DeleteOnClose, true);
    // Band cursors follow the pointer without a button held.
    q->viewport()->setMouseTracking(true);
    // Whether the mask is needed depends on the compositor, so the shape is redone when that
    // changes. With the window as context object the connection ends with it, and the lambda never
    // sees a dead pointer.
    if (Compositor *compositor = Compositor::instance())
        QObject::connect(
            compositor, &Compositor::translucencyChanged, q, [this] { setWindowShape(); });
}

void KPopupWindowPrivate::createWindowRegion(const QRect &r)
{
    // Only computes and stores the region, from what resetFrame() loaded. setWindowShape() has to
    // follow to apply it.
    windowRegion = windowRegionFor(r, hasFrame, maskBitmap.size(), frameMargins, cornerRegions);
}

void KPopupWindowPrivate::setWindowShape()
{
    Q_Q(KPopupWindow);
    const bool translucent = q->testAttribute(Qt::WA_TranslucentBackground);
    const QString &sheet = translucent ? kTranslucentStyleSheet : kFramedStyleSheet;
    // This runs on every resize, and setting a style sheet makes Qt restyle the widget, so an
    // unchanged sheet is not set again.
    if (q->styleSheet() != sheet)
        q->setStyleSheet(sheet);
    // Transparent pixels show black where no compositing manager blends them: the shape
    // then cuts them away as it does for an opaque window.
    if (translucent && Compositor::translucencyAvailable())
        q->clearMask();
    else
        q->setMask(windowRegion);
}

void KPopupWindowPrivate::applyWindowFlags(Qt::WindowFlags flags)
{
    Q_Q(KPopupWindow);
    // Leaving early for equal flags spares a shown window from being hidden and shown again for
    // nothing.
    if (q->windowFlags() == flags)
        return;
    // New flags re-create the native window hidden; a shown window stays shown.
    const bool shown = q->isVisible();
    q->setWindowFlags(flags);
    if (shown)
        q->show();
}

bool KPopupWindowPrivate::isMaximized() const
{
    Q_Q(const KPopupWindow);
    // There are two ways to be maximised: zoomed is set by our own showMaximized(), which only
    // changes the geometry, while the widget's state comes from the window system.
    return zoomed || q->isMaximized();
}

QRect KPopupWindowPrivate::workAreaMaximizedGeometry() const
{
    Q_Q(const KPopupWindow);
    MonitorInfo info;
    // Without monitor information the result is an invalid rectangle; callers test isValid() and
    // fall back.
    if (!MonitorHelp::GetMonitorInfoW(
            const_cast<KPopupWindow *>(q), &info, MonitorHelp::DefaultToNearest))
        return QRect();
    return maximizedGeometry(info.rcWork, frameMargins, borderPixel, maximumSize);
}

QSize KPopupWindowPrivate::trackingMinimum() const
{
    return minimumTrackSize(frameMargins, minimumSize);
}

// A manual resize may reach the maximised size at most. The fallback is the stored maximum, whose
// coordinates may be unset, so callers must expect values of 0 or less.
QSize KPopupWindowPrivate::trackingMaximum() const
{
    const QRect maximized = workAreaMaximizedGeometry();
    return maximized.isValid() ? maximized.size() : maximumSize;
}

int KPopupWindowPrivate::hitTest(const QPoint &point) const
{
    Q_Q(const KPopupWindow);
    // Both switches are needed for resizing; turning off dragWindow stops moving and resizing
    // alike.
    if (!dragWindow || !resizable)
        return HitClient;
    const int b = borderPixel;
    // The bands lie inside the frame margins, on the edge of the visible body and not in its
    // shadow. The caption height is 0 because hitTestClient() decides by the widgets where the
    // window can be moved.
    return hitTestFrame(
        point, q->rect().marginsRemoved(frameMargins), QMargins(b, b, b, b), 0, isMaximized());
}

int KPopupWindowPrivate::hitTestClient(const QPoint &point) const
{
    Q_Q(const KPopupWindow);
    if (!dragWindow)
        return HitClient;
    QWidget *child = q->childAt(point);
    QWidget *viewport = q->viewport();
    // An ordinary widget placed over the view keeps its presses to itself.
    if (child && child != viewport)
        return HitClient;

    const QPoint inViewport = viewport->mapFrom(q, point);
    QGraphicsItem *item = q->itemAt(inViewport);
    KWidget *widget = nullptr;
    // The item under the pointer may be a plain graphics item, so this climbs to the nearest
    // KWidget around it. Where there is no item at all, widget stays null and the point counts as
    // client area.
    for (; item && !widget; item = item->parentItem()) {
        if (item->isWidget())
            widget = qobject_cast<KWidget *>(static_cast<QGraphicsWidget *>(item));
    }
    const QPointF scenePoint = q->mapToScene(inViewport);
    // Each widget may claim the point, offer it for moving the window, or pass the question to its
    // parent. When the outermost widget still passes it on, nobody wanted the point and it moves
    // the window.
    while (widget) {
        switch (widget->hitTest(scenePoint)) {
        case KWidget::WindowMove:
            return HitCaption;
        case KWidget::AskParent:
            widget = qobject_cast<KWidget *>(widget->parentWidget());
            if (!widget)
                return HitCaption;
            break;
        default:
            return HitClient;
        }
    }
    return HitClient;
}

bool KPopupWindowPrivate::mousePress(QMouseEvent *event)
{
    Q_Q(KPopupWindow);
    if (event->button() != Qt::LeftButton)
        return false;
    // The event carries viewport coordinates, whereas both hit tests expect those of the window.
    const QPoint point = q->viewport()->mapTo(q, event->position().toPoint());
    const QPoint global = event->globalPosition().toPoint();
    const Qt::Edges edges = edgesForHit(hitTest(point));
    if (edges) {
        endDrag();
        QWindow *handle = q->windowHandle();
        if (handle) {
            // When the window manager does the resizing, resizedGeometry() is not involved, so the
            // limits must be given to the native window beforehand.
            handle->setMinimumSize(trackingMinimum());
            const QSize maximum = trackingMaximum();
            if (maximum.width() > 0 && maximum.height() > 0)
                handle->setMaximumSize(maximum);
            // Returns false where the platform cannot do this; the resize is then done by hand in
            // mouseMove().
            if (handle->startSystemResize(edges))
                return true;
        }
        resizeEdges = edges;
        // Geometry and pointer position at the press are kept, and each move is computed from
        // them. Adding up single steps would let the edge drift from the pointer once a limit was
        // hit.
        resizeStartGeometry = q->geometry();
        resizeStartPos = global;
        return true;
    }
    // Only arms the move; nothing happens until the pointer moves. A maximised window cannot be
    // dragged.
    if (hitTestClient(point) == HitCaption && !isMaximized()) {
        // The distance from the window's corner to the pointer. A press at (500, 300) on a window
        // at (450, 280) stores (50, 20), and mouseMove() subtracts it again so that the grabbed
        // point stays under the pointer.
        dragOffset = global - q->frameGeometry().topLeft();
        dragging = true;
        systemMoveTried = false;
    }
    // The press reaches the widgets either way.
    return false;
}

bool KPopupWindowPrivate::mouseMove(QMouseEvent *event)
{
    Q_Q(KPopupWindow);
    if (!dragging && !resizeEdges)
        return false;
    // A release that never arrived (taken by another window, a grab) ends the drag here.
    if (!(event->buttons() & Qt::LeftButton)) {
        endDrag();
        return false;
    }
    const QPoint global = event->globalPosition().toPoint();
    if (resizeEdges) {
        // Recomputed from the start values on every move, so returning the pointer to where it was
        // pressed restores the original size.
        q->setGeometry(resizedGeometry(resizeStartGeometry, resizeEdges, global - resizeStartPos,
            trackingMinimum(), trackingMaximum()));
        return true;
    }
    // The window manager is asked once per drag, on the first move and not at the press, so that a
    // plain click still reaches the widgets complete with its release. If it declines, this move
    // and the later ones are done by hand.
    if (!systemMoveTried) {
        systemMoveTried = true;
        QWindow *handle = q->windowHandle();
        if (handle && handle->startSystemMove()) {
            // The window manager moves the window from here on.
            endDrag();
            return true;
        }
    }
    q->move(global - dragOffset);
    return true;
}

// Harmless when no drag is under way, so every event that might end one can call it without
// checking.
void KPopupWindowPrivate::endDrag()
{
    dragging = false;
    dragOffset = QPoint(-1, -1);
    resizeEdges = {};
    systemMoveTried = false;
}

void KPopupWindowPrivate::showBandCursor(int code)
{
    Q_Q(KPopupWindow);
    if (!edgesForHit(code))
        return;
    q->viewport()->setCursor(cursorForHit(code));
    // Tells viewportEvent() that the cursor is ours and has to be taken back later.
    bandCursorShown = true;
}

void KPopupWindowPrivate::drawBackgroundColor(QPainter *painter)
{
    Q_Q(KPopupWindow);
    painter->save();
    // Intersecting keeps the clip that the painter already has and narrows it to the window shape.
    painter->setClipRegion(windowRegion, Qt::IntersectClip);
    // The margins are left out because they belong to the frame image and its shadow.
    painter->fillRect(q->rect().marginsRemoved(frameMargins), backgroundColor);
    painter->restore();
}

void KPopupWindowPrivate::drawBackgroundImage(QPainter *painter)
{
    painter->save();
    painter->setClipRegion(windowRegion, Qt::IntersectClip);
    // Drawn at its own size from the top left corner, neither scaled nor repeated.
    painter->drawPixmap(0, 0, backgroundPixmap);
    painter->restore();
}

void KPopupWindowPrivate::drawFrameImage(QPainter *painter)
{
    Q_Q(KPopupWindow);
    if (framePixmap.isNull())
        return;
    const QRectF w(q->rect());
    const qreal pw = framePixmap.width(), ph = framePixmap.height();
    // The image is cut into four corners and four edges one pixel thick, which are stretched. With
    // an image 16 wide and a window 200 wide, the top edge stretches one column over 184 pixels.
    // The centre is left out, because the frame is painted over the items and would cover them.
    const qreal hw = pw * 0.5, hh = ph * 0.5;
    const qreal right = w.left() + w.width(), bottom = w.top() + w.height();
    // The corners keep their size, the edges stretch; a window smaller than the image gets no
    // edge pieces rather than pieces of negative size.
    const struct {
        QRectF source;
        QRectF target;
    } pieces[] = {
        { QRectF(0, 0, hw, hh), QRectF(w.left(), w.top(), hw, hh) },
        { QRectF(hw, 0, 1, hh), QRectF(w.left() + hw, w.top(), w.width() - pw, hh) },
        { QRectF(hw, 0, pw - hw, hh), QRectF(right - hw, w.top(), pw - hw, hh) },
        { QRectF(0, hh, hw, 1), QRectF(w.left(), w.top() + hh, hw, w.height() - ph) },
        { QRectF(hw, hh, pw - hw, 1),
            QRectF(right - (pw - hw), w.top() + hh, pw - hw, w.height() - ph) },
        { QRectF(0, hh, hw, ph - hh), QRectF(w.left(), bottom - (ph - hh), hw, ph - hh) },
        { QRectF(hw, hh, 1, ph - hh),
            QRectF(w.left() + hw, bottom - (ph - hh), w.width() - pw, ph - hh) },
        { QRectF(hw, hh, pw - hw, ph - hh),
            QRectF(right - (pw - hw), bottom - (ph - hh), pw - hw, ph - hh) },
    };
    for (const auto &piece : pieces) {
        if (piece.target.width() > 0 && piece.target.height() > 0)
            painter->drawPixmap(piece.target, framePixmap, piece.source);
    }
}

// ---------------------------------------------------------------------------------------------
// Window

KPopupWindow::KPopupWindow(QWidget *parent)
    : KWindow(*new KPopupWindowPrivate, parent)
{
    Q_D(KPopupWindow);
    d->init();
}

// For derived classes that bring their own extended private object, as KMessageBoxPrivate is. Both
// constructors call init(), so the defaults are the same.
KPopupWindow::KPopupWindow(KPopupWindowPrivate &dd, QWidget *parent)
    : KWindow(dd, parent)
{
    Q_D(KPopupWindow);
    d->init();
}

KPopupWindow::~KPopupWindow() = default;

// Must be called after changing the mask, the frame image, the mask margins or the frame switch,
// as those setters have no effect on margins and shape by themselves. The order inside is fixed:
// images and margins first, then the region computed from them, then the shape that applies the
// region.
void KPopupWindow::resetFrame()
{
    Q_D(KPopupWindow);
    if (d->hasFrame) {
        d->maskBitmap = KTheme::getPixmap(d->maskImage, false, true).mask();
        d->cornerRegions = KPopupWindowPrivate::cornerRegionsOf(d->maskBitmap);
        d->framePixmap = KTheme::getPixmap(d->frameImage, false, true);
        // maskMargins is what was asked for, frameMargins what is in force; without a frame the
        // latter is zero while the former is kept for later.
        d->frameMargins = d->maskMargins;
    } else {
        // The old mask bitmap may stay, since windowRegionFor() returns the plain rectangle for a
        // window without a frame.
        d->cornerRegions = {};
        d->framePixmap = QPixmap();
        d->frameMargins = QMargins(0, 0, 0, 0);
    }
    setSceneMargins(d->frameMargins);
    d->createWindowRegion(rect());
    d->setWindowShape();
    viewport()->update();
}

void KPopupWindow::updateRequest()
{
    // Posted with low priority, so that events already waiting are handled before the repaint. The
    // event queue takes ownership of the event.
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void KPopupWindow::moveCenter(const QPoint &pt)
{
    Q_D(KPopupWindow);
    QSize size = this->size();
    // Equal limits mean a fixed size. It is used directly because the window may not have been
    // resized to it yet; (-1, -1) stands for limits that are not set.
    if (d->minimumSize == d->maximumSize && d->minimumSize != QSize(-1, -1))
        size = d->minimumSize;
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(pt);
    setGeometry(placed);
}

// Looks for something to centre on in this order: the given widget if it is in a view, the
// parent's window, the available area of the primary screen. Without any screen the window stays
// where it is.
void KPopupWindow::moveCenter(KWidget *center, bool async)
{
    QRect reference;
    // A widget shown in a view has its place on the screen even when it has no size.
    const bool inView = center && center->view();
    if (inView)
        reference = KUtility::mapWidgetToScreen(center);
    if (!inView && parentWidget()) {
        QWidget *parentWindow = parentWidget()->window();
        reference = QRect(parentWindow->mapToGlobal(QPoint(0, 0)), parentWindow->size());
    }
    // Also reached when the parent's window has an empty size.
    if (!inView && !reference.isValid()) {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        reference = screen->availableGeometry();
    }
    // The centre of an empty rectangle is its corner (QRect's own lies a pixel off).
    const QPoint c
        = reference.isValid() ? reference.center() : QRectF(reference).center().toPoint();
    if (!async) {
        moveCenter(c);
        return;
    }
    // The point is fixed now and only the move is delayed. As this window is the context object,
    // the call is dropped if the window is destroyed before.
    QMetaObject::invokeMethod(
        this, [this, c] { moveCenter(c); }, Qt::QueuedConnection);
}

void KPopupWindow::construct()
{
    KWindow::construct();
    // Builds the first frame state from the stored images and margins; until then there are no
    // margins and no shape.
    resetFrame();
}

void KPopupWindow::themeChange(KThemeChangeEvent *event)
{
    Q_D(KPopupWindow);
    d->backgroundColor = KTheme::themeColor();
    viewport()->update();
    KWindow::themeChange(event);
}

KPopupWindow::WindowStyles KPopupWindow::windowStyle() const
{
    Q_D(const KPopupWindow);
    // The close button is always reported, and setWindowStyle() does not read it. The other styles
    // are gathered from the private part, the widget attributes and the window flags.
    WindowStyles style = CloseButton;
    if (d->resizable)
        style |= Resizable;
    if (d->minimumButton)
        style |= MinButton;
    if (d->maximumButton)
        style |= MaxButton;
    if (quitAppOnClose())
        style |= AppWindow;
    if (toolWindow())
        style |= ToolWindow;
    if (systemMenu())
        style |= SystemMenu;
    if (!d->hasFrame)
        style |= NoFrame;
    return style;
}

void KPopupWindow::setWindowStyle(WindowStyles style)
{
    Q_D(KPopupWindow);
    d->resizable = style.testFlag(Resizable);
    d->maximumButton = style.testFlag(MaxButton);
    d->minimumButton = style.testFlag(MinButton);

    // Qt::Tool contains the bit of Qt::Window, so clearing Tool clears that too and Window has to
    // be added again each time. The tool style is settled by the ToolWindow test further down,
    // which overrides what the system menu branch did to it.
    Qt::WindowFlags flags = windowFlags();
    if (style.testFlag(SystemMenu))
        flags = (flags & ~Qt::Tool) | Qt::Window | Qt::WindowSystemMenuHint;
    else
        flags = (flags & ~Qt::WindowSystemMenuHint) | Qt::Tool;
    setAttribute(Qt::WA_QuitOnClose, style.testFlag(AppWindow));
    if (style.testFlag(ToolWindow))
        flags |= Qt::Tool;
    else
        flags = (flags & ~Qt::Tool) | Qt::Window;
    d->applyWindowFlags(flags);
    // Only stored here; margins and shape follow with the next resetFrame().
    d->hasFrame = !style.testFlag(NoFrame);
}

bool KPopupWindow::dragWindow() const
{
    Q_D(const KPopupWindow);
    return d->dragWindow;
}

void KPopupWindow::setDragWindow(bool on)
{
    Q_D(KPopupWindow);
    d->dragWindow = on;
    // A move or resize under way ends at once instead of carrying on until the button is released.
    if (!on)
        d->endDrag();
}

bool KPopupWindow::quitAppOnClose() const
{
    return testAttribute(Qt::WA_QuitOnClose);
}

void KPopupWindow::setQuitAppOnClose(bool on)
{
    setAttribute(Qt::WA_QuitOnClose, on);
}

bool KPopupWindow::closeOnEscape() const
{
    Q_D(const KPopupWindow);
    return d->closeOnEscape;
}

void KPopupWindow::setCloseOnEscape(bool on)
{
    Q_D(KPopupWindow);
    d->closeOnEscape = on;
}

bool KPopupWindow::closeOnF4() const
{
    Q_D(const KPopupWindow);
    return d->closeOnF4;
}

void KPopupWindow::setCloseOnF4(bool on)
{
    Q_D(KPopupWindow);
    d->closeOnF4 = on;
}

bool KPopupWindow::toolWindow() const
{
    // The whole window type is compared, because other types such as Qt::SplashScreen contain all
    // the bits of Qt::Tool.
    return (windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

void KPopupWindow::setToolWindow(bool on)
{
    Q_D(KPopupWindow);
    const Qt::WindowFlags flags = windowFlags();
    d->applyWindowFlags(on ? flags | Qt::Tool : (flags & ~Qt::Tool) | Qt::Window);
}

bool KPopupWindow::maximumButton() const
{
    Q_D(const KPopupWindow);
    return d->maximumButton;
}

void KPopupWindow::setMaximumButton(bool on)
{
    Q_D(KPopupWindow);
    d->maximumButton = on;
}

bool KPopupWindow::minimumButton() const
{
    Q_D(const KPopupWindow);
    return d->minimumButton;
}

void KPopupWindow::setMinimumButton(bool on)
{
    Q_D(KPopupWindow);
    d->minimumButton = on;
}

bool KPopupWindow::systemMenu() const
{
    return windowFlags().testFlag(Qt::WindowSystemMenuHint);
}

// Tied to the window type: switching the menu off turns the window into a tool window, and
// switching it on makes it a normal window again.
void KPopupWindow::setSystemMenu(bool on)
{
    Q_D(KPopupWindow);
    const Qt::WindowFlags flags = windowFlags();
    d->applyWindowFlags(on ? (flags & ~Qt::Tool) | Qt::Window | Qt::WindowSystemMenuHint
                           : (flags & ~Qt::WindowSystemMenuHint) | Qt::Tool);
}

bool KPopupWindow::translucent() const
{
    return testAttribute(Qt::WA_TranslucentBackground);
}

void KPopupWindow::setTranslucent(bool on)
{
    Q_D(KPopupWindow);
    setAttribute(Qt::WA_TranslucentBackground, on);
    // Qt sets this second attribute along with translucency but does not clear it again, so an
    // opaque window has to do that itself.
    if (!on)
        setAttribute(Qt::WA_NoSystemBackground, false);
    d->setWindowShape();
}

bool KPopupWindow::resizable() const
{
    Q_D(const KPopupWindow);
    return d->resizable;
}

void KPopupWindow::setResizable(bool on)
{
    Q_D(KPopupWindow);
    d->resizable = on;
}

bool KPopupWindow::hasFrame() const
{
    Q_D(const KPopupWindow);
    return d->hasFrame;
}

void KPopupWindow::setHasFrame(bool on)
{
    Q_D(KPopupWindow);
    d->hasFrame = on;
}

QSize KPopupWindow::frameSize() const
{
    // The window manager adds no frame to this window, so its own size already includes the drawn
    // one.
    return size();
}

void KPopupWindow::setFrameSize(const QSize &size)
{
    resize(size);
}

QSize KPopupWindow::minimumSize() const
{
    Q_D(const KPopupWindow);
    return d->minimumSize;
}

void KPopupWindow::setMinimumSize(const QSize &size)
{
    Q_D(KPopupWindow);
    // The stored value keeps negative coordinates, which mean no limit to the size helpers and to
    // moveCenter(). QWidget accepts no negative minimum and gets 0 instead.
    d->minimumSize = size;
    QWidget::setMinimumSize(qMax(size.width(), 0), qMax(size.height(), 0));
}

QSize KPopupWindow::maximumSize() const
{
    Q_D(const KPopupWindow);
    return d->maximumSize;
}

void KPopupWindow::setMaximumSize(const QSize &size)
{
    Q_D(KPopupWindow);
    d->maximumSize = size;
    // An unset coordinate is no limit.
    QWidget::setMaximumSize(size.width() < 0 ? QWIDGETSIZE_MAX : size.width(),
        size.height() < 0 ? QWIDGETSIZE_MAX : size.height());
}

QSize KPopupWindow::fixSize() const
{
    Q_D(const KPopupWindow);
    // setFixSize() makes both limits equal, so either could be returned; the value means a fixed
    // size only after that call.
    return d->minimumSize;
}

void KPopupWindow::setFixSize(const QSize &size)
{
    setMinimumSize(size);
    setMaximumSize(size);
}

QString KPopupWindow::maskImage() const
{
    Q_D(const KPopupWindow);
    return d->maskImage;
}

void KPopupWindow::setMaskImage(const QString &path)
{
    Q_D(KPopupWindow);
    d->maskImage = path;
}

int KPopupWindow::borderPixel() const
{
    Q_D(const KPopupWindow);
    return d->borderPixel;
}

void KPopupWindow::setBorderPixel(int pixels)
{
    Q_D(KPopupWindow);
    // Needs no resetFrame(): the hit test and the maximised geometry read it each time.
    d->borderPixel = pixels;
}

QMargins KPopupWindow::maskMargins() const
{
    Q_D(const KPopupWindow);
    return d->maskMargins;
}

void KPopupWindow::setMaskMargins(const QMargins &margins)
{
    Q_D(KPopupWindow);
    d->maskMargins = margins;
}

QString KPopupWindow::frameImage() const
{
    Q_D(const KPopupWindow);
    return d->frameImage;
}

void KPopupWindow::setFrameImage(const QString &path)
{
    Q_D(KPopupWindow);
    d->frameImage = path;
}

QString KPopupWindow::backgroundImage() const
{
    Q_D(const KPopupWindow);
    return d->backgroundImage;
}

void KPopupWindow::setBackgroundImage(const QString &path)
{
    Q_D(KPopupWindow);
    d->backgroundImage = path;
    // drawBackground() prefers a valid colour, so the colour must be cleared for the image to
    // show.
    d->backgroundColor = QColor();
    d->backgroundPixmap = KTheme::getPixmap(path, false, true);
    viewport()->update();
}

QColor KPopupWindow::backgroundColor() const
{
    Q_D(const KPopupWindow);
    return d->backgroundColor;
}

void KPopupWindow::setBackgroundColor(const QColor &color)
{
    Q_D(KPopupWindow);
    // A valid colour hides a background image without discarding it; setting an invalid colour
    // brings the image back.
    d->backgroundColor = color;
    viewport()->update();
}

QMargins KPopupWindow::frameMargins() const
{
    Q_D(const KPopupWindow);
    return d->frameMargins;
}

bool KPopupWindow::isZoomed() const
{
    Q_D(const KPopupWindow);
    return d->isMaximized();
}

void KPopupWindow::showMaximized()
{
    Q_D(KPopupWindow);
    if (d->isMaximized())
        return;
    const QRect maximized = d->workAreaMaximizedGeometry();
    // Without a known work area, maximising is left to the window system, and zoomed stays false.
    if (!maximized.isValid()) {
        KWindow::showMaximized();
        return;
    }
    d->endDrag();
    // Must be saved before the geometry changes, since showNormal() returns to it.
    d->restoreGeometry = geometry();
    d->zoomed = true;
    setGeometry(maximized);
    if (!isVisible())
        show();
}

void KPopupWindow::showNormal()
{
    Q_D(KPopupWindow);
    // Undoes our own maximising, which the window system knows nothing about. The states of the
    // window system are handled separately below, and both may apply in one call.
    if (d->zoomed) {
        d->zoomed = false;
        setGeometry(d->restoreGeometry);
    }
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)
        || !isVisible())
        KWindow::showNormal();
}

void KPopupWindow::showMaximizeOrRestore()
{
    if (isZoomed())
        showNormal();
    else
        showMaximized();
}

void KPopupWindow::onCloseClick()
{
    close();
}

void KPopupWindow::onEnterPressed(Qt::KeyboardModifiers modifiers)
{
    // Enter only sends a signal here; derived windows such as the message box override this to
    // give an answer.
    Q_EMIT enterPressed(modifiers);
}

void KPopupWindow::onEscPressed(Qt::KeyboardModifiers)
{
    Q_D(KPopupWindow);
    if (d->closeOnEscape)
        close();
}

bool KPopupWindow::event(QEvent *event)
{
    Q_D(KPopupWindow);
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        // The release of the button may go to another window from here on, so the drag must not
        // wait for it.
        d->endDrag();
        break;
    default:
        break;
    }
    return KWindow::event(event);
}

bool KPopupWindow::viewportEvent(QEvent *event)
{
    Q_D(KPopupWindow);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press that starts a resize stops here, so no widget under the band sees it. One that
        // arms a move goes on to the widgets.
        if (d->mousePress(static_cast<QMouseEvent *>(event)))
            return true;
        break;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (d->mouseMove(mouse))
            return true;
        // The view sets the cursors of the items first; a band cursor goes over them.
        if (d->bandCursorShown) {
            // Our cursor is taken off before the view handles the move; otherwise it would stay on
            // after the pointer has left the band.
            viewport()->unsetCursor();
            d->bandCursorShown = false;
        }
        const bool used = KWindow::viewportEvent(event);
        // No band cursor while the left button is down, as the pointer may then be dragging
        // something inside a widget.
        if (!(mouse->buttons() & Qt::LeftButton))
            d->showBandCursor(d->hitTest(viewport()->mapTo(this, mouse->position().toPoint())));
        return used;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Read before endDrag() clears it. The release of a resize is swallowed because the
            // widgets never saw its press, while the release after a move is passed on as its
            // press was.
            const bool resizing = d->resizeEdges;
            d->endDrag();
            if (resizing)
                return true;
        }
        break;
    case QEvent::UngrabMouse:
        d->endDrag();
        break;
    case QEvent::Leave:
        // During a resize by hand the pointer often runs ahead of the window, so the cursor is
        // kept until the resize is over.
        if (d->bandCursorShown && !d->resizeEdges) {
            viewport()->unsetCursor();
            d->bandCursorShown = false;
        }
        break;
    default:
        break;
    }
    return KWindow::viewportEvent(event);
}

void KPopupWindow::keyPressEvent(QKeyEvent *event)
{
    Q_D(KPopupWindow);
    // The handlers below may close the window or run slots that delete it; the guard tells whether
    // it may still be used afterwards.
    QPointer<KPopupWindow> alive(this);
    // Enter on the number pad carries the keypad modifier. Removing it makes both Enter keys
    // report the same, and lets Alt be compared exactly for F4.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        onEscPressed(modifiers);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onEnterPressed(modifiers);
        break;
    case Qt::Key_F4:
        // Alt+F4 reaches the window only where no window manager takes it first.
        if (modifiers == Qt::AltModifier && d->closeOnF4) {
            close();
            return;
        }
        break;
    default:
        break;
    }
    if (alive)
        QGraphicsView::keyPressEvent(event);
}

void KPopupWindow::resizeEvent(QResizeEvent *event)
{
    Q_D(KPopupWindow);
    KWindow::resizeEvent(event);
    // The region belongs to one window size, so it has to be rebuilt before setWindowShape()
    // applies it.
    d->createWindowRegion(rect());
    d->setWindowShape();
}

void KPopupWindow::closeEvent(QCloseEvent *event)
{
    Q_D(KPopupWindow);
    // A close that the window system sends (Alt+F4, the task bar, the window manager) arrives
    // spontaneous; close() never does.
    if (event->spontaneous() && !d->closeOnF4) {
        event->ignore();
        return;
    }
    KWindow::closeEvent(event);
}

void KPopupWindow::showEvent(QShowEvent *event)
{
    KWindow::showEvent(event);
    updateRequest();
}

void KPopupWindow::changeEvent(QEvent *event)
{
    Q_D(KPopupWindow);
    KWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // Acts only on the change into the maximised state, so that minimising and restoring a window
    // that was maximised before does not place it again.
    const bool was = change->oldState() & Qt::WindowMaximized;
    if (isMaximized() && !was) {
        // Maximised by the window system (a window manager's shortcut): where it lets us, the
        // body fills the work area as with our own maximising.
        d->endDrag();
        const QRect maximized = d->workAreaMaximizedGeometry();
        if (maximized.isValid())
            QMetaObject::invokeMethod(
                this,
                [this, maximized] {
                    // By the time the queued call runs the window may have been restored, and must
                    // then keep its size.
                    if (isMaximized())
                        setGeometry(maximized);
                },
                Qt::QueuedConnection);
    }
}

void KPopupWindow::drawBackground(QPainter *painter, const QRectF &)
{
    Q_D(KPopupWindow);
    if (d->backgroundColor.isValid())
        d->drawBackgroundColor(painter);
    else if (!d->backgroundPixmap.isNull())
        d->drawBackgroundImage(painter);
}

void KPopupWindow::drawForeground(QPainter *painter, const QRectF &)
{
    Q_D(KPopupWindow);
    if (d->hasFrame)
        d->drawFrameImage(painter);
}
