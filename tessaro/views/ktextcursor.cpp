/*
 * Extends QTextCursor with insertion of links, images and stored fragments, marking animated
 * images with a format property. Image files go through registerImageFile(), which tries the
 * document's MoviePool first and falls back to a plain QImage, adding the result as a document
 * resource under its path. Resources are added before the text that refers to them is inserted.
 * Cursors on one document find the same pool through a document property, and each keeps its own
 * cached pointer to it.
 */
#include "ktextcursor.h"

#include "kutility.h"
#include "moviepool.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QTextDocument>
#include <QtGui/QTextDocumentFragment>

// The guarded pointer turns null when the pool is destroyed, so moviePool() then looks it up again
// instead of using a dangling address.
struct KTextCursorCache {
    QPointer<MoviePool> pool;
};

KTextCursor::KTextCursor()
    : m_cache(new KTextCursorCache)
{
}

KTextCursor::KTextCursor(const QTextCursor &cursor)
    : QTextCursor(cursor)
    , m_cache(new KTextCursorCache)
{
}

// Each cursor deletes its own cache in the destructor, so a copy gets a new cache object holding
// the same pool pointer.
KTextCursor::KTextCursor(const KTextCursor &other)
    : QTextCursor(other)
    , m_cache(new KTextCursorCache(*other.m_cache))
{
}

KTextCursor::~KTextCursor()
{
    delete m_cache;
}

KTextCursor &KTextCursor::operator=(const QTextCursor &cursor)
{
    const QTextDocument *before = document();
    QTextCursor::operator=(cursor);
    // A pool belongs to one document. Moving within the same document keeps the cached pointer;
    // switching to another drops it, and the next moviePool() call looks it up.
    if (document() != before)
        m_cache->pool.clear();
    return *this;
}

KTextCursor &KTextCursor::operator=(const KTextCursor &other)
{
    if (this != &other) {
        QTextCursor::operator=(other);
        m_cache->pool = other.m_cache->pool;
    }
    return *this;
}

// Returns null when the cursor has no document, or when the "movies" property holds something that
// is not a MoviePool. The first cursor to ask creates the pool and stores it in the property as a
// QObject pointer, which is why later cursors read it back with qobject_cast.
MoviePool *KTextCursor::moviePool()
{
    if (m_cache->pool)
        return m_cache->pool;
    QTextDocument *doc = document();
    if (!doc)
        return nullptr;
    const QVariant stored = doc->property("movies");
    MoviePool *pool = nullptr;
    if (!stored.isValid()) {
        pool = new MoviePool(doc);
        doc->setProperty("movies", QVariant::fromValue<QObject *>(pool));
    } else {
        pool = qobject_cast<MoviePool *>(stored.value<QObject *>());
    }
    m_cache->pool = pool;
    return pool;
}

// The result tells whether the file was taken as a movie, not whether it was loaded: a still image
// is registered and still gives false, as does an unreadable file, which adds no resource.
bool KTextCursor::registerImageFile(const QString &path)
{
    QTextDocument *doc = document();
    if (!doc)
        return false;
    MoviePool *pool = moviePool();
    if (pool && pool->addMovie(path, path, false)) {
        doc->addResource(QTextDocument::ImageResource, QUrl(path), pool->image(path));
        return true;
    }
    const QImage image(path);
    if (!image.isNull())
        doc->addResource(QTextDocument::ImageResource, QUrl(path), image);
    return false;
}

void KTextCursor::insertText(const QString &text)
{
    QTextCursor::insertText(text);
}

void KTextCursor::insertText(const QString &text, const QTextCharFormat &format)
{
    QTextCursor::insertText(text, format);
}

void KTextCursor::insertText(const QString &text, const QColor &color, bool underline)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    format.setFontUnderline(underline);
    QTextCursor::insertText(text, format);
}

void KTextCursor::insertText(const QString &text, const QColor &color, const QFont &font)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QBrush(color));
    QTextCursor::insertText(text, format);
}

// The href and the optional key are stored in a copy of the format, so the caller's format stays
// unchanged. An empty key leaves the property unset rather than storing an empty value.
void KTextCursor::insertText(
    const QString &text, const QTextCharFormat &format, const QString &href, const QString &key)
{
    QTextCharFormat link(format);
    link.setAnchor(true);
    link.setAnchorNames({ text });
    link.setAnchorHref(href);
    if (!key.isEmpty())
        link.setProperty(KRichText::LinkKeyProperty, key);
    QTextCursor::insertText(text, link);
}

void KTextCursor::insertText(const QString &text, const QColor &color, const QString &href,
    const QString &key, bool underline)
{
    QTextCharFormat format;
    format.setFontUnderline(underline);
    format.setForeground(QBrush(color));
    insertText(text, format, href, key);
}

void KTextCursor::insertHtml(const QString &html)
{
    QTextCursor::insertHtml(html);
}

// Keys are the image names used in the HTML. Null images are skipped, so they do not replace a
// resource already stored under that name.
void KTextCursor::insertHtml(const QString &html, const QMap<QString, QImage> &images)
{
    if (QTextDocument *doc = document()) {
        for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
            if (!it.value().isNull())
                doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
        }
    }
    QTextCursor::insertHtml(html);
}

// Maps image names in the HTML to file paths. After the insertion, the new range is scanned for
// image placeholders, and those whose name is in the map are switched to the file path. The cursor
// ends after the inserted content with no selection.
void KTextCursor::insertHtml(const QString &html, const QMap<QString, QString> &images)
{
    for (auto it = images.constBegin(); it != images.constEnd(); ++it)
        registerImageFile(it.value());

    const int p0 = position();
    QTextCursor::insertHtml(html);
    const int p1 = position();
    if (!images.isEmpty() && p1 > p0) {
        setPosition(p0);
        setPosition(p1, KeepAnchor);
        const QString inserted = selectedText();
        // An image takes one character in the document, so an index in the selected text is an
        // offset from p0: with p0 = 10 and i = 3, positions 13 to 14 are selected. Changing
        // formats leaves the text length alone, so later offsets stay valid.
        for (int i = inserted.indexOf(QChar::ObjectReplacementCharacter); i >= 0;
             i = inserted.indexOf(QChar::ObjectReplacementCharacter, i + 1)) {
            setPosition(p0 + i);
            setPosition(p0 + i + 1, KeepAnchor);
            QTextImageFormat format = charFormat().toImageFormat();
            const auto path = images.constFind(format.name());
            if (path == images.constEnd())
                continue;
            // The original name must be saved before setName() replaces it with the path.
            format.setProperty(KRichText::ImageSourceProperty, format.name());
            format.setName(path.value());
            format.setProperty(KRichText::AnimatedImageProperty, true);
            setCharFormat(format);
        }
    }
    setPosition(p1);
}

void KTextCursor::insertImage(const QString &name, const QTextImageFormat &format)
{
    QTextImageFormat image(format);
    image.setName(name);
    // A source name set by the caller wins; otherwise the image's own name serves as its source.
    if (!image.hasProperty(KRichText::ImageSourceProperty))
        image.setProperty(KRichText::ImageSourceProperty, name);
    if (registerImageFile(name))
        image.setProperty(KRichText::AnimatedImageProperty, true);
    QTextCursor::insertImage(image);
}

void KTextCursor::insertImage(const QString &name)
{
    insertImage(name, name);
}

void KTextCursor::insertImage(const QString &name, const QString &sourceName)
{
    QTextImageFormat format;
    format.setName(name);
    format.setProperty(KRichText::ImageSourceProperty, sourceName);
    insertImage(name, format);
}

void KTextCursor::insertImage(
    const QString &name, const QString &sourceName, const QString &href, const QString &key)
{
    QTextImageFormat format;
    format.setAnchor(true);
    format.setAnchorHref(href);
    format.setName(name);
    format.setProperty(KRichText::ImageSourceProperty, sourceName);
    if (!key.isEmpty())
        format.setProperty(KRichText::LinkKeyProperty, key);
    insertImage(name, format);
}

// Takes the pixels from memory, so no file is read and the animated property is left as the
// caller's format has it.
void KTextCursor::insertImage(
    const QString &name, const QImage &image, const QTextImageFormat &format)
{
    QTextImageFormat copy(format);
    copy.setName(name);
    if (!copy.hasProperty(KRichText::ImageSourceProperty))
        copy.setProperty(KRichText::ImageSourceProperty, name);
    if (QTextDocument *doc = document())
        doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextCursor::insertImage(copy);
}

// Works on the caller's list: formats of animated images are changed in place. Empty fragments are
// skipped first because the first character is read to recognize an image.
void KTextCursor::insertFragment(QList<QPair<QString, QTextCharFormat>> &fragments)
{
    for (auto &fragment : fragments) {
        if (fragment.first.isEmpty())
            continue;
        QTextCharFormat &format = fragment.second;
        if (fragment.first.at(0) == QChar::ObjectReplacementCharacter) {
            const QString name = format.toImageFormat().name();
            if (!name.isEmpty() && registerImageFile(name))
                format.setProperty(KRichText::AnimatedImageProperty, true);
        }
        QTextCursor::insertText(fragment.first, format);
    }
}

void KTextCursor::insertFragment(const QByteArray &data)
{
    // The overload takes a non-const reference, so the decoded list needs a named variable.
    QList<QPair<QString, QTextCharFormat>> fragments = KUtility::fragmentsFromByteArray(data);
    insertFragment(fragments);
}
