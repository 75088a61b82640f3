// Clipboard, drag and drop and fragment lists of the rich text editor.
#include "ktextcursor.h"
#include "kutility.h"
#include "qtextbrowserex.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextDocumentFragment>

#include <algorithm>

namespace {
using Fragments = QList<QPair<QString, QTextCharFormat>>;

// Largest image file that a foreign payload may name.
constexpr qint64 MaxForeignImageFileSize = 32 * 1024 * 1024;

int s_droppedImageCounter = 1;

// Data made by an editor of this process: its images may be taken from the document it was
// copied from, which foreign data cannot name.
class TextEditMimeData : public QMimeData {
public:
    QPointer<QTextDocument> sourceDocument;
};

QString localPathOf(const QString &name)
{
    const QUrl url(name);
    return url.isLocalFile() ? url.toLocalFile() : name;
}

// A file that data of another program names may be read only when it is a regular file of
// sane size; never a device, a pipe or a folder, which the document's resource loader would
// read blindly.
bool isReadableForeignFile(const QFileInfo &file)
{
    return file.isFile() && file.size() <= MaxForeignImageFileSize;
}

// An image name from a payload of another program resolves only to an image the document
// already holds or to an existing, readable image file.
bool foreignImageNameResolves(QTextDocument *doc, const QString &name)
{
    if (name.isEmpty())
        return false;
    const QFileInfo file(localPathOf(name));
    if (file.exists())
        return isReadableForeignFile(file) && QImageReader(file.filePath()).canRead();
    if (QUrl(name).scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return false;
    return doc->resource(QTextDocument::ImageResource, QUrl(name)).isValid();
}

Fragments readPayload(const QMimeData *source)
{
    return KUtility::fragmentsFromByteArray(source->data(QLatin1String(KRichText::MimeFormat)));
}
} // namespace

void QTextBrowserEx::getTextFragments(int start, int length, Fragments &fragments) const
{
    const int end = start + length;
    const QTextDocument *doc = document();
    QTextBlock block = doc->findBlock(start);
    const int last = doc->findBlock(end).blockNumber();
    if (!doc->findBlock(end).isValid())
        return;
    while (block.isValid() && block.blockNumber() <= last) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int fp = fragment.position();
            const int fe = fp + fragment.length();
            if (fe <= start)
                continue;
            if (end <= fp)
                return;
            const QString t = fragment.text();
            QString cut;
            if (fp < start)
                cut = end < fe ? t.mid(start - fp, length) : t.mid(start - fp);
            else
                cut = end < fe ? t.left(end - fp) : t;
            fragments.append(qMakePair(cut, fragment.charFormat()));
        }
        block = block.next();
        if (!block.isValid())
            return;
        fragments.append(qMakePair(QStringLiteral("\r\n"), QTextCharFormat()));
    }
}

void QTextBrowserEx::getTextFragments(Fragments &fragments) const
{
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::Document);
    getTextFragments(
        cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), fragments);
}

void QTextBrowserEx::getSelectTextFragments(Fragments &fragments) const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    getTextFragments(
        cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), fragments);
}

QMimeData *QTextBrowserEx::createMimeDataFromSelection() const
{
    auto *data = new TextEditMimeData;
    data->sourceDocument = document();
    const QTextDocumentFragment selection = textCursor().selection();
    data->setHtml(selection.toHtml());
    data->setText(selection.toPlainText());
    Fragments fragments;
    getSelectTextFragments(fragments);
    data->setData(QLatin1String(KRichText::MimeFormat), KUtility::fragmentsToByteArray(fragments));
    return data;
}

bool QTextBrowserEx::canInsertFromMimeData(const QMimeData *source) const
{
    // Any kind the flags allow will do.
    const EPasteFlags flags = m_pasteFlags;
    return ((flags & Custom) && !readPayload(source).isEmpty())
        || ((flags & Html) && source->hasHtml()) || ((flags & Image) && source->hasImage())
        || ((flags & Url) && source->hasUrls()) || ((flags & Text) && source->hasText());
}

void QTextBrowserEx::cutInsertionToMaxLength(int start, int end)
{
    if (m_maxLength == -1)
        return;
    QTextDocument *doc = document();
    // Follows the removals.
    QTextCursor endMark(doc);
    endMark.setPosition(end);
    QTextCursor cut(doc);
    for (;;) {
        const int excess = doc->characterCount() - 1 - m_maxLength;
        const int inserted = endMark.position() - start;
        if (excess <= 0 || inserted <= 0)
            return;
        const int before = doc->characterCount();
        cut.setPosition(endMark.position() - qMin(excess, inserted));
        cut.setPosition(endMark.position(), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        if (doc->characterCount() < before)
            continue;
        // Should a cut take nothing away (a selection of table cells empties the cells but
        // keeps them), the whole insertion goes, so the document never stays over the limit.
        cut.setPosition(start);
        cut.setPosition(endMark.position(), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        return;
    }
}

QVariant QTextBrowserEx::loadResource(int type, const QUrl &name)
{
    if (!m_foreignInsertion)
        return QTextBrowser::loadResource(type, name);
    // A data URL carries its content; the document decodes it.
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QVariant();
    const QFileInfo file(localPathOf(name.toString()));
    if (!file.exists())
        return QVariant();
    QByteArray content;
    if (isReadableForeignFile(file)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly))
            content = f.readAll();
    }
    // Never null: the document would then read the file itself.
    return content;
}

void QTextBrowserEx::removeForeignImages(int start, int end)
{
    QTextDocument *doc = document();
    QList<int> refused;
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()
                || foreignImageNameResolves(doc, format.toImageFormat().name()))
                continue;
            const int from = qMax(fragment.position(), start);
            const int to = qMin(fragment.position() + fragment.length(), end);
            for (int position = from; position < to; ++position)
                refused.append(position);
        }
    }
    // From the back, so that the positions still to come stay where they were.
    QTextCursor cut(doc);
    for (auto it = refused.crbegin(); it != refused.crend(); ++it) {
        cut.setPosition(*it);
        cut.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
}

void QTextBrowserEx::insertFiles(KTextCursor &cursor, const QList<QUrl> &urls)
{
    const QList<QByteArray> imageFormats = QImageReader::supportedImageFormats();
    for (const QUrl &url : urls) {
        const QString file = url.toLocalFile();
        const QFileInfo info(file);
        if (imageFormats.contains(info.suffix().toLower().toLatin1())) {
            if (isReadableForeignFile(info))
                cursor.insertImage(url.toString(), file);
            continue;
        }
        // Only regular files of sane size are read, as UTF-8 text.
        if (file.isEmpty() || !info.isFile() || info.size() > MaxDroppedTextFileSize)
            continue;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString content = QString::fromUtf8(f.readAll());
        fitToRoom(content);
        cursor.insertText(content);
    }
}

void QTextBrowserEx::insertFromMimeData(const QMimeData *source)
{
    const EPasteFlags flags = m_pasteFlags;
    if (!flags || !source)
        return;
    KTextCursor cursor(textCursor());
    QTextDocument *doc = document();

    Fragments fragments;
    if (flags & Custom)
        fragments = readPayload(source);
    if (!fragments.isEmpty()) {
        const auto *own = dynamic_cast<const TextEditMimeData *>(source);
        QTextDocument *origin = own ? own->sourceDocument.data() : nullptr;
        int room = m_maxLength == -1 ? INT_MAX : roomForInsertion();
        for (auto &fragment : fragments) {
            QString &txt = fragment.first;
            const QTextCharFormat &fmt = fragment.second;
            if (txt.isEmpty() || room <= 0)
                continue;
            if (txt.length() > room)
                txt.truncate(room);
            bool handled = false;
            QTextCursor &plain = cursor;
            Q_EMIT insertMimiData(plain, txt, fmt, handled);
            if (handled)
                continue;
            if (txt.at(0) != QChar::ObjectReplacementCharacter) {
                cursor.insertText(txt, fmt);
                room -= txt.length();
                continue;
            }
            const QTextImageFormat image = fmt.toImageFormat();
            if (!image.isValid() || !fmt.isImageFormat())
                continue;
            QString name = image.property(KRichText::ImageSourceProperty).toString();
            if (name.isEmpty())
                name = image.name();
            if (origin && origin != doc) {
                // Images of the document copied from travel with the copy.
                const QVariant resource
                    = origin->resource(QTextDocument::ImageResource, QUrl(image.name()));
                if (resource.isValid() && !QFileInfo::exists(localPathOf(name)))
                    doc->addResource(QTextDocument::ImageResource, QUrl(name), resource);
            } else if (!origin && !foreignImageNameResolves(doc, name)) {
                continue;
            }
            for (int i = 0; i < txt.length(); ++i)
                cursor.insertImage(name, image);
            room -= txt.length();
        }
        setTextCursor(cursor);
        return;
    }

    const QString html = source->html();
    const QString text = source->text();
    // Qt offers a URL list as text too, so dropped files are looked at before the text.
    const QList<QUrl> urls = source->hasUrls() ? source->urls() : QList<QUrl>();
    const bool localFiles = !urls.isEmpty()
        && std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
    if (!html.isEmpty() && (flags & Html)) {
        // The HTML goes in whole and loses its end, so that what stays keeps its formatting;
        // undo takes back both at once. Its images follow the rule of a foreign payload.
        const QScopedValueRollback<bool> foreign(m_foreignInsertion, true);
        cursor.beginEditBlock();
        const int start = cursor.selectionStart();
        cursor.insertHtml(html);
        removeForeignImages(start, cursor.position());
        cutInsertionToMaxLength(start, cursor.position());
        cursor.endEditBlock();
    } else if (localFiles && (flags & Url)) {
        insertFiles(cursor, urls);
    } else if (!text.isEmpty() && (flags & Text)) {
        QString fitted = text;
        fitToRoom(fitted);
        cursor.insertText(fitted);
    } else if (source->hasImage() && (flags & Image)) {
        const QString name = QStringLiteral("dropped_image_%1").arg(s_droppedImageCounter++);
        cursor.insertImage(name, qvariant_cast<QImage>(source->imageData()), QTextImageFormat());
    } else if (!urls.isEmpty() && (flags & Url)) {
        insertFiles(cursor, urls);
    } else if ((flags & (Html | Text)) == (Html | Text)) {
        // Qt's own insertion knows rich formats that carry no HTML (markdown, Qt's rich text).
        const QScopedValueRollback<bool> foreign(m_foreignInsertion, true);
        QTextCursor group(doc);
        group.beginEditBlock();
        const int start = textCursor().selectionStart();
        QTextBrowser::insertFromMimeData(source);
        removeForeignImages(start, textCursor().position());
        cutInsertionToMaxLength(start, textCursor().position());
        group.endEditBlock();
        return;
    }
    setTextCursor(cursor);
}
