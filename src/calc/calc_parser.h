#pragma once

#include <QList>
#include <QString>

#include <optional>

// Arithmetic: a tokenizer and a recursive-descent parser that evaluates while it parses.
namespace CalcEngine {

struct Token
{
    enum class Type { number, ident, op, lparen, rparen };
    Type type = Type::number;
    double number = 0;
    QString text; // identifier name, or the operator character

    friend bool operator==(const Token &, const Token &) = default;
};

// Whether every character is ASCII: such text needs neither the symbol rewrites nor the
// code-point walk.
[[nodiscard]] bool isAscii(QStringView text);

namespace Tokenizer {
// throws CalcError::unexpected
[[nodiscard]] QList<Token> tokenize(const QString &text);
} // namespace Tokenizer

class Parser
{
public:
    // A percentage keeps its written number (15% has number 15) until an operator uses it.
    struct Value
    {
        double number = 0;
        bool isPercent = false;
        [[nodiscard]] double effective() const { return isPercent ? number / 100.0 : number; }
    };

    Parser(const QList<Token> &tokens, std::optional<double> previous)
        : m_tokens(tokens)
        , m_previous(previous)
    { }

    // Deeper nesting than this throws CalcError::tooDeep: the parser recurses on the caller's stack.
    static constexpr int kMaxDepth = 400;

    // Parses the whole list; throws CalcError.
    [[nodiscard]] Value parseAll();

private:
    Value parseExpression();
    Value parseTerm();
    Value parsePower();
    Value parseUnary();
    Value parsePostfix();
    Value parsePrimary();
    Value parseFunctionArgument();

    [[nodiscard]] const Token *peek(qsizetype offset = 0) const;
    [[nodiscard]] bool isOp(const Token *t, char op) const;
    [[nodiscard]] bool startsOperand(const Token *t) const;

    const QList<Token> &m_tokens;
    qsizetype m_pos = 0;
    int m_depth = 0; // nested unary steps: brackets, signs, functions, powers
    std::optional<double> m_previous;
};

} // namespace CalcEngine
