/*
 * Plays an animated image inside a scene item. The bytes of a path are loaded into the private
 * part, a QBuffer wraps them and a QMovie decodes from that buffer; each new frame asks for a
 * repaint, and paint() draws the current pixmap centred within the play margins, with the border
 * on top. Callers, visibility or hover start the movie, depending on the play policy, and stopping
 * always returns to frame 0. The movie depends on the buffer, so replacing the image and
 * destroying the item follow a fixed order.
 */
#include "kanimationitem.h"
#include "kanimationitem_p.h"

#include "kresource.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

KAnimationItem::KAnimationItem(QGraphicsItem *parent)
    : KWidget(*new KAnimationItemPrivate, parent)
{
    init();
}

// Replaced movies that still wait for their deferred deletion are children of the item too, so the
// loop takes all direct QMovie children and not just the current one.
KAnimationItem::~KAnimationItem()
{
    Q_D(KAnimationItem);
    // The movies read from the buffer of the private part, which goes before the children.
    for (QMovie *movie : findChildren<QMovie *>(QString(), Qt::FindDirectChildrenOnly))
        delete movie;
    d->buffer.close();
}

void KAnimationItem::init()
{
    // An unstretched frame may be larger than the item; the clip keeps it from painting over its
    // neighbours.
    setFlag(QGraphicsItem::ItemClipsToShape);
    createMovie();
}

void KAnimationItem::createMovie()
{
    Q_D(KAnimationItem);
    d->movie = new QMovie(this);
    connect(d->movie.data(), &QMovie::frameChanged, this, &KAnimationItem::on_frameChanged);
}

QString KAnimationItem::imagePath() const
{
    Q_D(const KAnimationItem);
    return d->movie ? d->movie->fileName() : QString();
}

void KAnimationItem::setImagePath(const QString &path)
{
    Q_D(KAnimationItem);
    // Read before the stop below, because it decides at the end whether the new animation runs,
    // pauses or rests on its first frame.
    const QMovie::MovieState state = d->movie ? d->movie->state() : QMovie::NotRunning;
    if (d->movie && state != QMovie::NotRunning)
        d->movie->stop();
    if (path.isEmpty()) {
        // With the data empty, frameRect() returns an empty rectangle, so just the border is still
        // painted.
        d->data.clear();
        d->buffer.close();
        if (d->movie)
            d->movie->setDevice(nullptr);
        update();
        return;
    }
    // Asked before the buffer closes: a movie that holds an animation cannot take a new one.
    const bool replace = !d->movie || d->movie->isValid();
    d->data = KResource::loadRawData(path);
    // QBuffer refuses setData() while it is open. It is left closed here, as the movie's image
    // reader opens its device itself.
    d->buffer.close();
    d->buffer.setData(d->data);
    if (replace) {
        // The old movie may be inside one of its own signals: it goes from the event loop.
        if (d->movie) {
            // A late frame signal of the old movie would otherwise reach on_frameChanged(), which
            // compares the number with the frame count of the new one.
            disconnect(d->movie.data(), nullptr, this, nullptr);
            QMetaObject::invokeMethod(d->movie.data(), "deleteLater", Qt::QueuedConnection);
        }
        createMovie();
    }
    d->movie->setDevice(&d->buffer);
    // Decodes the first frame at once, so that there is a pixmap to draw and measure without
    // playing.
    d->movie->jumpToFrame(0);
    if (state == QMovie::Running) {
        d->movie->start();
    } else if (state == QMovie::Paused) {
        // QMovie ignores setPaused(true) while it is not running, so it has to be started first.
        d->movie->start();
        d->movie->setPaused(true);
    }
    update();
}

bool KAnimationItem::playLoop() const
{
    Q_D(const KAnimationItem);
    return d->playLoop;
}

void KAnimationItem::setPlayLoop(bool on)
{
    Q_D(KAnimationItem);
    d->playLoop = on;
}

QColor KAnimationItem::borderColor() const
{
    Q_D(const KAnimationItem);
    return d->borderColor;
}

// Stores the value without a repaint, as the setters for the border width, margins, stretch,
// smoothing and corner radius do; the change shows when the item is next painted.
void KAnimationItem::setBorderColor(const QColor &color)
{
    Q_D(KAnimationItem);
    d->borderColor = color;
}

int KAnimationItem::borderPixel() const
{
    Q_D(const KAnimationItem);
    return d->borderPixel;
}

void KAnimationItem::setBorderPixel(int pixels)
{
    Q_D(KAnimationItem);
    d->borderPixel = pixels;
}

KAnimationItem::PlayPolicy KAnimationItem::playPolicy() const
{
    Q_D(const KAnimationItem);
    return PlayPolicy(d->playPolicy);
}

// Hover events are accepted under PlayOnHover alone. A change of policy neither starts nor stops a
// movie; it counts from the next hover or visibility change.
void KAnimationItem::setPlayPolicy(PlayPolicy policy)
{
    Q_D(KAnimationItem);
    d->playPolicy = policy;
    setAcceptHoverEvents(policy == PlayOnHover);
}

QMargins KAnimationItem::playMargins() const
{
    Q_D(const KAnimationItem);
    return d->playMargins;
}

void KAnimationItem::setPlayMargins(const QMargins &margins)
{
    Q_D(KAnimationItem);
    d->playMargins = margins;
}

bool KAnimationItem::stretch() const
{
    Q_D(const KAnimationItem);
    return d->stretch;
}

void KAnimationItem::setStretch(bool on)
{
    Q_D(KAnimationItem);
    d->stretch = on;
}

bool KAnimationItem::smooth() const
{
    Q_D(const KAnimationItem);
    return d->smooth;
}

void KAnimationItem::setSmooth(bool on)
{
    Q_D(KAnimationItem);
    d->smooth = on;
}

int KAnimationItem::roundPixel() const
{
    Q_D(const KAnimationItem);
    return d->roundPixel;
}

void KAnimationItem::setRoundPixel(int pixels)
{
    Q_D(KAnimationItem);
    d->roundPixel = pixels;
}

QMovie *KAnimationItem::movie() const
{
    Q_D(const KAnimationItem);
    return d->movie.data();
}

// Moves the movie while measuring and leaves it on frame 0, so it disturbs playback. Width and
// height are maximised separately: frames of 40 x 10 and 20 x 30 give 40 x 30. A format that
// reports no frame count gives 0 x 0 unless firstFrame is set.
QSize KAnimationItem::getMovieSize(bool firstFrame)
{
    Q_D(KAnimationItem);
    if (!d->movie)
        return QSize(0, 0);
    if (firstFrame) {
        d->movie->jumpToFrame(0);
        return d->movie->currentPixmap().size();
    }
    QSize largest(0, 0);
    for (int i = 0; i < d->movie->frameCount(); ++i) {
        d->movie->jumpToFrame(i);
        const QPixmap frame = d->movie->currentPixmap();
        if (!frame.isNull())
            largest = largest.expandedTo(frame.size());
    }
    d->movie->jumpToFrame(0);
    return largest;
}

QRect KAnimationItem::marginRect() const
{
    Q_D(const KAnimationItem);
    const QMargins &m = d->playMargins;
    return rect().toRect().adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

QRectF KAnimationItem::frameRect() const
{
    Q_D(const KAnimationItem);
    if (d->data.isEmpty() || !d->movie)
        return QRectF();
    const QSize natural = d->movie->currentPixmap().size();
    // Data that does not decode has no frame size to scale by.
    if (natural.isEmpty())
        return QRectF();
    const QRect area = marginRect();
    QSizeF size = natural;
    if (d->stretch) {
        // The smaller ratio keeps the aspect and fits both sides. An area of 100 x 60 with a
        // border of 2 leaves 96 x 56; a frame of 48 x 14 gets min(2, 4) = 2 and becomes 96 x 28,
        // placed 2 from the left and 16 from the top of the area. A border that uses up the area
        // makes the factor zero or negative, and paint() skips the empty result.
        const qreal border = 2 * d->borderPixel;
        const qreal f = qMin(
            (area.width() - border) / natural.width(), (area.height() - border) / natural.height());
        size = QSizeF(qRound(natural.width() * f), qRound(natural.height() * f));
    }
    return QRectF(QPointF(d->playMargins.left() + (area.width() - size.width()) * 0.5,
                      d->playMargins.top() + (area.height() - size.height()) * 0.5),
        size);
}

void KAnimationItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KAnimationItem);
    const QRectF target = frameRect();
    if (!target.isEmpty()) {
        // The painter is shared with other items, so the hint is put back after the frame is
        // drawn.
        const bool oldSmooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, d->smooth);
        const QPixmap frame = d->movie->currentPixmap();
        painter->drawPixmap(target, frame, QRectF(frame.rect()));
        painter->setRenderHint(QPainter::SmoothPixmapTransform, oldSmooth);
    }
    if (!d->borderColor.isValid() || d->borderPixel <= 0)
        return;
    const int b = d->borderPixel;
    // The stroke is centred on this path: with a width of 4 the path lies 4 inside the edge and
    // the line covers 2 to 6.
    const QRectF border = rect().toRect().adjusted(b, b, -b, -b);
    QPainterPath path;
    if (d->roundPixel > 0)
        path.addRoundedRect(border, d->roundPixel, d->roundPixel, Qt::AbsoluteSize);
    else
        path.addRect(border);
    const QPen oldPen = painter->pen();
    QPen pen = oldPen;
    pen.setWidth(b);
    pen.setColor(d->borderColor);
    painter->strokePath(path, pen);
    painter->setPen(oldPen);
}

void KAnimationItem::start()
{
    Q_D(KAnimationItem);
    if (d->movie)
        d->movie->start();
    update();
}

void KAnimationItem::stop()
{
    rewind();
}

// Stops before jumping, since a running movie would simply play on from frame 0.
void KAnimationItem::rewind()
{
    Q_D(KAnimationItem);
    if (d->movie) {
        d->movie->stop();
        d->movie->jumpToFrame(0);
    }
    update();
}

// Hiding rewinds under every policy, so an item shown again begins at its first frame.
void KAnimationItem::visibleEvent(bool visible)
{
    Q_D(KAnimationItem);
    if (!visible)
        rewind();
    else if (d->playPolicy == PlayToVisible)
        start();
}

void KAnimationItem::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    KWidget::resizeEvent(event);
}

void KAnimationItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KAnimationItem);
    if (d->playPolicy == PlayOnHover)
        start();
}

void KAnimationItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    Q_D(KAnimationItem);
    if (d->playPolicy == PlayOnHover)
        rewind();
}

// Without looping, the last frame ends the run: of 12 frames that is number 11. As stop() rewinds,
// the item then rests on frame 0, not on the last picture.
void KAnimationItem::on_frameChanged(int frameNumber)
{
    Q_D(KAnimationItem);
    if (!d->playLoop && d->movie && frameNumber == d->movie->frameCount() - 1)
        stop();
    update();
}

void KAnimationItem::on_finished()
{
    Q_D(KAnimationItem);
    if (!d->playLoop)
        rewind();
}
