/*
 * Reads, edits and writes desktop entry files as a list of lines, so comments, blank lines and
 * unknown text keep their places through a load and save. Values are stored in their escaped form:
 * the plain getters unescape on the way out and the plain setters escape on the way in, while the
 * raw ones pass the text through. Lookups go through one search that returns the first match in a
 * group. The Exec helpers work on text alone and add a second layer of quoting above the escaping.
 */
#include "desktopentry.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

const QString DesktopEntry::MainGroup = QStringLiteral("Desktop Entry");

bool DesktopEntry::load(const QString &path)
{
    // Cleared before the file is opened, so a failed load leaves an empty document and not the
    // previous one.
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // readAll() returns what it got before an error, so a partial read has to be told apart here.
    if (file.error() != QFileDevice::NoError)
        return false;
    parse(data);
    return true;
}

void DesktopEntry::parse(const QByteArray &data)
{
    m_lines.clear();
    // Editors on other systems like to start UTF-8 files with a byte-order mark.
    const QByteArray text = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    const QList<QByteArray> rows = text.split('\n');
    for (int i = 0; i < rows.size(); ++i) {
        QByteArray row = rows.at(i);
        // Carriage returns of CRLF files are dropped here and not restored; toByteArray() ends
        // lines with a line feed alone.
        if (row.endsWith('\r'))
            row.chop(1);
        // A final line end is not a line of its own.
        if (i == rows.size() - 1 && row.isEmpty())
            break;
        Line line;
        const QString text = QString::fromUtf8(row);
        const QString trimmed = text.trimmed();
        const int equals = text.indexOf(u'=');
        // Groups are tested first, so "[a=b]" is a group and not an entry.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            line.kind = Line::Group;
            line.text = trimmed.mid(1, trimmed.size() - 2);
        } else if (!trimmed.startsWith(u'#') && equals > 0
            && !text.left(equals).trimmed().isEmpty()) {
            line.kind = Line::Entry;
            // For "Name = x" equals is 5, the key is "Name" and the value "x"; it is saved as
            // "Name=x". Only blanks in front of the value go, trailing ones are part of it.
            line.key = text.left(equals).trimmed();
            QString value = text.mid(equals + 1);
            int start = 0;
            while (start < value.size() && (value.at(start) == u' ' || value.at(start) == u'\t'))
                ++start;
            line.value = value.mid(start);
        } else {
            line.text = text; // blank lines, comments and anything we do not understand
        }
        m_lines.append(line);
    }
}

// Each line gets a line feed, the last one too, even if the file read had none there. A byte-order
// mark is not written back.
QByteArray DesktopEntry::toByteArray() const
{
    QByteArray out;
    for (const Line &line : m_lines) {
        switch (line.kind) {
        case Line::Group:
            out += '[' + line.text.toUtf8() + ']';
            break;
        case Line::Entry:
            out += line.key.toUtf8() + '=' + line.value.toUtf8();
            break;
        case Line::Other:
            out += line.text.toUtf8();
            break;
        }
        out += '\n';
    }
    return out;
}

bool DesktopEntry::save(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // leaves the old file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = toByteArray();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool DesktopEntry::hasGroup(const QString &group) const
{
    for (const Line &line : m_lines) {
        if (line.kind == Line::Group && line.text == group)
            return true;
    }
    return false;
}

// Index of the first matching entry, or -1. Names are compared exactly, so "Name[de]" is a key of
// its own. Groups that appear twice are searched as one, and entries before the first header
// belong to none.
int DesktopEntry::find(const QString &group, const QString &key) const
{
    bool inGroup = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Line::Group)
            inGroup = line.text == group;
        else if (inGroup && line.kind == Line::Entry && line.key == key)
            return i;
    }
    return -1;
}

bool DesktopEntry::contains(const QString &group, const QString &key) const
{
    return find(group, key) >= 0;
}

// File order, with a repeated key listed once, since find() would return only its first entry
// anyway.
QStringList DesktopEntry::keys(const QString &group) const
{
    QStringList result;
    bool inGroup = false;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Group)
            inGroup = line.text == group;
        else if (inGroup && line.kind == Line::Entry && !result.contains(line.key))
            result.append(line.key);
    }
    return result;
}

// A missing key and an empty value both read as an empty string; contains() tells them apart.
QString DesktopEntry::rawValue(const QString &group, const QString &key) const
{
    const int index = find(group, key);
    return index < 0 ? QString() : m_lines.at(index).value;
}

QString DesktopEntry::value(const QString &group, const QString &key) const
{
    const int index = find(group, key);
    return index < 0 ? QString() : unescape(m_lines.at(index).value);
}

// Splits the raw text first and unescapes each item afterwards, because unescaping first would
// turn "\;" into a separator. The raw text "a\;b;c" gives "a;b" and "c".
QStringList DesktopEntry::listValue(const QString &group, const QString &key) const
{
    const QString raw = rawValue(group, key);
    QStringList items;
    QString current;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == u'\\' && i + 1 < raw.size()) {
            // Keep the escape for unescape(), which also knows "\;".
            current += c;
            current += raw.at(++i);
        } else if (c == u';') {
            items.append(unescape(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The closing semicolon is optional: "a;b" and "a;b;" both give two items. Empty items between
    // semicolons are kept.
    if (!current.isEmpty())
        items.append(unescape(current));
    return items;
}

bool DesktopEntry::boolValue(const QString &group, const QString &key) const
{
    // Only lower-case "true" counts; "1", "True" and a missing key are false.
    return value(group, key).trimmed() == QLatin1String("true");
}

// The text is stored as given and must already be escaped: a line feed in it would split the entry
// when the file is saved and read again.
void DesktopEntry::setRawValue(const QString &group, const QString &key, const QString &raw)
{
    const int index = find(group, key);
    if (index >= 0) {
        m_lines[index].value = raw;
        return;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.key = key;
    entry.value = raw;

    // Append after the last entry of the group, or start the group at the end of the file.
    int groupLine = -1;
    // With the lines [A], x=1, blank, [B], a new key of A goes to index 2, right after x=1, so the
    // blank line still separates the groups. In a group without entries it follows the header.
    int insertAt = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Line::Group) {
            if (groupLine >= 0)
                break;
            if (line.text == group)
                groupLine = insertAt = i;
        } else if (groupLine >= 0 && line.kind == Line::Entry) {
            insertAt = i;
        }
    }
    if (groupLine >= 0) {
        m_lines.insert(insertAt + 1, entry);
        return;
    }
    // A new group is set off by a blank line, unless the document is empty or already ends in one.
    if (!m_lines.isEmpty()
        && !(m_lines.last().kind == Line::Other && m_lines.last().text.trimmed().isEmpty()))
        m_lines.append(Line());
    Line header;
    header.kind = Line::Group;
    header.text = group;
    m_lines.append(header);
    m_lines.append(entry);
}

void DesktopEntry::setValue(const QString &group, const QString &key, const QString &value)
{
    setRawValue(group, key, escape(value));
}

void DesktopEntry::setListValue(const QString &group, const QString &key, const QStringList &values)
{
    QString raw;
    for (const QString &item : values) {
        QString escaped = escape(item);
        // Done after escape(), which would otherwise double the backslash added here. The items
        // "a;b" and "c" become "a\;b;c;".
        escaped.replace(u';', QLatin1String("\\;"));
        // Ending each item with a semicolon lets listValue() give back an empty last item as well.
        raw += escaped + u';';
    }
    setRawValue(group, key, raw);
}

// Takes out the first match only; a duplicate further down is then the one find() returns.
bool DesktopEntry::remove(const QString &group, const QString &key)
{
    const int index = find(group, key);
    if (index < 0)
        return false;
    m_lines.removeAt(index);
    return true;
}

// Inverse of unescape(). Trailing blanks need no escape because parse() keeps them, and semicolons
// are left to setListValue(), as they only matter in lists.
QString DesktopEntry::escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u' ' && i == 0)
            out += QLatin1String("\\s"); // a leading blank would be taken for padding
        else
            out += c;
    }
    return out;
}

QString DesktopEntry::unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and stays as it is.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Taking both characters in one step keeps an escaped backslash followed by n from being
        // read as a line feed.
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        case ';':
            out += u';';
            break;
        default:
            // Unknown escapes keep their backslash, so their text is not lost.
            out += c;
            out += next;
        }
    }
    return out;
}

// Makes one argument that splitExec() reads back unchanged: 50% $x becomes "50%% \$x", quotes
// included. The result has to be stored with setValue(), because its backslashes need the file's
// own escaping on top.
QString DesktopEntry::quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs its quotes, or it would vanish between the blanks.
    bool quote = argument.isEmpty();
    for (const QChar c : argument) {
        if (reserved.contains(c)) {
            quote = true;
            break;
        }
    }
    QString out;
    if (quote)
        out += u'"';
    for (const QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        // Percent signs are doubled with or without quotes, because field codes are expanded in
        // both.
        if (c == u'%')
            out += u'%';
        out += c;
    }
    if (quote)
        out += u'"';
    return out;
}

// Removes the field codes of one argument; false when it consisted of field codes only,
// so that it is dropped instead of passed on empty.
static bool expandFieldCodes(QString *argument)
{
    QString out;
    bool hadCode = false;
    const QString &in = *argument;
    for (int i = 0; i < in.size(); ++i) {
        // A percent sign at the very end starts no code and is kept.
        if (in.at(i) != u'%' || i + 1 == in.size()) {
            out += in.at(i);
            continue;
        }
        if (in.at(++i) == u'%') {
            out += u'%';
        } else {
            // Field codes (%f, %U, %i, ... and the deprecated ones) expand to what a launcher
            // supplies; unknown codes are invalid. Neither belongs to the command itself.
            hadCode = true;
        }
    }
    *argument = out;
    // "%f" alone is dropped and "--file=%f" stays as "--file=", while an argument written as empty
    // quotes had no code and is kept.
    return !(hadCode && out.isEmpty());
}

// Expects text whose file escapes are already undone, as value() returns it. *arguments is written
// only on success; blank text succeeds with an empty list.
bool DesktopEntry::splitExec(const QString &exec, QStringList *arguments)
{
    QStringList result;
    QString current;
    bool inQuotes = false;
    // Tells that an argument has begun even if it has no characters yet, which is how a pair of
    // empty quotes yields an empty argument.
    bool open = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == u'\\' && i + 1 < exec.size()) {
                const QChar next = exec.at(i + 1);
                // Inside quotes a backslash escapes only these four characters; before any other
                // it is an ordinary character, as it is outside quotes.
                if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                    current += next;
                    ++i;
                    continue;
                }
                current += c;
            } else if (c == u'"') {
                // The argument stays open after the closing quote, so a"b c"d is the single
                // argument ab cd.
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (open) {
                if (expandFieldCodes(&current))
                    result.append(current);
                current.clear();
                open = false;
            }
        } else if (c == u'"') {
            inQuotes = true;
            open = true;
        } else {
            current += c;
            open = true;
        }
    }
    // A quote that is never closed makes the whole line invalid.
    if (inQuotes)
        return false;
    // The last argument has no blank after it to end it, so it is added here.
    if (open && expandFieldCodes(&current))
        result.append(current);
    *arguments = result;
    return true;
}
