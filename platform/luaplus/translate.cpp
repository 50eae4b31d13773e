/*
 * Rewrites Lua source that uses `continue` or the operators `&`, `|`, `^^`, `<<` and `>>` into
 * text that plain Lua with `goto` can compile. TranslateChunk first lets a raw byte search and
 * then a dry run of Lexer turn away texts with nothing to rewrite; after that Lexer fills a token
 * list and Translator walks it. Translator records edits against token indexes and splices them
 * into the original bytes at the end, so spacing and comments survive. No edit adds or removes a
 * line break, which keeps line numbers in Lua's messages true to the source. Syntax it can't
 * follow is mostly left alone for Lua to report.
 */
#include "luaplus/translate.h"

#include <cstdint>
#include <cstring>
#include <string.h>  // memmem
#include <deque>
#include <vector>

namespace LuaPlus {

// The prologue in Translator::Run looks this field up on a string value, so the lookup goes
// through the string metatable and not through the script's globals. The operator table has to be
// reachable there before a translated chunk runs.
const char* const BITOP_TABLE_KEY = "__tvk_bit";

namespace {

// The order of the B_ values matters: IsBitOp tests them as a range and Translator::Run indexes
// its NAMES table with k - B_AND.
enum Kind : uint8_t {
    T_NAME, T_NUMBER, T_STRING, T_OTHER,
    K_AND, K_BREAK, K_DO, K_ELSE, K_ELSEIF, K_END, K_FALSE, K_FOR, K_FUNCTION, K_GOTO,
    K_IF, K_IN, K_LOCAL, K_NIL, K_NOT, K_OR, K_REPEAT, K_RETURN, K_THEN, K_TRUE,
    K_UNTIL, K_WHILE, K_CONTINUE,
    O_PLUS, O_MINUS, O_STAR, O_SLASH, O_PERCENT, O_POW, O_HASH, O_EQ, O_NE, O_LE, O_GE,
    O_LT, O_GT, O_ASSIGN, O_LPAREN, O_RPAREN, O_LBRACE, O_RBRACE, O_LBRACKET, O_RBRACKET,
    O_SEMI, O_COLON, O_DBCOLON, O_COMMA, O_DOT, O_CONCAT, O_DOTS,
    B_AND, B_OR, B_XOR, B_SHL, B_SHR
};

// Offsets are 32 bits wide, which is why TranslateChunk leaves larger texts alone. The token holds
// no text of its own, so the source buffer must stay alive as long as the list is used.
struct Token {
    uint32_t start;
    uint32_t len;
    int line;
    Kind kind;
};

struct Keyword { const char* text; size_t length; Kind kind; };
// Lexer::Next searches this table only for words of 2 to 8 letters that begin with 'a' to 'w'. A
// new keyword outside those bounds needs the filter widened as well, or it will scan as a plain
// name.
const Keyword KEYWORDS[] = {
    {"and", 3, K_AND}, {"break", 5, K_BREAK}, {"do", 2, K_DO}, {"else", 4, K_ELSE}, {"elseif", 6, K_ELSEIF},
    {"end", 3, K_END}, {"false", 5, K_FALSE}, {"for", 3, K_FOR}, {"function", 8, K_FUNCTION},
    {"goto", 4, K_GOTO}, {"if", 2, K_IF}, {"in", 2, K_IN}, {"local", 5, K_LOCAL}, {"nil", 3, K_NIL},
    {"not", 3, K_NOT}, {"or", 2, K_OR}, {"repeat", 6, K_REPEAT}, {"return", 6, K_RETURN},
    {"then", 4, K_THEN}, {"true", 4, K_TRUE}, {"until", 5, K_UNTIL}, {"while", 5, K_WHILE},
    {"continue", 8, K_CONTINUE}};

// Plain ASCII tests, independent of the C locale. Bytes above 127 are not letters here, so outside
// strings and comments they become T_OTHER tokens.
inline bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsAlnum(unsigned char c) { return IsAlpha(c) || IsDigit(c); }
inline bool IsXDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool IsBitOp(Kind k) { return k >= B_AND && k <= B_SHR; }

// Splits the text into tokens the way Lua 5.2's scanner does. At the first
// malformed piece (an unfinished string, say) scanning stops: the rest is left
// as it is and Lua's own compiler reports the fault on its real line.
class Lexer {
public:
    Lexer(const char* text, size_t size) : m_p(text), m_Size(size) {}

    // Splits the text into tokens. Given no list, it only looks for an
    // operator or a continue to rewrite and stops at the first: most texts
    // hold none, and then need no token list at all. Kept out of line so
    // that its one call of Next, the scanner's hot path, is inlined.
    __attribute__((noinline)) bool Run(std::vector<Token>* tokens)
    {
        // The previous token's kind is remembered so that `t.continue` and `obj:continue()` keep
        // `continue` as a field or method name.
        Kind last = T_OTHER;
        while (true) {
            SkipSpace();
            // With a token list the result is false in every case, and what counts is the list
            // itself. Without one, false means that nothing to rewrite came before the end or
            // before the first malformed piece.
            if (m_Failed || m_Pos >= m_Size) return false;
            Token t;
            t.start = static_cast<uint32_t>(m_Pos);
            t.line = m_Line;
            // The malformed token is not added to the list, so Translator copies it and everything
            // after it unchanged.
            if (!Next(t.kind)) return false;
            t.len = static_cast<uint32_t>(m_Pos - t.start);
            if (t.kind == K_CONTINUE && (last == O_DOT || last == O_COLON)) t.kind = T_NAME;
            if (!tokens) {
                if (IsBitOp(t.kind) || t.kind == K_CONTINUE) return true;
            } else {
                tokens->push_back(t);
            }
            last = t.kind;
        }
    }

private:
    // The end of the text reads as -1, which keeps it distinct from a zero byte inside the text.
    int Cur() const { return m_Pos < m_Size ? static_cast<unsigned char>(m_p[m_Pos]) : -1; }
    int Peek(size_t ahead) const
    {
        return m_Pos + ahead < m_Size ? static_cast<unsigned char>(m_p[m_Pos + ahead]) : -1;
    }

    // Takes "\r\n" or "\n\r" as one line break, while "\n\n" counts as two because the second byte
    // equals the first. Error messages depend on this count agreeing with Lua's.
    void NewLine()
    {
        int c = Cur();
        ++m_Pos;
        int d = Cur();
        if ((d == '\n' || d == '\r') && d != c) ++m_Pos;
        ++m_Line;
    }

    // Length of the level of a long bracket at the current '[' or ']', or -1.
    int LongBracketLevel()
    {
        // The same test serves both ends of a long bracket, since the closing character must equal
        // the opening one. For "[==[" the loop stops at i = 3 and gives level 2; "[[" gives 0.
        int s = Cur();
        size_t i = 1;
        while (Peek(i) == '=') ++i;
        return Peek(i) == s ? static_cast<int>(i - 1) : -1;
    }

    // Expects the position to be on the first '[' of the opening bracket, with its level already
    // measured. Returns false if the text ends before a closing bracket of the same level.
    bool LongString(int level)
    {
        m_Pos += static_cast<size_t>(level) + 2;
        while (m_Pos < m_Size) {
            int c = Cur();
            if (c == ']') {
                if (LongBracketLevel() == level) {
                    m_Pos += static_cast<size_t>(level) + 2;
                    return true;
                }
                // Step over one byte only, as the next ']' may begin the real end. In "]=]]" at
                // level 0, the first ']' measures as level 1, and the match is found at the third
                // byte.
                ++m_Pos;
            } else if (c == '\n' || c == '\r') {
                NewLine();
            } else {
                ++m_Pos;
            }
        }
        return false;
    }

    void SkipSpace()
    {
        while (m_Pos < m_Size) {
            int c = Cur();
            if (c == '\n' || c == '\r') {
                NewLine();
            } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
                ++m_Pos;
            } else if (c == '-' && Peek(1) == '-') {
                m_Pos += 2;
                if (Cur() == '[') {
                    int level = LongBracketLevel();
                    if (level >= 0) {
                        // An unfinished long comment can't be reported from here directly, so the
                        // flag makes Run stop before it asks for another token.
                        if (!LongString(level)) m_Failed = true;
                        continue;
                    }
                }
                while (m_Pos < m_Size && Cur() != '\n' && Cur() != '\r') ++m_Pos;
            } else {
                return;
            }
        }
    }

    // Finds the end of a quoted string without decoding it. A bare line break or the end of the
    // text makes it fail, as in Lua.
    bool ShortString()
    {
        int quote = Cur();
        ++m_Pos;
        while (m_Pos < m_Size) {
            int c = Cur();
            if (c == quote) {
                ++m_Pos;
                return true;
            }
            if (c == '\n' || c == '\r') return false;
            // The character after a backslash is skipped unseen, so an escaped quote does not end
            // the string. An escape such as \065 needs no special case, because its remaining
            // digits pass as ordinary characters.
            if (c == '\\') {
                ++m_Pos;
                int e = Cur();
                if (e == '\n' || e == '\r') {
                    // An escaped line break continues the string but must still be counted, and so
                    // must those skipped after \z; otherwise later tokens would carry line numbers
                    // that are too low.
                    NewLine();
                } else if (e == 'z') {
                    ++m_Pos;
                    while (m_Pos < m_Size) {
                        int w = Cur();
                        if (w == '\n' || w == '\r') NewLine();
                        else if (w == ' ' || w == '\t' || w == '\f' || w == '\v') ++m_Pos;
                        else break;
                    }
                } else if (e >= 0) {
                    ++m_Pos;
                }
                continue;
            }
            ++m_Pos;
        }
        return false;
    }

    // Takes in everything that Lua would read as one number, valid or not, and leaves the verdict
    // to Lua. The sign belongs to the number only after an exponent letter: "1e-5" is one token,
    // but in "0x1e-5" the 'e' is a hex digit, so it splits into 0x1e, '-' and 5.
    void Number()
    {
        const char* expo = "Ee";
        if (Cur() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            expo = "Pp";
            m_Pos += 2;
        }
        while (true) {
            int c = Cur();
            if (c == expo[0] || c == expo[1]) {
                ++m_Pos;
                if (Cur() == '+' || Cur() == '-') ++m_Pos;
            } else if (c >= 0 && (IsXDigit(static_cast<unsigned char>(c)) || c == '.')) {
                ++m_Pos;
            } else {
                break;
            }
        }
    }

    // Requires a position inside the text with blanks and comments already skipped. On success the
    // position is just past the token; false is returned for an unfinished string or a bad long
    // bracket.
    bool Next(Kind& kind)
    {
        int c = Cur();
        // Prefers the two-character operator, so "==" does not come out as two assignments.
        auto two = [&](int second, Kind pair, Kind single) {
            if (Peek(1) == second) {
                m_Pos += 2;
                kind = pair;
            } else {
                ++m_Pos;
                kind = single;
            }
        };
        switch (c) {
        case '[': {
            int level = LongBracketLevel();
            if (level >= 0) {
                kind = T_STRING;
                if (!LongString(level)) return false;
                return true;
            }
            if (Peek(1) == '=') return false;  // Lua: invalid long string delimiter
            ++m_Pos;
            kind = O_LBRACKET;
            return true;
        }
        case '"': case '\'':
            kind = T_STRING;
            return ShortString();
        case '=': two('=', O_EQ, O_ASSIGN); return true;
        case '~': two('=', O_NE, T_OTHER); return true;
        case ':': two(':', O_DBCOLON, O_COLON); return true;
        // Two carets mean exclusive or, and a single one keeps Lua's meaning of a power.
        case '^': two('^', B_XOR, O_POW); return true;
        case '<':
            // Shifts are tested before `<=` and `<`, or "<<" would be split into two comparisons.
            if (Peek(1) == '<') { m_Pos += 2; kind = B_SHL; return true; }
            two('=', O_LE, O_LT);
            return true;
        case '>':
            if (Peek(1) == '>') { m_Pos += 2; kind = B_SHR; return true; }
            two('=', O_GE, O_GT);
            return true;
        case '.':
            if (Peek(1) == '.') {
                if (Peek(2) == '.') { m_Pos += 3; kind = O_DOTS; return true; }
                m_Pos += 2;
                kind = O_CONCAT;
                return true;
            }
            // A number may start with its dot, as in ".5". This has to be decided before the dot
            // is taken for a field access.
            if (Peek(1) >= 0 && IsDigit(static_cast<unsigned char>(Peek(1)))) {
                kind = T_NUMBER;
                Number();
                return true;
            }
            ++m_Pos;
            kind = O_DOT;
            return true;
        default:
            break;
        }
        if (IsDigit(static_cast<unsigned char>(c))) {
            kind = T_NUMBER;
            Number();
            return true;
        }
        if (IsAlpha(static_cast<unsigned char>(c))) {
            size_t s = m_Pos;
            while (m_Pos < m_Size && IsAlnum(static_cast<unsigned char>(m_p[m_Pos]))) ++m_Pos;
            size_t n = m_Pos - s;
            kind = T_NAME;
            // Every keyword is 2 to 8 lower-case letters.
            if (n >= 2 && n <= 8 && m_p[s] >= 'a' && m_p[s] <= 'w') {
                for (const Keyword& k : KEYWORDS) {
                    if (k.length == n && k.text[0] == m_p[s] && std::memcmp(k.text, m_p + s, n) == 0) {
                        kind = k.kind;
                        break;
                    }
                }
            }
            return true;
        }
        // From here on a token is one byte long. An unknown byte becomes T_OTHER and scanning goes
        // on, leaving Lua to reject it.
        ++m_Pos;
        switch (c) {
        case '+': kind = O_PLUS; break;
        case '-': kind = O_MINUS; break;
        case '*': kind = O_STAR; break;
        case '/': kind = O_SLASH; break;
        case '%': kind = O_PERCENT; break;
        case '#': kind = O_HASH; break;
        case '(': kind = O_LPAREN; break;
        case ')': kind = O_RPAREN; break;
        case '{': kind = O_LBRACE; break;
        case '}': kind = O_RBRACE; break;
        case ']': kind = O_RBRACKET; break;
        case ';': kind = O_SEMI; break;
        case ',': kind = O_COMMA; break;
        case '&': kind = B_AND; break;
        case '|': kind = B_OR; break;
        default: kind = T_OTHER; break;
        }
        return true;
    }

    const char* m_p;
    size_t m_Size;
    size_t m_Pos = 0;
    int m_Line = 1;
    bool m_Failed = false;
};

// Holds no precedence, because SkipExp only needs to find where an expression ends, not how it
// groups.
inline bool IsBinaryOp(Kind k)
{
    switch (k) {
    case O_PLUS: case O_MINUS: case O_STAR: case O_SLASH: case O_PERCENT: case O_POW:
    case O_CONCAT: case O_EQ: case O_NE: case O_LT: case O_LE: case O_GT: case O_GE:
    case K_AND: case K_OR:
        return true;
    default:
        return IsBitOp(k);
    }
}

// Tokens after which a '-' is binary: the ones that end an expression.
inline bool EndsExpression(Kind k)
{
    // In `a - b & c` the minus follows a name and is binary, so the left operand is b alone. In `x
    // = -b & c` it follows '=', so the operand is -b.
    switch (k) {
    case T_NAME: case T_NUMBER: case T_STRING: case O_RPAREN: case O_RBRACKET: case O_RBRACE:
    case K_NIL: case K_TRUE: case K_FALSE: case O_DOTS: case K_END:
        return true;
    default:
        return false;
    }
}

// Tokens that can stand before call arguments: a name, an index, a call.
inline bool EndsCallee(Kind k)
{
    return k == T_NAME || k == O_RPAREN || k == O_RBRACKET || k == T_STRING || k == O_RBRACE;
}

struct TranslateError {
    int line;
    std::string text;
};

// F_LOOP covers `while` and `for`. F_REPEAT is kept apart because its body's locals stay visible
// in the `until` test, which is what makes hoisting necessary.
enum FrameKind : uint8_t { F_FUNCTION, F_LOOP, F_REPEAT, F_BLOCK };

// One entry of the block stack in Translator::Run, pushed by the token that opens a block and
// popped by its `end` or `until`.
struct Frame {
    FrameKind kind;
    // True between `while` or `for` and its `do`, so that this `do` completes the loop's frame and
    // does not open a second one that would need its own `end`.
    bool awaitingDo = false;
    bool hasContinue = false;
    int label = 0;
    int open = 0;             // token that opened the frame
    int lastReturn = -1;      // a `return` at the frame's own level
    std::vector<std::string> hoisted;
};

Frame OpenFrame(FrameKind kind, int open)
{
    Frame f;
    f.kind = kind;
    f.open = open;
    return f;
}

// Works on one text for one call of Run. The text and the token vector are borrowed, and m_N is
// fixed at construction, so the list must not change afterwards.
class Translator {
public:
    Translator(const char* text, size_t size, std::vector<Token>& tokens)
        : m_p(text), m_Size(size), m_T(tokens), m_N(static_cast<int>(tokens.size()))
    {
    }

    bool Run(std::string& out, TranslateError& err);

private:
    // An index outside the list reads as T_OTHER, so look-ahead such as K(i + 2) needs no bounds
    // check. Text has no such guard and needs a valid index.
    Kind K(int i) const { return i >= 0 && i < m_N ? m_T[i].kind : T_OTHER; }
    std::string Text(int i) const { return std::string(m_p + m_T[i].start, m_T[i].len); }

    void MatchPairs();
    int ScanPrimaryBack(int e) const;
    int LeftOperandStart(int e) const;
    int SkipSimple(int i) const;
    int SkipOperand(int i) const;
    int SkipExp(int i) const;
    bool UsedAsVariable(const std::string& name, int from, int to, int skipFrom, int skipTo) const;
    bool Hoist(int i, Frame& frame, TranslateError& err);
    void Fail(TranslateError& err, int i, const std::string& text) const
    {
        err.line = i < m_N ? m_T[i].line : (m_N ? m_T[m_N - 1].line : 1);
        err.text = text;
    }

    const char* m_p;
    size_t m_Size;
    std::vector<Token>& m_T;
    int m_N;
    // What is written before, instead of and after one token.
    struct Edit {
        // Written out in the order pre, replace or the token's own text, then post.
        std::string pre;
        std::string replace;
        std::string post;
        bool replaced = false;
        int groupStart = -1;      // the token ends an operator call starting there
        std::vector<int> closes;  // operator calls whose right operand ends before it
    };
    // Creates the edit on first use. The index m_N is allowed and stands for the end of the text;
    // it can hold closes, but the output loop does not reach it, so text put there would be lost.
    Edit& At(int i)
    {
        if (m_EditOf[i] < 0) {
            m_EditOf[i] = static_cast<int>(m_Edits.size());
            m_Edits.emplace_back();
        }
        return m_Edits[m_EditOf[i]];
    }
    std::string& Pre(int i) { return At(i).pre; }
    std::string& Post(int i) { return At(i).post; }
    std::string& Replace(int i)
    {
        Edit& e = At(i);
        // The flag is separate from the text so that a token can be replaced by nothing, which is
        // how Hoist drops `local`.
        e.replaced = true;
        return e.replace;
    }

    // For a bracket or block token, the index of its partner, in both directions; -1 if it has
    // none.
    std::vector<int> m_Match;
    std::vector<int> m_EditOf;
    std::deque<Edit> m_Edits;  // a deque keeps references stable while it grows
};

// Must run before anything else touches m_Match or m_EditOf, since it also sizes them. Brackets
// and blocks use separate stacks. `while` and `for` are not pushed: their `do` is, and it pairs
// with the `end`.
void Translator::MatchPairs()
{
    m_Match.assign(m_N, -1);
    m_EditOf.assign(m_N + 1, -1);
    std::vector<int> brackets, blocks;
    for (int i = 0; i < m_N; ++i) {
        switch (m_T[i].kind) {
        case O_LPAREN: case O_LBRACKET: case O_LBRACE:
            brackets.push_back(i);
            break;
        case O_RPAREN: case O_RBRACKET: case O_RBRACE:
            if (!brackets.empty()) {
                m_Match[i] = brackets.back();
                m_Match[brackets.back()] = i;
                brackets.pop_back();
            }
            break;
        case K_FUNCTION: case K_IF: case K_DO: case K_REPEAT:
            blocks.push_back(i);
            break;
        case K_END: case K_UNTIL:
            if (!blocks.empty()) {
                m_Match[i] = blocks.back();
                m_Match[blocks.back()] = i;
                blocks.pop_back();
            }
            break;
        default:
            break;
        }
    }
}

// First token of the primary expression (with its suffixes) ending at e.
int Translator::ScanPrimaryBack(int e) const
{
    while (e >= 0) {
        // A finished operator call counts as one operand. For `a & b & c`, b carries a groupStart
        // of a when the second `&` is reached, giving band(band(a, b), c). Bit operators thus have
        // no ranking among themselves: `a | b & c` becomes band(bor(a, b), c).
        if (m_EditOf[e] >= 0 && m_Edits[m_EditOf[e]].groupStart >= 0) return m_Edits[m_EditOf[e]].groupStart;
        switch (m_T[e].kind) {
        case T_NAME:
            // Step over the dot or colon and land on the token before it: from x in `t.x` to t.
            if (e > 0 && (K(e - 1) == O_DOT || K(e - 1) == O_COLON)) {
                e -= 2;
                continue;
            }
            return e;
        case O_RBRACKET:
            if (m_Match[e] < 0) return -1;
            e = m_Match[e] - 1;
            continue;
        case O_RPAREN: case O_RBRACE: {
            int o = m_Match[e];
            if (o < 0) return -1;
            // Brackets after a callee are call arguments, so the scan goes on to the function:
            // `f(x)` starts at f. Otherwise, as in `return (x)`, the expression starts at the
            // bracket itself.
            if (o > 0 && EndsCallee(K(o - 1))) {
                e = o - 1;
                continue;
            }
            return o;
        }
        case T_STRING:
            if (e > 0 && EndsCallee(K(e - 1))) {
                e -= 1;
                continue;
            }
            return e;
        case T_NUMBER: case K_NIL: case K_TRUE: case K_FALSE: case O_DOTS:
            return e;
        case K_END: {
            int o = m_Match[e];
            // A function body is the one expression closed by `end`; any other block there means
            // that no operand exists.
            return o >= 0 && K(o) == K_FUNCTION ? o : -1;
        }
        default:
            return -1;
        }
    }
    return -1;
}

// First token of the left operand of an integer operator whose left side ends
// at e: a unary-level expression, powers and prefix operators included.
int Translator::LeftOperandStart(int e) const
{
    // In `2 ^ -n & m` the scan starts at n, steps back over the unary minus, meets the power sign
    // and goes on to 2, so the whole power becomes the first argument.
    int s = ScanPrimaryBack(e);
    while (s >= 0) {
        int j = s - 1;
        while (j >= 0 && (K(j) == K_NOT || K(j) == O_HASH ||
                          (K(j) == O_MINUS && (j == 0 || !EndsExpression(K(j - 1))))))
            --j;
        if (j >= 0 && K(j) == O_POW) {
            s = ScanPrimaryBack(j - 1);
            continue;
        }
        return j + 1;
    }
    return -1;
}

// Forward counterpart of ScanPrimaryBack: returns the index after a simple expression and its
// suffixes, or -1 if none starts at i or a bracket has no partner. Literals, table constructors
// and functions return at once without looking for suffixes.
int Translator::SkipSimple(int i) const
{
    switch (K(i)) {
    case T_NUMBER: case T_STRING: case K_NIL: case K_TRUE: case K_FALSE: case O_DOTS:
        return i + 1;
    case O_LBRACE: case K_FUNCTION:
        return m_Match[i] < 0 ? -1 : m_Match[i] + 1;
    case T_NAME:
        ++i;
        break;
    case O_LPAREN:
        if (m_Match[i] < 0) return -1;
        i = m_Match[i] + 1;
        break;
    default:
        return -1;
    }
    while (i < m_N) {
        switch (K(i)) {
        case O_DOT: case O_COLON:
            if (i + 1 >= m_N) return m_N;
            i += 2;
            break;
        case O_LBRACKET: case O_LPAREN: case O_LBRACE:
            if (m_Match[i] < 0) return -1;
            i = m_Match[i] + 1;
            break;
        case T_STRING:
            ++i;
            break;
        default:
            return i;
        }
    }
    return i;
}

// A chain of powers is walked in a loop: a long one in a hostile file must
// not exhaust the stack before Lua's own nesting limit can refuse it.
int Translator::SkipOperand(int i) const
{
    // Gives the right operand of a bit operator. It stops before ordinary arithmetic, so `a & b +
    // c` becomes band(a, b) + c.
    while (true) {
        while (K(i) == O_MINUS || K(i) == K_NOT || K(i) == O_HASH) ++i;
        i = SkipSimple(i);
        if (i < 0 || K(i) != O_POW) return i;
        ++i;
    }
}

// Returns the index of the first token after a whole expression, or -1 if an operand is missing.
int Translator::SkipExp(int i) const
{
    i = SkipOperand(i);
    while (i >= 0 && i < m_N && IsBinaryOp(K(i))) i = SkipOperand(i + 1);
    return i;
}

// Searches the tokens from `from` up to but not including `to`, leaving out the declaration
// itself. Names after a dot or colon are fields and don't count. Anything else spelled the same
// does, even a key in `{x = 1}`, so the answer leans towards refusing the hoist.
bool Translator::UsedAsVariable(const std::string& name, int from, int to, int skipFrom, int skipTo) const
{
    for (int i = from; i < to && i < m_N; ++i) {
        if (i >= skipFrom && i < skipTo) continue;
        if (m_T[i].kind != T_NAME || m_T[i].len != name.size()) continue;
        if (i > 0 && (K(i - 1) == O_DOT || K(i - 1) == O_COLON)) continue;
        if (std::memcmp(m_p + m_T[i].start, name.data(), name.size()) == 0) return true;
    }
    return false;
}

// A `local` at the top level of a repeat-until body after a `continue`: the
// jump to the `until` test may not enter its scope, so the declaration moves
// to the top of the body and the statement becomes a plain assignment. That
// keeps the local visible to `until`, as the old compiler did.
bool Translator::Hoist(int i, Frame& frame, TranslateError& err)
{
    int bodyStart = frame.open + 1;
    std::vector<int> names;
    int end;
    if (K(i + 1) == K_FUNCTION) {
        if (K(i + 2) != T_NAME) return true;  // Lua reports the syntax error
        names.push_back(i + 2);
        end = i;  // the function's own body may use its name: it is the same variable
    } else {
        int j = i + 1;
        while (K(j) == T_NAME) {
            names.push_back(j);
            if (K(j + 1) != O_COMMA) break;
            j += 2;
        }
        if (names.empty()) return true;
        j = names.back() + 1;
        if (K(j) == O_ASSIGN) {
            // The initialisers belong to the checked range: in `local x = x + 1` the right-hand x
            // means an outer variable, and after hoisting it would mean the new one.
            end = SkipExp(j + 1);
            while (end >= 0 && K(end) == O_COMMA) end = SkipExp(end + 1);
            if (end < 0) return true;
        } else {
            end = j;
        }
    }
    for (int n : names) {
        std::string name = Text(n);
        // Two declarations of one name are two variables in Lua, but hoisting would merge them
        // into one.
        for (const std::string& h : frame.hoisted) {
            if (h == name) {
                Fail(err, i, "local '" + name + "' is declared twice after 'continue' in a "
                             "repeat-until loop; rename one of them");
                return false;
            }
        }
        if (UsedAsVariable(name, bodyStart, end, i, names.back() + 1)) {
            Fail(err, i, "local '" + name + "' declared after 'continue' in a repeat-until "
                         "loop is used before its declaration; rename one of them");
            return false;
        }
    }
    for (int n : names) frame.hoisted.push_back(Text(n));
    // A bare `a, b` is not a statement, so `local a, b` turns into `a, b = nil`. With an
    // initialiser or a function, dropping the `local` is enough.
    if (K(i + 1) != K_FUNCTION && K(names.back() + 1) != O_ASSIGN) Post(names.back()) += " = nil";
    Replace(i) = "";
    return true;
}

bool Translator::Run(std::string& out, TranslateError& err)
{
    MatchPairs();
    std::vector<Frame> frames;
    int labels = 0;
    bool usesBitOps = false;

    // The extra round at m_N closes operator calls whose right operand ends with the last token.
    for (int i = 0; i <= m_N; ++i) {
        if (m_EditOf[i] >= 0 && !m_Edits[m_EditOf[i]].closes.empty()) {
            const std::vector<int>& closes = m_Edits[m_EditOf[i]].closes;
            // The bracket goes after the operand's last token, and before this token is handled,
            // so that an operator here already sees the finished call on its left. Adding an edit
            // leaves the reference `closes` valid, as m_Edits is a deque.
            Edit& last = At(i - 1);
            // An inner operator is registered after its outer one; close it first.
            for (auto it = closes.rbegin(); it != closes.rend(); ++it) {
                last.post += ")";
                last.groupStart = *it;
            }
        }
        if (i == m_N) break;
        Kind k = m_T[i].kind;
        switch (k) {
        case B_AND: case B_OR: case B_XOR: case B_SHL: case B_SHR: {
            int s = i > 0 ? LeftOperandStart(i - 1) : -1;
            int e = SkipOperand(i + 1);
            if (s < 0 || e < 0 || e == i + 1) {
                Fail(err, i, "unexpected symbol near '" + Text(i) + "'");
                return false;
            }
            static const char* const NAMES[] = {"band", "bor", "bxor", "lshift", "rshift"};
            std::string& pre = Pre(s);
            // Inserted in front because a later operator starting at the same token encloses the
            // earlier ones. `a << 2` comes out as `__tvk_bit.lshift(a , 2)`.
            pre.insert(0, std::string("__tvk_bit.") + NAMES[k - B_AND] + "(");
            Replace(i) = ",";
            // Registered at the token after the operand and not written yet, as the operand may
            // itself contain operators that have still to be rewritten.
            At(e).closes.push_back(s);
            usesBitOps = true;
            break;
        }
        case K_FUNCTION:
            frames.push_back(OpenFrame(F_FUNCTION, i));
            break;
        case K_WHILE: case K_FOR:
            frames.push_back(OpenFrame(F_LOOP, i));
            frames.back().awaitingDo = true;
            break;
        case K_DO:
            if (!frames.empty() && frames.back().awaitingDo) {
                frames.back().awaitingDo = false;
                // Hoisted declarations and the like belong after the opening token, which for a
                // loop with a header is `do`.
                frames.back().open = i;
            } else {
                frames.push_back(OpenFrame(F_BLOCK, i));
            }
            break;
        case K_IF:
            frames.push_back(OpenFrame(F_BLOCK, i));
            break;
        case K_REPEAT:
            frames.push_back(OpenFrame(F_REPEAT, i));
            break;
        case K_RETURN:
            if (!frames.empty()) frames.back().lastReturn = i;
            break;
        case K_CONTINUE: {
            Frame* loop = nullptr;
            for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
                // A jump can't leave a function, so loops around the enclosing function don't
                // count.
                if (it->kind == F_FUNCTION) break;
                if ((it->kind == F_LOOP && !it->awaitingDo) || it->kind == F_REPEAT) {
                    loop = &*it;
                    break;
                }
            }
            if (!loop) {
                Fail(err, i, "'continue' outside a loop");
                return false;
            }
            // All `continue`s of one loop share a label. Numbers run through the whole chunk, so a
            // nested loop's label can't clash with that of the loop around it.
            if (!loop->hasContinue) {
                loop->hasContinue = true;
                loop->label = ++labels;
            }
            Replace(i) = "goto __tvk_continue_" + std::to_string(loop->label);
            break;
        }
        case K_LOCAL:
            // Applies only to locals directly in the body. Those in an inner block have gone out
            // of scope before `until`, so a jump to the label does not enter their scope.
            if (!frames.empty() && frames.back().kind == F_REPEAT && frames.back().hasContinue) {
                if (!Hoist(i, frames.back(), err)) return false;
            }
            break;
        case K_END: case K_UNTIL: {
            if (frames.empty()) break;  // unbalanced: Lua reports it
            Frame f = std::move(frames.back());
            frames.pop_back();
            if (f.hasContinue) {
                // A return must end its block, so it gets a block of its own
                // when the label has to follow it.
                if (f.lastReturn >= 0) {
                    Pre(f.lastReturn).insert(0, "do ");
                    Post(i - 1) += " end";
                }
                // The label stands right before the closing token. In `while` and `for` bodies Lua
                // lets a goto pass later locals to reach a label at the very end of the block;
                // before `until` the locals are still in scope, hence the hoisting.
                Pre(i) += "::__tvk_continue_" + std::to_string(f.label) + ":: ";
                if (!f.hoisted.empty()) {
                    std::string decl = " local ";
                    for (size_t h = 0; h < f.hoisted.size(); ++h) {
                        if (h) decl += ", ";
                        decl += f.hoisted[h];
                    }
                    Post(f.open) += decl + ";";
                }
            }
            break;
        }
        default:
            break;
        }
    }

    out.clear();
    out.reserve(m_Size + m_Size / 16 + 64);
    if (usesBitOps) {
        // Added to the front of the first line without a line break. A chunk that only uses
        // `continue` doesn't get it.
        out += "local __tvk_bit=(\"\").";
        out += BITOP_TABLE_KEY;
        out += ";";
    }
    size_t pos = 0;
    for (int i = 0; i < m_N; ++i) {
        const Token& t = m_T[i];
        if (m_EditOf[i] < 0) continue;  // copied with the next edited token
        const Edit& e = m_Edits[m_EditOf[i]];
        // Copies the untouched source since the last edit, including blanks, comments and unedited
        // tokens.
        out.append(m_p + pos, t.start - pos);
        out += e.pre;
        if (e.replaced) out += e.replace;
        else out.append(m_p + t.start, t.len);
        out += e.post;
        pos = t.start + t.len;
    }
    out.append(m_p + pos, m_Size - pos);
    return true;
}

// Whether the bytes hold the character c twice in a row. memchr is many
// times faster than memmem's search for a two-byte pattern, and the
// character alone is rare in data files.
bool HasDoubled(const char* p, size_t n, char c)
{
    const char* end = p + n;
    for (const char* at = p; at < end;) {
        const char* found = static_cast<const char*>(std::memchr(at, c, static_cast<size_t>(end - at)));
        // A match on the last byte has no neighbour to compare, so the search ends there.
        if (!found || found + 1 >= end) return false;
        if (found[1] == c) return true;
        at = found + 1;
    }
    return false;
}

// Whether the raw bytes can hold anything to rewrite; most data files cannot,
// and they skip the scanner altogether.
bool MayNeedTranslation(const char* p, size_t n)
{
    // May say yes for characters inside strings or comments, which the scanner then sorts out. It
    // must not say no wrongly: a newly supported operator has to be added here, or its texts come
    // back unchanged.
    return std::memchr(p, '&', n) || std::memchr(p, '|', n) || HasDoubled(p, n, '<') || HasDoubled(p, n, '>') ||
           HasDoubled(p, n, '^') || memmem(p, n, "continue", 8);
}

}  // namespace

// Builds the chunk's display name in the three forms Lua uses, so that translation errors read
// like Lua's own. A null name is treated as "?" and gives [string "?"].
std::string ChunkId(const char* chunkName)
{
    const size_t idSize = 60;  // Lua's LUA_IDSIZE, terminator included
    std::string src = chunkName ? chunkName : "?";
    if (!src.empty() && src[0] == '=') {
        return src.substr(1, idSize - 1);
    }
    if (!src.empty() && src[0] == '@') {
        std::string name = src.substr(1);
        if (name.size() <= idSize - 1) return name;
        // A long file name keeps its end, the more telling part. From 70 characters the last 56
        // remain, and with the three dots that makes 59.
        return "..." + name.substr(name.size() - (idSize - 1 - 3));
    }
    size_t nl = src.find('\n');
    // Room is 45: nine characters before the text, 45 of text and five after it make 59. A single
    // line of 44 characters is shown whole, while one of 45 already gets the dots.
    const size_t room = idSize - 15;  // [string "..."] with its dots and terminator
    std::string head = src.substr(0, nl);
    if (nl == std::string::npos && head.size() < room) return "[string \"" + head + "\"]";
    if (head.size() > room) head.resize(room);
    return "[string \"" + head + "...\"]";
}

// On TRANSLATE_UNCHANGED `out` is not touched and the caller goes on with its own text. On
// TRANSLATE_DONE it holds the new source, and on TRANSLATE_ERROR the message.
TranslateResult TranslateChunk(const char* text, size_t size, const char* chunkName, std::string& out)
{
    // The size is tested first because text[0] needs at least one byte. A leading escape byte
    // marks a precompiled Lua chunk, which is not source text.
    if (size == 0 || size > 0xFFFFFFF0u || (text[0] == '\x1b') || !MayNeedTranslation(text, size))
        return TRANSLATE_UNCHANGED;
    if (!Lexer(text, size).Run(nullptr)) return TRANSLATE_UNCHANGED;
    std::vector<Token> tokens;
    tokens.reserve(size / 6 + 16);
    // The result is ignored on purpose: a scan that stopped early still leaves a usable list of
    // the tokens before that point.
    Lexer(text, size).Run(&tokens);
    Translator tr(text, size, tokens);
    TranslateError err;
    if (!tr.Run(out, err)) {
        out = ChunkId(chunkName) + ":" + std::to_string(err.line) + ": " + err.text;
        return TRANSLATE_ERROR;
    }
    return TRANSLATE_DONE;
}

}  // namespace LuaPlus
