#pragma once

#include <tessaro/tessaro_global.h>

#include <QtCore/QString>
#include <QtCore/QVariant>

// Runs the lexer and the parser over one text and keeps the outcome.
class TESSARO_AUTOTEST_EXPORT JsonReader {
public:
    bool read(const QString &text);

    QVariant result;
    QString error;
};
