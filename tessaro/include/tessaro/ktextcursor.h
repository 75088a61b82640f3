#pragma once

#include "tessaro_global.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtGui/QTextFormat>

class MoviePool;
struct KTextCursorCache;

// Properties that the rich text components keep on character formats.
namespace KRichText {
enum Property {
    // The name under which an image was inserted (QString).
    ImageSourceProperty = QTextFormat::UserProperty + 1,
    // The key of a link; the anchor href holds its value (QString).
    LinkKeyProperty = QTextFormat::UserProperty + 2,
    // The image is animated by the document's movie pool (bool).
    AnimatedImageProperty = QTextFormat::UserProperty + 3,
    // Id of an inline text object; 0 or absent means none (unsigned).
    TextObjectIdProperty = 1000
};
// The clipboard and drag format that carries a fragment list.
inline constexpr char MimeFormat[] = "MIME/TextEdit";
} // namespace KRichText

// A text cursor whose insertions follow the rich text conventions: linked text with keys,
// images registered as document resources, animated images and fragment lists.
class TESSARO_EXPORT KTextCursor : public QTextCursor {
public:
    KTextCursor();
    KTextCursor(const QTextCursor &cursor);
    KTextCursor(const KTextCursor &other);
    ~KTextCursor();
    KTextCursor &operator=(const QTextCursor &cursor);
    KTextCursor &operator=(const KTextCursor &other);

    // The document's movie pool, made on first use.
    MoviePool *moviePool();

    void insertText(const QString &text);
    void insertText(const QString &text, const QTextCharFormat &format);
    void insertText(const QString &text, const QColor &color, bool underline);
    void insertText(const QString &text, const QColor &color, const QFont &font);
    void insertText(const QString &text, const QTextCharFormat &format, const QString &href,
        const QString &key);
    void insertText(const QString &text, const QColor &color, const QString &href,
        const QString &key, bool underline);

    void insertHtml(const QString &html);
    void insertHtml(const QString &html, const QMap<QString, QImage> &images);
    // images maps the names the HTML uses to image files.
    void insertHtml(const QString &html, const QMap<QString, QString> &images);

    void insertImage(const QString &name, const QTextImageFormat &format);
    void insertImage(const QString &name);
    void insertImage(const QString &name, const QString &sourceName);
    void insertImage(
        const QString &name, const QString &sourceName, const QString &href, const QString &key);
    void insertImage(const QString &name, const QImage &image, const QTextImageFormat &format);

    void insertFragment(QList<QPair<QString, QTextCharFormat>> &fragments);
    void insertFragment(const QByteArray &data);

private:
    // Registers the image file under its own name (animated when the pool takes it); true
    // when the pool animates it.
    bool registerImageFile(const QString &path);

    KTextCursorCache *m_cache;
};
