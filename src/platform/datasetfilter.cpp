/*
 * Turns a filter text into a tree of conditions once, then tests rows against that tree. The
 * parser holds one token of lookahead: a grammar method examines the current token, advances past
 * what it uses and leaves the next token to its caller. Precedence comes from the nesting of
 * orExpr, andExpr and factor. Evaluation walks the finished tree and fetches field values through
 * the caller's reader, so nothing about a row is kept between calls. The tree is const and shared,
 * so copies of a filter use the same nodes.
 */
#include "platform/datasetfilter.h"

#include "platform/dataerror.h"
#include "platform/sqlstatement.h"

using Yeno::SQL::IsIdentChar;
using Yeno::SQL::IsIdentStart;

// One struct serves all kinds of node. And and Or use both children, Not uses Left alone, and the
// two leaf kinds use FieldName. Op and Literal belong to Compare, Negate to IsNull.
struct TDataSetFilter::TNode {
    enum TKind { And, Or, Not, Compare, IsNull } Kind = Compare;
    std::shared_ptr<const TNode> Left, Right;
    QString FieldName;
    QString Op;
    QVariant Literal; // Null for NULL
    bool Negate = false;

    bool Evaluate(const TFieldReader& read) const;
};

namespace {

using TNode = TDataSetFilter::TNode;
using TNodePtr = std::shared_ptr<const TNode>;

// Text holds the content without its quotes or brackets. It stays empty for End and for the
// parentheses, where Kind says it all.
struct TToken {
    enum TKind { End, Ident, String, Number, Op, LParen, RParen } Kind = End;
    QString Text;
};

// The constructor already reads the first token, so a bad first character throws before Parse is
// called.
class TParser {
public:
    explicit TParser(const QString& text) : FText(text) { advance(); }

    TNodePtr Parse()
    {
        // Blank text ends here with a null tree. An unfinished text such as "ID = 1 OR" does not,
        // because factor then finds End where it needs a name.
        if (FToken.Kind == TToken::End)
            return {};
        TNodePtr node = orExpr();
        // A complete expression must use up the text: in "A = 1 B = 2" the second name is left
        // over and the whole filter is rejected.
        if (FToken.Kind != TToken::End)
            fail();
        return node;
    }

private:
    [[noreturn]] void fail()
    {
        throw EDataSetError(QStringLiteral("Filter expression incorrectly formatted: ") + FText);
    }

    bool keyword(const char* word) const
    {
        return FToken.Kind == TToken::Ident &&
               FToken.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
        // Reset to End first, so that running out of text leaves a valid end token.
        FToken = {};
        if (FPos >= FText.size())
            return;
        const QChar c = FText[FPos];
        if (c == QLatin1Char('\'')) {
            FToken = {TToken::String, quotedText()};
        } else if (c == QLatin1Char('[')) {
            // Everything up to the next closing bracket is the name, blanks included, so [Last
            // Name] is one token.
            const int end = FText.indexOf(QLatin1Char(']'), FPos);
            if (end < 0)
                fail();
            FToken = {TToken::Ident, FText.mid(FPos + 1, end - FPos - 1)};
            FPos = end + 1;
        } else if (IsIdentStart(c)) {
            const int start = FPos;
            // Dots are taken into the name, so a table prefix arrives in the same token and factor
            // can cut it off.
            while (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == QLatin1Char('.')))
                ++FPos;
            FToken = {TToken::Ident, FText.mid(start, FPos - start)};
        } else if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            // The first character is taken as it is, which lets "-1.5" and ".5" through as one
            // token. The text is not converted until compareValues needs a number.
            const int start = FPos++;
            while (FPos < FText.size() && (FText[FPos].isDigit() || FText[FPos] == QLatin1Char('.')))
                ++FPos;
            FToken = {TToken::Number, FText.mid(start, FPos - start)};
        } else if (c == QLatin1Char('(')) {
            ++FPos;
            FToken = {TToken::LParen, {}};
        } else if (c == QLatin1Char(')')) {
            ++FPos;
            FToken = {TToken::RParen, {}};
        } else if (QStringLiteral("=<>!").contains(c)) {
            FToken = {TToken::Op, comparison()};
        } else {
            fail();
        }
    }

    // The literal that starts at the opening quote; a doubled quote stands for one.
    QString quotedText()
    {
        // For 'O''Brien' the value grows to O, the doubled quote adds one quote, and the single
        // quote after the n ends it, giving O'Brien. Text that runs out before a closing quote is
        // an error.
        QString value;
        ++FPos;
        for (;;) {
            if (FPos >= FText.size())
                fail();
            if (FText[FPos] == QLatin1Char('\'')) {
                if (FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    FPos += 2;
                    continue;
                }
                ++FPos;
                return value;
            }
            value += FText[FPos++];
        }
    }

    // Takes one sign and a directly following "=" or ">", so "<=" comes out whole while "<5"
    // leaves the 5 for the next token. Storing "!=" as "<>" leaves Evaluate one spelling to test.
    QString comparison()
    {
        QString op(FText[FPos++]);
        if (FPos < FText.size() && (FText[FPos] == QLatin1Char('=') || FText[FPos] == QLatin1Char('>')))
            op += FText[FPos++];
        if (op == QLatin1String("!="))
            op = QStringLiteral("<>");
        if (op == QLatin1String("=>") || op == QLatin1String("!") || op == QLatin1String("=="))
            fail();
        return op;
    }

    // Operands joined left to right by one keyword: OR over AND terms, AND over factors.
    TNodePtr joined(const char* word, TNode::TKind kind, TNodePtr (TParser::*operand)())
    {
        // The tree leans left: "A OR B OR C" becomes (A OR B) OR C, each new parent taking the
        // tree so far as its left child. Without the keyword the single operand is returned with
        // no extra node.
        TNodePtr node = (this->*operand)();
        while (keyword(word)) {
            advance();
            auto parent = std::make_shared<TNode>();
            parent->Kind = kind;
            parent->Left = node;
            parent->Right = (this->*operand)();
            node = parent;
        }
        return node;
    }

    // The operands of OR are whole AND chains, so "A OR B AND C" groups as A OR (B AND C).
    TNodePtr orExpr() { return joined("OR", TNode::Or, &TParser::andExpr); }
    TNodePtr andExpr() { return joined("AND", TNode::And, &TParser::factor); }

    TNodePtr factor()
    {
        // Calling factor again limits NOT to the next comparison or bracket: "NOT A = 1 AND B = 2"
        // negates the first comparison alone. It also allows NOT NOT.
        if (keyword("NOT")) {
            advance();
            auto node = std::make_shared<TNode>();
            node->Kind = TNode::Not;
            node->Left = factor();
            return node;
        }
        // A bracket starts again at the lowest precedence, so a full OR expression may stand
        // inside it.
        if (FToken.Kind == TToken::LParen) {
            advance();
            TNodePtr node = orExpr();
            if (FToken.Kind != TToken::RParen)
                fail();
            advance();
            return node;
        }
        if (FToken.Kind != TToken::Ident)
            fail();
        auto node = std::make_shared<TNode>();
        // Keeps what follows the last dot, so Orders.ID is looked up as ID.
        node->FieldName = FToken.Text.section(QLatin1Char('.'), -1);
        advance();
        if (keyword("IS")) {
            advance();
            node->Kind = TNode::IsNull;
            if (keyword("NOT")) {
                node->Negate = true;
                advance();
            }
            if (!keyword("NULL"))
                fail();
            advance();
            return node;
        }
        if (FToken.Kind != TToken::Op)
            fail();
        node->Op = FToken.Text;
        advance();
        // Numbers stay text here too; whether they compare as numbers depends on the field, which
        // is not known until a row is read.
        if (FToken.Kind == TToken::String || FToken.Kind == TToken::Number)
            node->Literal = FToken.Text;
        else if (keyword("NULL"))
            node->Literal = QVariant();
        else
            fail();
        advance();
        return node;
    }

    QString FText;
    int FPos = 0;
    TToken FToken;
};

// Returns a negative, zero or positive result. A numeric 10 is above 9, while as text "10" sorts
// before "9". If either side does not convert, the text comparison below decides.
int compareValues(const QVariant& value, const QVariant& literal, bool numeric)
{
    if (numeric) {
        bool a = false, b = false;
        const double x = value.toDouble(&a);
        const double y = literal.toString().toDouble(&b);
        if (a && b)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(value.toString(), literal.toString(), Qt::CaseSensitive);
}

} // namespace

// The C++ operators stop early, so the right side's field is not read when the left side settles
// the result. An exception from the reader passes through to the caller.
bool TDataSetFilter::TNode::Evaluate(const TFieldReader& read) const
{
    switch (Kind) {
    case And:
        return Left->Evaluate(read) && Right->Evaluate(read);
    case Or:
        return Left->Evaluate(read) || Right->Evaluate(read);
    case Not:
        // There is no third "unknown" result as in SQL: for a row where A is Null, "A = 1" is
        // false and "NOT A = 1" is true.
        return !Left->Evaluate(read);
    default:
        break;
    }
    const TFieldValue field = read(FieldName);
    // Negate flips the test: a Null value gives true for IS NULL and false for IS NOT NULL.
    if (Kind == IsNull)
        return field.Value.isNull() != Negate;
    // "= NULL" and "<> NULL" test for Null; any other comparison with Null fails.
    if (Literal.isNull())
        return Op == QLatin1String("=") ? field.Value.isNull()
                                        : (Op == QLatin1String("<>") ? !field.Value.isNull() : false);
    // This covers "<>" as well: a row with a Null ID does not pass "ID <> 12".
    if (field.Value.isNull())
        return false;
    const int c = compareValues(field.Value, Literal, field.Numeric);
    if (Op == QLatin1String("="))
        return c == 0;
    if (Op == QLatin1String("<>"))
        return c != 0;
    if (Op == QLatin1String("<"))
        return c < 0;
    if (Op == QLatin1String(">"))
        return c > 0;
    if (Op == QLatin1String("<="))
        return c <= 0;
    return c >= 0;
}

// The text is parsed at once, so a malformed filter throws here and no object comes into being.
TDataSetFilter::TDataSetFilter(const QString& text) : FText(text), FRoot(TParser(text).Parse()) {}

bool TDataSetFilter::Matches(const TFieldReader& field) const
{
    return !FRoot || FRoot->Evaluate(field);
}
