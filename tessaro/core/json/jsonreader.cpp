/*
 * Parses a text with a fresh lexer and parser, leaving either a result or an error message.
 */
#include "jsonreader.h"

#include "jsonlexer.h"
#include "jsonparser.h"

bool JsonReader::read(const QString &text)
{
    JsonLexer lexer(text);
    JsonParser parser;
    if (parser.parse(&lexer)) {
        error.clear();
        result = parser.result();
        return true;
    }
    error = parser.errorMessage();
    result = QVariant();
    return false;
}
