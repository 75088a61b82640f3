#pragma once

#include <tessaro/tessaro_global.h>

#include <QtCore/QString>
#include <QtCore/QVariant>

// Turns a QVariant tree into JSON text, compact or with a simple automatic layout.
class TESSARO_AUTOTEST_EXPORT JsonWriter {
public:
    JsonWriter();

    // Clears the result and the error, writes the text of value and returns whether every
    // value in the tree could be written (unsupported ones, and lists and maps nested deeper
    // than the reader accepts, are written as null).
    bool write(const QVariant &value);
    void stringify(const QVariant &value, int level);
    static QString escapeString(const QString &text);

    QString result() const { return m_result; }
    QString error() const { return m_error; }

    void setAutoFormatting(bool on) { m_autoFormatting = on; }
    bool autoFormatting() const { return m_autoFormatting; }
    void setAutoFormattingIndent(int n);
    int autoFormattingIndent() const;

private:
    void writeMapMember(bool first, int level, const QString &key, const QVariant &value);
    void openMap(int level);
    void closeMap(int level);
    static bool isContainer(const QVariant &value);
    void writeUnsupported(const QVariant &value);
    // Adds the message to the error text, warns and writes null in place of the value.
    void writeRefused(const QString &message);

    QString m_result;
    QString m_error;
    bool m_autoFormatting = false;
    QString m_indent;
};
