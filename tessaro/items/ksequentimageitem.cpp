/*
 * Plays a sprite sheet as an animation: one pixmap holds a grid of equal frames, and one frame at
 * a time is shown in the middle of the item. start() resets the frame index and runs the timer,
 * on_timeout() advances the index and requests a repaint, and paint() copies the matching cell of
 * the sheet. The sheet, the grid, the index and the timer sit in the private part, which these
 * steps share. With autoStart on, showing and hiding the item starts and stops the timer.
 */
#include "ksequentimageitem.h"
#include "ksequentimageitem_p.h"

#include "ktheme.h"

#include <QtGui/QPainter>

namespace {

const char exampleSheet[] = ":/image/theme/anijuhua.png";

} // namespace

KSequentImageItem::KSequentImageItem(QGraphicsItem *parent)
    : KWidget(*new KSequentImageItemPrivate, parent)
{
    Q_D(KSequentImageItem);
    connect(&d->timer, &QTimer::timeout, this, &KSequentImageItem::on_timeout);
    setFlag(QGraphicsItem::ItemClipsToShape);
}

KSequentImageItem::~KSequentImageItem()
{
    Q_D(KSequentImageItem);
    d->timer.stop();
}

QString KSequentImageItem::imagePath() const
{
    Q_D(const KSequentImageItem);
    return d->imagePath;
}

void KSequentImageItem::setImagePath(const QString &path)
{
    Q_D(KSequentImageItem);
    d->imagePath = path;
    d->pixmap = KTheme::getPixmap(path, false, true);
}

QSize KSequentImageItem::rowcolumn() const
{
    Q_D(const KSequentImageItem);
    // Rows travel in the width and columns in the height, so 1 row of 8 columns is QSize(1, 8).
    return QSize(d->rows, d->columns);
}

void KSequentImageItem::setRowColumn(const QSize &rowColumn)
{
    setRowColumn(rowColumn.width(), rowColumn.height());
}

void KSequentImageItem::setRowColumn(int rows, int columns)
{
    Q_D(KSequentImageItem);
    d->rows = rows;
    d->columns = columns;
}

bool KSequentImageItem::playLoop() const
{
    Q_D(const KSequentImageItem);
    return d->playLoop;
}

void KSequentImageItem::setPlayLoop(bool on)
{
    Q_D(KSequentImageItem);
    d->playLoop = on;
}

bool KSequentImageItem::autoStart() const
{
    Q_D(const KSequentImageItem);
    return d->autoStart;
}

void KSequentImageItem::setAutoStart(bool on)
{
    Q_D(KSequentImageItem);
    d->autoStart = on;
    if (on && isVisible())
        start();
}

int KSequentImageItem::fps() const
{
    Q_D(const KSequentImageItem);
    return d->fps;
}

void KSequentImageItem::setFps(int fps)
{
    Q_D(KSequentImageItem);
    d->fps = fps;
}

void KSequentImageItem::playExample(bool on)
{
    setImagePath(on ? QString::fromLatin1(exampleSheet) : QString());
    setRowColumn(1, on ? 8 : 1);
}

int KSequentImageItem::frameCount() const
{
    Q_D(const KSequentImageItem);
    if (d->rows < 1 || d->columns < 1)
        return 0;
    return d->rows * d->columns;
}

QSize KSequentImageItem::frameSize() const
{
    Q_D(const KSequentImageItem);
    if (d->rows < 1 || d->columns < 1)
        return QSize();
    // Integer division: an 805x100 sheet with 1 row and 8 columns gives 100x100 frames, and the
    // last 5 pixel columns are unused.
    return QSize(d->pixmap.width() / d->columns, d->pixmap.height() / d->rows);
}

int KSequentImageItem::currentFrame() const
{
    Q_D(const KSequentImageItem);
    return d->frame;
}

bool KSequentImageItem::isRunning() const
{
    Q_D(const KSequentImageItem);
    return d->timer.isActive();
}

int KSequentImageItem::interval() const
{
    Q_D(const KSequentImageItem);
    return d->timer.interval();
}

void KSequentImageItem::start()
{
    Q_D(KSequentImageItem);
    d->frame = 0;
    if (d->fps < 1) {
        d->timer.stop();
        return;
    }
    // The rate is read here, so a new fps applies from the next start(). At 24 fps the interval is
    // 1000 / 24 = 41 ms.
    d->timer.start(1000 / d->fps);
}

void KSequentImageItem::stop()
{
    Q_D(KSequentImageItem);
    d->timer.stop();
}

void KSequentImageItem::on_timeout()
{
    Q_D(KSequentImageItem);
    // This only schedules the repaint; paint() runs later and already sees the advanced index.
    update(drawAnimationRect());
    ++d->frame;
    if (d->frame < frameCount())
        return;
    if (d->playLoop)
        d->frame = 0;
    else
        d->timer.stop(); // the index stays past the end, which paints the first frame
}

QRect KSequentImageItem::sourcePixmapRect(int frame) const
{
    Q_D(const KSequentImageItem);
    if (frame >= frameCount())
        frame = 0;
    const QSize size = frameSize();
    // A grid without cells also ends here, which keeps the divisions by the column count below
    // from dividing by zero.
    if (size.isEmpty())
        return QRect();
    // Frames count row by row: with 8 columns, frame 10 is column 2 of row 1.
    return QRect(
        QPoint(size.width() * (frame % d->columns), size.height() * (frame / d->columns)), size);
}

// A frame larger than the item gets a negative offset: 100 wide in an item of 60 starts at x =
// -20, and the clip flag cuts the overhang.
QRectF KSequentImageItem::drawAnimationRect() const
{
    const QSizeF frame = frameSize();
    return QRectF(
        QPointF((size().width() - frame.width()) * 0.5, (size().height() - frame.height()) * 0.5),
        frame);
}

void KSequentImageItem::visibleEvent(bool visible)
{
    Q_D(KSequentImageItem);
    if (!d->autoStart)
        return;
    if (visible)
        start();
    else
        d->timer.stop();
}

void KSequentImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KSequentImageItem);
    const QRect source = sourcePixmapRect(d->frame);
    if (d->pixmap.isNull() || source.isEmpty())
        return;
    painter->drawPixmap(drawAnimationRect(), d->pixmap, QRectF(source));
}
