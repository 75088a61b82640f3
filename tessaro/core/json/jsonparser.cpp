#include "jsonparser.h"

#include "jsonlexer.h"

#include <QtCore/QStringList>

#include <cstdint>

// The LALR(1) automaton of the grammar:
//
//   0  Root    ::= Value
//   1  Object  ::= "{" Members "}"
//   2  Members ::= "string" ":" Value
//   3  Members ::= Members "," "string" ":" Value
//   4  Members ::= (empty)
//   5  Value   ::= "false"
//   6  Value   ::= "true"
//   7  Value   ::= "null"
//   8  Value   ::= Object
//   9  Value   ::= Array
//  10  Value   ::= "number"
//  11  Value   ::= "string"
//  12  Array   ::= "[" Values "]"
//  13  Values  ::= Value
//  14  Values  ::= Values "," Value
//  15  Values  ::= (empty)
//  16  $accept ::= Root "end of file"
//
// Each state lists its shifts by token, its default reduction (taken for every lookahead
// without a shift) and its gotos. A state without shifts reduces without reading a token.

namespace {

enum NonTerminal { NtRoot, NtValue, NtObject, NtMembers, NtArray, NtValues, NtCount };

constexpr int8_t None = -1;
constexpr int8_t Accept = 100;

struct Rule {
    int8_t lhs;
    int8_t length;
};

// clang-format off
constexpr Rule rules[] = {
    { NtRoot, 1 }, { NtObject, 3 }, { NtMembers, 3 }, { NtMembers, 5 }, { NtMembers, 0 },
    { NtValue, 1 }, { NtValue, 1 }, { NtValue, 1 }, { NtValue, 1 }, { NtValue, 1 },
    { NtValue, 1 }, { NtValue, 1 }, { NtArray, 3 }, { NtValues, 1 }, { NtValues, 3 },
    { NtValues, 0 },
};

struct State {
    int8_t shift[JsonLexer::TokenCount];
    int8_t reduce;
    int8_t go[NtCount];
};

constexpr int8_t _ = None;

// Shift targets by token: eof string number { } [ ] : , false true null error
#define VALUE_SHIFTS { _, 5, 4, 6, _, 10, _, _, _, 1, 2, 3, _ }
#define NO_SHIFTS    { _, _, _, _, _,  _, _, _, _, _, _, _, _ }
// Gotos by non-terminal: Root Value Object Members Array Values
#define NO_GOTOS     { _, _, _, _, _, _ }

constexpr State states[] = {
    /* 0  start                          */ { VALUE_SHIFTS, _, { 25, 24, 19, _, 20, _ } },
    /* 1  Value ::= false .              */ { NO_SHIFTS, 5, NO_GOTOS },
    /* 2  Value ::= true .               */ { NO_SHIFTS, 6, NO_GOTOS },
    /* 3  Value ::= null .               */ { NO_SHIFTS, 7, NO_GOTOS },
    /* 4  Value ::= number .             */ { NO_SHIFTS, 10, NO_GOTOS },
    /* 5  Value ::= string .             */ { NO_SHIFTS, 11, NO_GOTOS },
    /* 6  Object ::= { . Members }       */ { { _, 7, _, _, _, _, _, _, _, _, _, _, _ }, 4, { _, _, _, 11, _, _ } },
    /* 7  Members ::= string . : Value   */ { { _, _, _, _, _, _, _, 8, _, _, _, _, _ }, _, NO_GOTOS },
    /* 8  Members ::= string : . Value   */ { VALUE_SHIFTS, _, { _, 9, 19, _, 20, _ } },
    /* 9  Members ::= string : Value .   */ { NO_SHIFTS, 2, NO_GOTOS },
    /* 10 Array ::= [ . Values ]         */ { VALUE_SHIFTS, 15, { _, 15, 19, _, 20, 16 } },
    /* 11 Object ::= { Members . }       */ { { _, _, _, _, 12, _, _, _, 13, _, _, _, _ }, _, NO_GOTOS },
    /* 12 Object ::= { Members } .       */ { NO_SHIFTS, 1, NO_GOTOS },
    /* 13 Members ::= Members , . string */ { { _, 14, _, _, _, _, _, _, _, _, _, _, _ }, _, NO_GOTOS },
    /* 14 Members ::= Members , string . */ { { _, _, _, _, _, _, _, 21, _, _, _, _, _ }, _, NO_GOTOS },
    /* 15 Values ::= Value .             */ { NO_SHIFTS, 13, NO_GOTOS },
    /* 16 Array ::= [ Values . ]         */ { { _, _, _, _, _, _, 17, _, 18, _, _, _, _ }, _, NO_GOTOS },
    /* 17 Array ::= [ Values ] .         */ { NO_SHIFTS, 12, NO_GOTOS },
    /* 18 Values ::= Values , . Value    */ { VALUE_SHIFTS, _, { _, 23, 19, _, 20, _ } },
    /* 19 Value ::= Object .             */ { NO_SHIFTS, 8, NO_GOTOS },
    /* 20 Value ::= Array .              */ { NO_SHIFTS, 9, NO_GOTOS },
    /* 21 Members ::= ..., string : . V  */ { VALUE_SHIFTS, _, { _, 22, 19, _, 20, _ } },
    /* 22 Members ::= ..., string : V .  */ { NO_SHIFTS, 3, NO_GOTOS },
    /* 23 Values ::= Values , Value .    */ { NO_SHIFTS, 14, NO_GOTOS },
    /* 24 Root ::= Value .               */ { NO_SHIFTS, 0, NO_GOTOS },
    /* 25 $accept ::= Root . eof         */ { { Accept, _, _, _, _, _, _, _, _, _, _, _, _ }, _, NO_GOTOS },
};
// clang-format on

#undef VALUE_SHIFTS
#undef NO_SHIFTS
#undef NO_GOTOS

constexpr int StateCount = int(sizeof states / sizeof states[0]);

// States without any shift reduce without reading a token.
struct ReduceOnly {
    bool state[StateCount] = {};
    constexpr ReduceOnly()
    {
        for (int s = 0; s < StateCount; ++s) {
            state[s] = true;
            for (int8_t target : states[s].shift) {
                if (target != None)
                    state[s] = false;
            }
        }
    }
};
constexpr ReduceOnly reducesOnly;

constexpr int InitialRoom = 128;

const QString &stringAt(const QVariant &value)
{
    // The grammar only ever puts a "string" token's value here.
    return *static_cast<const QString *>(value.constData());
}

// Inserts (or replaces) a member, moving its value off the stack. Names often arrive in sorted
// order: the end hint makes that case cheap, and any other order is still placed correctly.
void insertMember(QVariantMap &map, const QVariant &key, QVariant &value)
{
    auto it = map.insert(map.cend(), stringAt(key), QVariant());
    *it = std::move(value);
}

} // namespace

JsonParser::JsonParser()
{
    m_states.reserve(InitialRoom);
    m_values.reserve(InitialRoom);
    m_maps.reserve(InitialRoom);
    m_lists.reserve(InitialRoom);
    grow(1);
}

void JsonParser::grow(int top)
{
    // Room doubles (std::vector's growth); entries are only constructed as the stack first
    // reaches them, which keeps small documents cheap.
    const std::size_t needed = std::size_t(top) + 2;
    if (needed <= m_states.size())
        return;
    m_states.resize(needed);
    m_values.resize(needed);
    m_maps.resize(needed);
    m_lists.resize(needed);
}

QString JsonParser::errorMessage() const
{
    return QStringLiteral("%1 at line %2 pos %3")
        .arg(m_message)
        .arg(m_errorLine)
        .arg(m_errorPosition);
}

bool JsonParser::parse(JsonLexer *lexer)
{
    m_result = QVariant();
    m_message.clear();
    m_errorLine = m_errorPosition = 0;

    int top = 1;
    int depth = 0;
    int lookahead = -1;
    m_states[top] = 0;

    for (;;) {
        const int s = m_states[top];
        const State &state = states[s];
        int8_t target = None;
        if (!reducesOnly.state[s]) {
            if (lookahead < 0)
                lookahead = lexer->lex();
            target = state.shift[lookahead];
        }

        if (target == Accept)
            return true;

        if (target != None) {
            if (lookahead == JsonLexer::LeftBrace || lookahead == JsonLexer::LeftBracket) {
                if (++depth > MaxDepth) {
                    m_message = QStringLiteral("Nesting deeper than %1 levels").arg(MaxDepth);
                    m_errorLine = lexer->line();
                    m_errorPosition = lexer->position();
                    return false;
                }
            }
            if (std::size_t(++top) + 1 >= m_states.size())
                grow(top);
            m_states[top] = target;
            // States 7 and 14 follow a member's name.
            m_values[top] = target == 7 || target == 14 ? lexer->takeKey() : lexer->takeValue();
            lookahead = -1;
            continue;
        }

        const int r = state.reduce;
        if (r == None)
            return fail(lexer, s);

        top -= rules[r].length - 1;
        if (std::size_t(top) + 1 >= m_states.size())
            grow(top);
        switch (r) {
        case 0:
            m_result = std::move(m_values[top]);
            break;
        case 1:
            m_values[top] = QVariant(m_maps[top + 1]);
            m_maps[top + 1] = QVariantMap();
            --depth;
            break;
        case 2:
            m_maps[top] = QVariantMap();
            insertMember(m_maps[top], m_values[top], m_values[top + 2]);
            break;
        case 3:
            insertMember(m_maps[top], m_values[top + 2], m_values[top + 4]);
            break;
        case 4:
            m_maps[top] = QVariantMap();
            break;
        case 5:
            m_values[top] = false;
            break;
        case 6:
            m_values[top] = true;
            break;
        case 12:
            m_values[top] = QVariant(m_lists[top + 1]);
            m_lists[top + 1] = QVariantList();
            --depth;
            break;
        case 13:
            m_lists[top] = QVariantList();
            m_lists[top].append(std::move(m_values[top]));
            break;
        case 14:
            m_lists[top].append(std::move(m_values[top + 2]));
            break;
        case 15:
            m_lists[top] = QVariantList();
            break;
        default: // 7 to 11 keep the value that is already in place
            break;
        }
        m_states[top] = states[m_states[top - 1]].go[rules[r].lhs];
    }
}

bool JsonParser::fail(JsonLexer *lexer, int state)
{
    int count = 0;
    int expected[3] = {};
    for (int token = 0; token < JsonLexer::TokenCount; ++token) {
        if (states[state].shift[token] == None)
            continue;
        if (count < 3)
            expected[count] = token;
        ++count;
    }

    m_errorLine = lexer->line();
    m_errorPosition = lexer->position();
    m_message.clear();
    if (count == 1 || count == 2) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QLatin1Char('\'') + QLatin1String(JsonLexer::tokenName(expected[i]))
                + QLatin1Char('\''));
        m_message = QLatin1String("Expected ") + names.join(QLatin1String(", "));
    }
    return false;
}
