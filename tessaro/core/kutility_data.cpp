/*
 * Converts text fragments to and from a byte payload, keeps images as files under derived names,
 * and offers a checksum, locale text conversion and a search of object trees. Writing a payload
 * leans on Qt's stream operators, while reading goes from fragmentsFromByteArray to readFormat and
 * then readVariant, which calls itself through the list and map readers. Each reader returns false
 * at the first error, and its caller then gives up the value it was building. The image helpers
 * share nothing but the file system: a file already at the derived path is returned instead of
 * being written again.
 */
#include "kutility.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringEncoder>
#include <QtCore/QtEndian>
#include <QtGui/QBrush>
#include <QtGui/QImage>
#include <QtGui/QMovie>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsView>

#include <array>
#include <cstring>

namespace {

// --- Reading the fragment payload from outside (the clipboard, drops)
//
// Qt's stream operators trust the element counts they read (lists reserve the claimed size up
// front) and recurse without limit into nested variants. The payload comes from other
// programs, so the containers are read here instead, with counts that only bound a loop and
// a limit on nesting; other values go to Qt only for types whose stream form is flat.

constexpr int MaxNesting = 256;

// The list names what may be handed to Qt's own reader. A type missing here and without a case in
// readVariant makes the read fail, so a new property type has to be added in one of the two
// places.
bool isFlatType(int typeId)
{
    switch (typeId) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QColor:
    case QMetaType::QTextLength:
    case QMetaType::QTransform:
    case QMetaType::QImage:
        return true;
    default:
        return false;
    }
}

// readVariant passes the style byte of a brush here, before Qt has read anything of that brush.
bool isGradientStyle(int style)
{
    return style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern
        || style == Qt::ConicalGradientPattern;
}

// Declared ahead because readElement and readVariant call each other.
bool readVariant(QDataStream &s, int depth, QVariant &out);

// Variants go back through readVariant, so that nesting is still counted; strings and byte arrays
// are read directly by Qt. The depth is passed on unchanged because readList has already added
// one.
template <typename Element> bool readElement(QDataStream &s, int depth, Element &out)
{
    if constexpr (std::is_same_v<Element, QVariant>)
        return readVariant(s, depth, out);
    s >> out;
    return s.status() == QDataStream::Ok;
}

template <typename List> bool readList(QDataStream &s, int depth, List &list)
{
    quint32 count = 0;
    s >> count;
    // The claimed count reserves nothing. With a count of 4000000000 and data for two elements,
    // the third read fails and ends the loop.
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        typename List::value_type element;
        if (!readElement(s, depth + 1, element))
            return false;
        list.append(element);
    }
    return s.status() == QDataStream::Ok;
}

template <typename Map> bool readMap(QDataStream &s, int depth, Map &map)
{
    quint32 count = 0;
    s >> count;
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        QString key;
        QVariant value;
        s >> key;
        if (s.status() != QDataStream::Ok || !readVariant(s, depth + 1, value))
            return false;
        // A key that occurs twice keeps its later value.
        map.insert(key, value);
    }
    return s.status() == QDataStream::Ok;
}

// Reads the header that readVariant only peeked at, then lets the given reader take the contents.
// The null flag is consumed to keep the stream in step but is not used. The result is wrapped in a
// variant only after the whole container was read.
template <typename Container>
bool readContainer(
    QDataStream &s, int depth, QVariant &out, bool (*read)(QDataStream &, int, Container &))
{
    quint32 typeId = 0;
    qint8 isNull = 0;
    s >> typeId >> isNull;
    Container container;
    if (!read(s, depth, container))
        return false;
    out = QVariant::fromValue(container);
    return true;
}

// Decides from the type id who reads the value, before anything is consumed. Properties of a
// format start at depth 0 and each container adds one, so a value at depth 256 is still read and
// one at 257 is refused.
bool readVariant(QDataStream &s, int depth, QVariant &out)
{
    if (depth > MaxNesting)
        return false;
    // A variant starts with its quint32 type id and a qint8 null flag.
    std::array<char, 6> head {};
    // Peeking leaves the position alone, so readContainer or the stream operator below still finds
    // the complete header. The sixth byte is the first one of the value, which for a brush is its
    // style. Five bytes are enough for the other types.
    const qint64 seen = s.device()->peek(head.data(), qint64(head.size()));
    if (seen < 5)
        return false;
    const int typeId = int(qFromBigEndian<quint32>(head.data()));
    switch (typeId) {
    case QMetaType::QVariantList:
        return readContainer<QVariantList>(s, depth, out, readList<QVariantList>);
    case QMetaType::QStringList:
        return readContainer<QStringList>(s, depth, out, readList<QStringList>);
    case QMetaType::QByteArrayList:
        return readContainer<QByteArrayList>(s, depth, out, readList<QByteArrayList>);
    case QMetaType::QVariantMap:
        return readContainer<QVariantMap>(s, depth, out, readMap<QVariantMap>);
    case QMetaType::QVariantHash:
        return readContainer<QVariantHash>(s, depth, out, readMap<QVariantHash>);
    case QMetaType::QBrush:
        // Gradient stops come with a trusted count; solid, pattern and texture brushes (the
        // texture is stored as an image) are flat.
        if (seen < 6 || isGradientStyle(quint8(head[5])))
            return false;
        break;
    default:
        if (!isFlatType(typeId))
            return false;
        break;
    }
    // Reached only by flat types and by brushes without a gradient.
    s >> out;
    return s.status() == QDataStream::Ok;
}

// A QTextFormat as its stream operator writes it: the qint32 format type, then the property
// map as a quint32 count and (qint32 key, QVariant) pairs.
bool readFormat(QDataStream &s, QTextCharFormat &format)
{
    qint32 type = 0;
    quint32 count = 0;
    s >> type >> count;
    QTextFormat read(type);
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        qint32 key = 0;
        QVariant value;
        s >> key;
        // Each property starts again at depth 0, so the nesting limit applies to one property, not
        // to the format as a whole.
        if (s.status() != QDataStream::Ok || !readVariant(s, 0, value))
            return false;
        read.setProperty(key, value);
    }
    // Also catches a header that was cut short, where the loop never ran.
    if (s.status() != QDataStream::Ok)
        return false;
    // Assigned last, so a failed read leaves the caller's format as it was.
    format = read.toCharFormat();
    return true;
}

// Entry n is what remains of the byte n after eight shift steps with the reflected CRC-32
// polynomial. For n = 128, seven steps only shift it down to 1, and the eighth gives 0xEDB88320.
constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table {};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> crcTable = makeCrcTable();

// A length of -1 asks for a count up to the terminating zero. Another length is taken as given, so
// zeros inside the text are kept.
template <typename Char> int lengthOf(const Char *text, int len)
{
    if (len != -1)
        return len;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

// Each fragment is streamed into a byte array of its own, and the list of these arrays is the
// payload. The length in front of each array lets the reader skip past a fragment it can't decode.
QByteArray KUtility::fragmentsToByteArray(const QList<QPair<QString, QTextCharFormat>> &fragments)
{
    QList<QByteArray> elements;
    elements.reserve(fragments.size());
    for (const auto &fragment : fragments) {
        QByteArray element;
        QDataStream s(&element, QIODevice::WriteOnly);
        // The cast selects the operator for QTextFormat, whose layout is the one readFormat
        // expects.
        s << fragment.first << static_cast<const QTextFormat &>(fragment.second);
        elements.append(element);
    }
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    s << elements;
    return data;
}

// Works in two passes: first the payload is cut into elements, then each element is decoded alone.
// Damage to the outer layer discards everything, while damage inside an element costs only that
// fragment's text or format.
QList<QPair<QString, QTextCharFormat>> KUtility::fragmentsFromByteArray(const QByteArray &data)
{
    QList<QByteArray> elements;
    {
        QDataStream s(data);
        quint32 count = 0;
        s >> count;
        // A count that is too high is tolerated when the data ends between elements: a count of 5
        // in front of two whole elements gives two.
        for (quint32 i = 0; i < count && !s.atEnd(); ++i) {
            QByteArray element;
            s >> element;
            // An element cut short means the payload was truncated: none of it is used.
            if (s.status() != QDataStream::Ok)
                return {};
            elements.append(element);
        }
    }

    QList<QPair<QString, QTextCharFormat>> fragments;
    fragments.reserve(elements.size());
    for (const QByteArray &element : std::as_const(elements)) {
        QDataStream s(element);
        QString text;
        QTextCharFormat format;
        s >> text;
        // A bad text gives an empty fragment, and a bad format leaves the text with a default
        // format. An entry is appended either way, so the result has as many fragments as there
        // were elements.
        if (s.status() != QDataStream::Ok)
            text.clear();
        else if (!readFormat(s, format))
            format = QTextCharFormat();
        fragments.append(qMakePair(text, format));
    }
    return fragments;
}

// The file name is joined directly to dir, so a caller who wants the file inside that folder has
// to end dir with a slash. An empty result means a null image or a failed save.
QString KUtility::saveImageToMd5File(const QImage &image, const QString &dir)
{
    if (image.isNull())
        return QString();
    if (!dir.isEmpty() && !QDir(dir).exists())
        QDir().mkpath(dir);
    // The digest is taken from the pixels in memory, not from the encoded JPEG, so the file name
    // is known before anything is encoded.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()),
        QCryptographicHash::Md5);
    const QString path = dir + QString::fromLatin1(digest.toHex()) + QLatin1String(".jpg");
    if (QFile::exists(path))
        return path;
    return image.save(path, nullptr, 90) ? path : QString();
}

// Lays the frames side by side in one image. The frame count is part of the name, so a reader can
// work out the frame width: "a.gif" with 12 frames becomes "a.gif.12.png".
QString KUtility::convertGIFToPNG(const QString &gifPath)
{
    QMovie movie(gifPath);
    if (!movie.isValid())
        return QString();
    const int frames = movie.frameCount();
    const QString path = QStringLiteral("%1.%2.png").arg(gifPath).arg(frames);
    if (QFile::exists(path))
        return path;
    if (frames <= 0 || !movie.jumpToFrame(0))
        return QString();
    const QSize frameSize = movie.currentImage().size();

    // Twelve frames of 32 by 32 make a strip of 384 by 32. The image is null if it can't be
    // allocated.
    QImage strip(frameSize.width() * frames, frameSize.height(), QImage::Format_ARGB32);
    if (strip.isNull())
        return QString();
    // A new image has undefined pixels. Clearing it also leaves an empty cell for a frame that
    // can't be reached below.
    strip.fill(Qt::transparent);
    {
        // The block ends the painter before the strip is saved.
        QPainter painter(&strip);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < frames; ++i) {
            if (movie.jumpToFrame(i))
                painter.drawImage(i * frameSize.width(), 0, movie.currentImage());
        }
    }
    return strip.save(path) ? path : QString();
}

// Start with 0 and pass the previous result to continue over further data; the inversions on
// leaving and entering cancel out. For the single byte 0xFF, the value 0xFFFFFFFF selects entry 0,
// becomes 0x00FFFFFF and is returned as 0xFF000000.
unsigned int KUtility::crc32(unsigned int crc, const unsigned char *data, int len)
{
    if (len <= 0 || !data)
        return crc;
    quint32 value = ~quint32(crc);
    for (int i = 0; i < len; ++i)
        value = (value >> 8) ^ crcTable[(value ^ data[i]) & 0xFF];
    return ~value;
}

// Returns 1 if out received any text and 0 if it is empty, which covers null and empty input
// alike.
int KUtility::WtoA(const ushort *text, int len, std::string &out)
{
    out.clear();
    if (!text)
        return 0;
    const QStringView view(reinterpret_cast<const char16_t *>(text), lengthOf(text, len));
    // The encoder says how much room the locale's encoding can need: UTF-8 takes three bytes
    // for one Chinese character.
    QStringEncoder encoder(QStringConverter::System);
    out.resize(std::size_t(encoder.requiredSpace(view.size())));
    char *end = encoder.appendToBuffer(out.data(), view);
    // The buffer was sized for the worst case, so it is cut back to what was written.
    out.resize(std::size_t(end - out.data()));
    return out.empty() ? 0 : 1;
}

// The counterpart of WtoA, with the same length rule and return values.
int KUtility::AtoW(const char *text, int len, std::basic_string<ushort> &out)
{
    out.clear();
    if (!text)
        return 0;
    const QByteArrayView view(text, lengthOf(text, len));
    QStringDecoder decoder(QStringConverter::System);
    out.resize(std::size_t(decoder.requiredSpace(view.size())));
    QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(out.data()), view);
    out.resize(std::size_t(end - reinterpret_cast<QChar *>(out.data())));
    return out.empty() ? 0 : 1;
}

// Looks at the direct children first and then searches below each in turn; the root itself is
// never a match. If children A and B don't match, something deep under A is found before a direct
// child of B. A null name matches the first child.
QObject *KUtility::findObject(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    const QObjectList &children = root->children();
    for (QObject *child : children) {
        if (name.isNull() || child->objectName() == name)
            return child;
    }
    for (QObject *child : children) {
        if (QObject *found = findObject(child, name))
            return found;
    }
    return nullptr;
}

QObject *KUtility::findObjectByPath(QObject *root, const QString &path)
{
    if (path.isEmpty() || !root)
        return nullptr;
    QString cleaned = path;
    // Both spellings of the current folder are dropped before the slashes are unified:
    // ".\panel\ok" becomes "panel/ok".
    cleaned.remove(QLatin1String(".\\"));
    cleaned.remove(QLatin1String("./"));
    cleaned.remove(QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = cleaned.split(QLatin1Char('/'));

    QObject *current = root;
    // A leading ":" moves the starting point: to the view of a KWidget, or to the topmost parent
    // of an object that is not a widget. Other widgets remain the starting point themselves.
    if (parts.first() == QLatin1String(":")) {
        parts.removeFirst();
        if (current->inherits("KWidget")) {
            // Through the meta-object, so this file needs nothing else of the widget class.
            QGraphicsView *view = nullptr;
            QMetaObject::invokeMethod(
                current, "view", Qt::DirectConnection, Q_RETURN_ARG(QGraphicsView *, view));
            current = view;
        } else if (!current->isWidgetType()) {
            while (current->parent())
                current = current->parent();
        }
    }
    // Each part is searched for in the whole subtree, so levels may be left out of a path. There
    // is no going back: if the first "panel" found has no "ok" below it, a second "panel" is not
    // tried.
    for (const QString &part : std::as_const(parts)) {
        current = findObject(current, part);
        if (!current)
            return nullptr;
    }
    return current;
}
