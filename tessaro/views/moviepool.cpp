/*
 * Animates images inside a text document by stepping QMovie objects from one shared timer and
 * storing each new frame as the document's image resource. addMovie() fills the map of movies and
 * starts the timer. Each tick walks the document to learn which names it still uses and which of
 * them are due and in view, asks the layout to repaint their blocks, then advances those movies
 * and counts down the others. Movies the document no longer names are dropped, and the timer stops
 * once the map is empty.
 */
#include "moviepool.h"

#include "ktextcursor.h"
#include "qtextbrowserex.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QMovie>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>

namespace {
constexpr int TickInterval = 30;
// Taken off a delay per tick while the view scrolls, in place of the full interval: a 90 ms frame
// then waits 30 ticks instead of 3, which leaves more time for scrolling.
constexpr int ScrollingTickDecrement = 3;
// Ticks a movie may go unnamed by the document before it is dropped.
constexpr int MaxMissedTicks = 10;

// The pointer does not own the movie, so whoever erases or replaces an entry deletes the movie
// first. A remainingDelay of 0 or less, in milliseconds, means the next frame is due.
struct MovieEntry {
    QPointer<QMovie> movie;
    int missedTicks = 0;
    int remainingDelay = 0;
};

// An .mng file passes by its name alone, because QMovie reports 0 frames for formats that cannot
// tell their count.
bool isAnimated(const QString &fileName, QMovie &movie)
{
    return fileName.endsWith(QLatin1String(".mng"), Qt::CaseInsensitive) || movie.frameCount() >= 2;
}
} // namespace

class MoviePoolPrivate {
public:
    explicit MoviePoolPrivate(MoviePool *pool, QTextDocument *doc);
    void tick();
    QRectF visibleArea();

    MoviePool *q;
    QPointer<QTextDocument> document;
    QBasicTimer timer;
    QMap<QString, MovieEntry> movies;
    // Stays -1 when there is no layout or it has no such method; addMovie() then refuses, so
    // tick() has no movie to repaint with a bad index.
    int updateMethodIndex = -1;
    QPointer<QTextBrowserEx> edit;
    int tickDecrement = TickInterval;
    int lastScrollValue = 0;
};

MoviePoolPrivate::MoviePoolPrivate(MoviePool *pool, QTextDocument *doc)
    : q(pool)
    , document(doc)
{
    // The layout's repaint signal cannot be emitted from outside; it is invoked by index.
    if (QAbstractTextDocumentLayout *layout = doc ? doc->documentLayout() : nullptr)
        updateMethodIndex = layout->metaObject()->indexOfMethod("update(QRectF)");
    if (doc)
        edit = qobject_cast<QTextBrowserEx *>(doc->property("edit").value<QObject *>());
}

// Works in document coordinates, and also sets tickDecrement by comparing the scroll value with
// that of the previous tick. Without an editor the whole document counts as visible.
QRectF MoviePoolPrivate::visibleArea()
{
    const QSizeF size = document->documentLayout()->documentSize();
    QRectF area(QPointF(0, 0), size);
    if (edit && edit->verticalScrollBar()) {
        const int v = edit->verticalScrollBar()->value();
        area = QRectF(edit->rect()).translated(0, v);
        tickDecrement = v != lastScrollValue ? ScrollingTickDecrement : TickInterval;
        lastScrollValue = v;
    }
    return area;
}

void MoviePoolPrivate::tick()
{
    if (movies.isEmpty() || !document) {
        timer.stop();
        return;
    }
    const QRectF visible = visibleArea();
    QAbstractTextDocumentLayout *layout = document->documentLayout();

    // present holds every animated name found, in view or not, since it decides which movies
    // survive; due holds only those that advance in this tick.
    QStringList present;
    QList<QRectF> dirty;
    QStringList due;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QRectF blockRect;
        bool blockMeasured = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // An image stands in the text as an object replacement character, so other fragments
            // can be passed over before their format is read.
            if (!fragment.text().startsWith(QChar::ObjectReplacementCharacter))
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.property(KRichText::AnimatedImageProperty).isValid())
                continue;
            const QString name = format.toImageFormat().name();
            if (!present.contains(name))
                present.append(name);
            const auto entry = movies.constFind(name);
            if (entry == movies.constEnd() || entry->remainingDelay > 0 || due.contains(name))
                continue;
            // Measured only when a due image turns up, and once per block however many images it
            // holds.
            if (!blockMeasured) {
                blockRect = layout->blockBoundingRect(block);
                blockMeasured = true;
            }
            // Every due image that shows advances; its block is repainted once.
            if (!blockRect.intersects(visible))
                continue;
            if (!dirty.contains(blockRect))
                dirty.append(blockRect);
            // Added only after the visibility test, so a name first met out of view can still
            // become due through a later block.
            due.append(name);
        }
    }

    for (const QRectF &rect : std::as_const(dirty)) {
        QRectF arg = rect;
        // Qt's metacall convention: the first slot is for a return value, which a signal lacks,
        // and the second points to the argument.
        void *args[] = { nullptr, &arg };
        QMetaObject::metacall(layout, QMetaObject::InvokeMetaMethod, updateMethodIndex, args);
    }

    for (auto it = movies.begin(); it != movies.end();) {
        MovieEntry &entry = it.value();
        if (!present.contains(it.key())) {
            // A name that comes back is due at once. The count must exceed the limit, so the movie
            // goes on the 11th missed tick in a row.
            entry.remainingDelay = 0;
            if (++entry.missedTicks > MaxMissedTicks) {
                delete entry.movie.data();
                it = movies.erase(it);
                continue;
            }
        } else if (entry.remainingDelay > 0) {
            // May end below 0: a delay of 100 runs 70, 40, 10, -20 and the frame is due on the
            // tick after.
            entry.remainingDelay -= tickDecrement;
            entry.missedTicks = 0;
        } else {
            if (entry.movie && due.contains(it.key())) {
                entry.movie->jumpToNextFrame();
                document->addResource(
                    QTextDocument::ImageResource, QUrl(it.key()), entry.movie->currentImage());
            }
            // Also renewed for a movie out of view, which keeps its frame but starts a new wait.
            entry.remainingDelay = entry.movie ? entry.movie->nextFrameDelay() : 0;
            entry.missedTicks = 0;
        }
        ++it;
    }
}

MoviePool::MoviePool(QTextDocument *document)
    : QObject(document)
    , d_ptr(new MoviePoolPrivate(this, document))
{
}

MoviePool::~MoviePool()
{
    Q_D(MoviePool);
    // The movies are created without a parent, so nothing else deletes them.
    for (const MovieEntry &entry : std::as_const(d->movies))
        delete entry.movie.data();
    delete d_ptr;
}

bool MoviePool::addMovie(const QString &name, const QString &fileName, bool replace)
{
    Q_D(MoviePool);
    if (d->updateMethodIndex < 0)
        return false;
    auto it = d->movies.find(name);
    if (it == d->movies.end()) {
        auto *movie = new QMovie(fileName);
        if (!isAnimated(fileName, *movie)) {
            delete movie;
            return false;
        }
        d->movies.insert(name, MovieEntry { movie, 0, 0 });
    } else if (!replace) {
        // The running movie is kept with its current frame and delay.
        return true;
    } else {
        delete it->movie.data();
        it->movie = new QMovie(fileName);
        it->missedTicks = 0;
    }
    if (!d->timer.isActive())
        d->timer.start(TickInterval, this);
    return true;
}

QImage MoviePool::image(const QString &name) const
{
    Q_D(const MoviePool);
    const auto it = d->movies.constFind(name);
    if (it == d->movies.constEnd() || !it->movie)
        return QImage();
    return it->movie->currentImage();
}

bool MoviePool::contains(const QString &name) const
{
    Q_D(const MoviePool);
    return d->movies.contains(name);
}

bool MoviePool::isRunning() const
{
    Q_D(const MoviePool);
    return d->timer.isActive();
}

void MoviePool::timerEvent(QTimerEvent *)
{
    Q_D(MoviePool);
    d->tick();
}
