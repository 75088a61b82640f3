#pragma once

#include <tessaro/tessaro_global.h>

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

class JsonLexer;

// Table-driven LALR(1) parser of the JSON grammar; the grammar's actions build the QVariant
// tree (objects as QVariantMap, arrays as QVariantList) on four parallel stacks.
class TESSARO_AUTOTEST_EXPORT JsonParser {
public:
    // Deeper nesting is refused, so that neither reading nor destroying the tree (both
    // recursive in Qt's containers) can exhaust the call stack on hostile input.
    static constexpr int MaxDepth = 512;

    JsonParser();

    bool parse(JsonLexer *lexer);

    const QVariant &result() const { return m_result; }
    QString errorMessage() const;
    QString message() const { return m_message; }
    int errorLine() const { return m_errorLine; }
    int errorPosition() const { return m_errorPosition; }

private:
    void grow(int top);
    bool fail(JsonLexer *lexer, int state);

    std::vector<int> m_states;
    std::vector<QVariant> m_values;
    std::vector<QVariantMap> m_maps;
    std::vector<QVariantList> m_lists;

    QString m_message;
    int m_errorLine = 0;
    int m_errorPosition = 0;
    QVariant m_result;
};
