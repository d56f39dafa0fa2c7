// The access table in Firestore's rules language: the committed files are
// the generator's, they hold together as rules, and Firestore's "any block
// that allows" leaves every path to the entry the table's first match picks.

#include "server/rules_language.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace zerya::test {
namespace {

// The rules language, as strict as these files need: tokens, the
// statements' shape, every name defined where it is used and every call
// with its function's count of arguments. No package of the npm registry
// parses the language of today (rules_version 2, let, map literals, the
// ternary operator): this is the check they get.
class RulesLanguageChecker {
public:
    // Reading the characters happens here, so problems may already hold an entry before check()
    // runs. Call check() once per object: the position, the scopes and the problems are not reset
    // between calls.
    explicit RulesLanguageChecker(const QString& text) { tokenize(text); }

    // The problems found, each with its line; empty when the file holds.
    QStringList check()
    {
        // A Failure ends the reading at the first error of shape, already recorded by fail().
        // Unknown names and wrong argument counts do not throw, so several of those can be listed
        // in one run.
        try {
            file();
        } catch (const Failure&) {
        }
        return problems;
    }

    // The match paths, in the order of the file, and each one's allow
    // statements: its methods and its condition's tokens' texts.
    struct Allow {
        QStringList methods;
        QStringList condition;
    };
    // Runs parallel to allows: entry i of one belongs to entry i of the other. A match is added
    // when its body opens, so a parent comes before its children. Both lists are complete only
    // when check() returned no problem.
    QStringList matches;
    QList<QList<Allow>> allows;

private:
    // A String's text is stored without its quotes, so the kind is needed to tell the string 'in'
    // from the operator in. End closes the list and has an empty text.
    struct Token {
        enum Kind { Ident, Number, String, Punct, End } kind;
        QString text;
        int line;
    };
    // Carries nothing: the message is in problems before it is thrown.
    struct Failure {};
    // One level of visibility: the service's built-ins and functions, a match's wildcards and
    // functions, or a function's parameters and lets.
    struct Scope {
        QSet<QString> names;
        std::map<QString, int> functions; // name → count of parameters
    };

    QList<Token> tokens;
    // Index of the next token to read. Deferred function checks move it back and then restore it.
    qsizetype at = 0;
    QStringList problems;
    // Outermost first, so the last element is the level being read.
    QList<Scope> scopes;
    // Functions are checked once their match's body is read: they may call
    // what is declared after them.
    QList<std::function<void()>> deferred;
    // Indexes into allows, not references, because nested matches append to that list and may move
    // its elements.
    QList<qsizetype> current; // the matches being read, innermost last

    // Turns the text into tokens with their line numbers. Line breaks and comments leave no token,
    // but line breaks still advance the count.
    void tokenize(const QString& text)
    {
        int line = 1;
        qsizetype i = 0;
        // Hides the member fail() and does not throw, since this runs in the constructor. The
        // emptied token list makes file() return at once, leaving this single problem.
        const auto fail = [&](const QString& why) {
            problems << QStringLiteral("line %1: %2").arg(line).arg(why);
            tokens.clear();
        };
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c == u'\n') {
                ++line;
                ++i;
            } else if (c.isSpace()) {
                ++i;
            } else if (text.mid(i, 2) == u"//") {
                // Stops on the line break without consuming it, so that the first branch counts
                // the line.
                while (i < text.size() && text.at(i) != u'\n')
                    ++i;
            } else if (c.isLetter() || c == u'_') {
                const qsizetype start = i;
                while (i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == u'_'))
                    ++i;
                tokens.append({Token::Ident, text.mid(start, i - start), line});
            } else if (c.isDigit()) {
                const qsizetype start = i;
                while (i < text.size() && (text.at(i).isDigit() || text.at(i) == u'.'))
                    ++i;
                tokens.append({Token::Number, text.mid(start, i - start), line});
            } else if (c == u'\'' || c == u'"') {
                // start is past the opening quote. A backslash skips the next character too, so \'
                // does not end the string; that jump can go beyond the end of the text, hence the
                // size test before the closing quote is read.
                const qsizetype start = ++i;
                while (i < text.size() && text.at(i) != c && text.at(i) != u'\n')
                    i += text.at(i) == u'\\' ? 2 : 1;
                if (i >= text.size() || text.at(i) != c)
                    return fail(QStringLiteral("unterminated string"));
                tokens.append({Token::String, text.mid(start, i - start), line});
                ++i;
            } else {
                // Two-character operators are tried first; otherwise "<=" would become "<" and
                // "=". "**" is not among them and gives two "*" tokens, which is what match()
                // expects.
                static const QStringList pairs{"==", "!=", "<=", ">=", "&&", "||"};
                static const QString singles = QStringLiteral("()[]{},;:.?!<>+-*/%=$");
                if (pairs.contains(text.mid(i, 2))) {
                    tokens.append({Token::Punct, text.mid(i, 2), line});
                    i += 2;
                } else if (singles.contains(c)) {
                    tokens.append({Token::Punct, QString(c), line});
                    ++i;
                } else {
                    return fail(QStringLiteral("unexpected character « %1 »").arg(c));
                }
            }
        }
        // With this in place a successfully read text has at least one token, even when it is
        // empty.
        tokens.append({Token::End, {}, line});
    }

    // Looking past the end yields the End token again, so callers need no bounds check. The list
    // must not be empty, which file() makes sure of first.
    const Token& peek(qsizetype ahead = 0) const { return tokens.at(std::min(at + ahead, tokens.size() - 1)); }
    // Strings are excluded, so a '}' inside quotes is not mistaken for a closing brace. Keywords
    // are ordinary names and are recognised by their text.
    bool is(const QString& text) const { return peek().kind != Token::String && peek().text == text; }
    // Because it cannot return, callers may treat what follows as having passed the test.
    [[noreturn]] void fail(const QString& why)
    {
        problems << QStringLiteral("line %1: %2 (at « %3 »)").arg(peek().line).arg(why, peek().text);
        throw Failure{};
    }
    void expect(const QString& text)
    {
        if (!is(text))
            fail(QStringLiteral("expected « %1 »").arg(text));
        ++at;
    }
    // Keywords are not reserved here: any word is accepted as a name, and the caller decides
    // whether it fits.
    QString ident()
    {
        if (peek().kind != Token::Ident)
            fail(QStringLiteral("expected a name"));
        return tokens.at(at++).text;
    }
    // Records and goes on, unlike fail(). The line is that of the next unread token.
    void problem(const QString& why) { problems << QStringLiteral("line %1: %2").arg(peek().line).arg(why); }

    bool known(const QString& name) const
    {
        return std::any_of(scopes.cbegin(), scopes.cend(), [&name](const Scope& s) { return s.names.contains(name); });
    }
    // Searches from the innermost level outwards, so a match's function hides one of the same name
    // declared further out. Returns nullopt for an unknown name.
    std::optional<int> arity(const QString& name) const
    {
        for (auto s = scopes.crbegin(); s != scopes.crend(); ++s) {
            const auto found = s->functions.find(name);
            if (found != s->functions.end())
                return found->second;
        }
        return std::nullopt;
    }

    // Reads a whole file: version, service name, then one braced body and nothing after it.
    void file()
    {
        // Empty only after tokenize() gave up; its problem is already recorded.
        if (tokens.isEmpty())
            return;
        expect(QStringLiteral("rules_version"));
        expect(QStringLiteral("="));
        if (peek().kind != Token::String || peek().text != u"2")
            fail(QStringLiteral("expected rules_version '2'"));
        ++at;
        expect(QStringLiteral(";"));
        expect(QStringLiteral("service"));
        QString service = ident();
        while (is(QStringLiteral("."))) {
            ++at;
            service += QLatin1Char('.') + ident();
        }
        if (service != u"cloud.firestore" && service != u"firebase.storage")
            fail(QStringLiteral("unknown service %1").arg(service));
        // What is known without a declaration. The counts concern direct calls such as get(path);
        // a method called on a value, as in x.get(a, b), goes through postfix(), where the count
        // is not compared.
        Scope global;
        for (const char* name : {"request", "resource", "true", "false", "null", "math", "duration", "timestamp",
                                 "hashing", "latlng", "firestore"})
            global.names.insert(QString::fromLatin1(name));
        for (const auto& [name, count] : std::map<const char*, int>{
                 {"get", 1}, {"exists", 1}, {"getAfter", 1}, {"existsAfter", 1}, {"int", 1}, {"float", 1},
                 {"string", 1}, {"bool", 1}, {"path", 1}, {"debug", 1}})
            global.functions[QString::fromLatin1(name)] = count;
        scopes.append(global);
        expect(QStringLiteral("{"));
        // false refuses an allow statement directly under the service.
        body(false);
        expect(QStringLiteral("}"));
        // What is left here are the functions declared at service level; those of matches were run
        // by match(). Each one restores the position, so the End test afterwards looks at the
        // token after the service's closing brace.
        const QList<std::function<void()>> mine = deferred;
        deferred.clear();
        for (const auto& f : mine)
            f();
        if (peek().kind != Token::End)
            fail(QStringLiteral("text after the service"));
    }

    // The statements of the service or of a match, up to its closing brace.
    void body(bool inMatch)
    {
        // Functions first: a statement may call one declared below it.
        for (qsizetype k = at, depth = 0; k < tokens.size(); ++k) {
            const Token& t = tokens.at(k);
            if (t.kind == Token::Punct && t.text == u"{")
                ++depth;
            else if (t.kind == Token::Punct && t.text == u"}" && depth-- == 0)
                break;
            else if (depth == 0 && t.kind == Token::Ident && t.text == u"function" && k + 1 < tokens.size()) {
                int count = 0;
                // k is the word function, k + 1 the name, k + 2 the parenthesis, so parameters
                // start at k + 3. For f(a, b) the two names count and the comma does not: 2. For
                // f() the loop stops at once: 0.
                for (qsizetype p = k + 3; p < tokens.size() && tokens.at(p).text != u")"; ++p)
                    count += tokens.at(p).kind == Token::Ident ? 1 : 0;
                // Looks at this level alone: redeclaring an outer function's name inside a match
                // is accepted.
                if (scopes.last().functions.count(tokens.at(k + 1).text))
                    problems << QStringLiteral("line %1: function %2 declared twice").arg(t.line).arg(tokens.at(k + 1).text);
                scopes.last().functions[tokens.at(k + 1).text] = count;
            }
        }
        // Stopping at End as well lets the caller's expect("}") report a missing brace instead of
        // looping for ever.
        while (!is(QStringLiteral("}")) && peek().kind != Token::End) {
            if (is(QStringLiteral("function")))
                function();
            else if (is(QStringLiteral("match")))
                match();
            else if (inMatch && is(QStringLiteral("allow")))
                allow();
            else
                fail(QStringLiteral("expected function, match or allow"));
        }
    }

    // Reads a path and its body, and rebuilds the path in a fixed spelling without spaces, so that
    // it can be compared as text with the table's blocks.
    void match()
    {
        expect(QStringLiteral("match"));
        Scope scope;
        QString path;
        while (is(QStringLiteral("/"))) {
            ++at;
            if (is(QStringLiteral("{"))) {
                ++at;
                const QString name = ident();
                // Both tests are needed: the new scope is not yet in scopes, so known() sees outer
                // wildcards but not an earlier one of this same path, as in /a/{id}/b/{id}.
                if (scope.names.contains(name) || known(name))
                    problem(QStringLiteral("wildcard %1 bound twice").arg(name));
                scope.names.insert(name);
                if (is(QStringLiteral("="))) {
                    ++at;
                    expect(QStringLiteral("*"));
                    expect(QStringLiteral("*"));
                    path += QStringLiteral("/{%1=**}").arg(name);
                } else {
                    path += QStringLiteral("/{%1}").arg(name);
                }
                expect(QStringLiteral("}"));
            } else {
                path += QLatin1Char('/') + ident();
            }
        }
        if (path.isEmpty())
            fail(QStringLiteral("a match without a path"));
        // The entry is made before the body is read, so nested matches get later indexes and
        // allow() finds its list through current.
        matches << path;
        allows.append(QList<Allow>());
        current.append(allows.size() - 1);
        scopes.append(scope);
        expect(QStringLiteral("{"));
        // Functions of enclosing matches may already be waiting in deferred. Remembering the size
        // lets this match run and remove its own and leave the others in place.
        const qsizetype deferredBefore = deferred.size();
        body(true);
        expect(QStringLiteral("}"));
        // The match's functions see its wildcards and every function of it.
        const QList<std::function<void()>> mine = deferred.mid(deferredBefore);
        deferred.resize(deferredBefore);
        for (const auto& f : mine)
            f();
        scopes.removeLast();
        current.removeLast();
    }

    // Reads the parameters now and puts off the body. The parameter count is not taken here:
    // body() stored it beforehand, so calls placed earlier in the text can be checked.
    void function()
    {
        expect(QStringLiteral("function"));
        ident();
        expect(QStringLiteral("("));
        Scope scope;
        while (!is(QStringLiteral(")"))) {
            scope.names.insert(ident());
            if (!is(QStringLiteral(")")))
                expect(QStringLiteral(","));
        }
        expect(QStringLiteral(")"));
        expect(QStringLiteral("{"));
        // Read now for its shape, checked for its names with its match.
        const qsizetype start = at;
        skipBlock();
        // A copy of the levels visible at the declaration. It already has all the functions of
        // these bodies, because body() collects them before it reads a statement.
        const QList<Scope> outer = scopes;
        // start, scope and outer are captured by value, since this runs after function() has
        // returned. The position and the scopes are swapped for the function's own and put back at
        // the end.
        deferred.append([this, start, scope, outer] {
            const qsizetype resume = at;
            const QList<Scope> saved = scopes;
            at = start;
            scopes = outer;
            scopes.append(scope);
            while (is(QStringLiteral("let"))) {
                ++at;
                const QString name = ident();
                expect(QStringLiteral("="));
                expression();
                expect(QStringLiteral(";"));
                // Added after its expression is read, so let a = a + 1; reports an unknown name
                // unless a is a parameter or comes from outside. Later lets and the return can use
                // it.
                scopes.last().names.insert(name);
            }
            // A body is lets followed by exactly one return. Anything after it, such as a further
            // let, fails on the closing brace expected next.
            expect(QStringLiteral("return"));
            expression();
            expect(QStringLiteral(";"));
            expect(QStringLiteral("}"));
            scopes = saved;
            at = resume;
        });
    }

    // Starts just after the opening brace and ends just after the matching one. Braces of map
    // literals inside raise depth; the "}" met at depth 0 is the function's.
    void skipBlock()
    {
        for (qsizetype depth = 0; peek().kind != Token::End; ++at) {
            if (is(QStringLiteral("{")))
                ++depth;
            else if (is(QStringLiteral("}")) && depth-- == 0) {
                ++at;
                return;
            }
        }
        fail(QStringLiteral("unclosed function"));
    }

    void allow()
    {
        expect(QStringLiteral("allow"));
        static const QStringList methods{"read", "write", "get", "list", "create", "update", "delete"};
        Allow allow;
        // The loop's condition sees a comma without consuming it; the next pass steps over it and
        // reads the following method. "read, write" takes two passes.
        do {
            if (is(QStringLiteral(",")))
                ++at;
            allow.methods << ident();
            if (!methods.contains(allow.methods.last()))
                fail(QStringLiteral("unknown method"));
        } while (is(QStringLiteral(",")));
        expect(QStringLiteral(":"));
        expect(QStringLiteral("if"));
        // expression() builds no result, it just moves the position, so the condition is copied
        // afterwards as the tokens between start and at.
        const qsizetype start = at;
        expression();
        for (qsizetype k = start; k < at; ++k)
            allow.condition << (tokens.at(k).kind == Token::String ? QLatin1Char('\'') + tokens.at(k).text + QLatin1Char('\'')
                                                                   : tokens.at(k).text);
        // current cannot be empty here, because body() calls allow() inside a match and nowhere
        // else.
        allows[current.last()].append(allow);
        expect(QStringLiteral(";"));
    }

    // Entry point of a descent with one method per precedence level, from the ternary and "||"
    // down to primary(). Each level reads its operands with the next tighter one, and all of them
    // just advance the position. The branches call expression() again, so a ? b : c ? d : e nests
    // to the right.
    void expression()
    {
        orExpression();
        if (is(QStringLiteral("?"))) {
            ++at;
            expression();
            expect(QStringLiteral(":"));
            expression();
        }
    }
    void orExpression()
    {
        andExpression();
        while (is(QStringLiteral("||"))) {
            ++at;
            andExpression();
        }
    }
    void andExpression()
    {
        comparison();
        while (is(QStringLiteral("&&"))) {
            ++at;
            comparison();
        }
    }
    // in is a word, not punctuation, so it needs a test of its own.
    bool comparing() const
    {
        static const QStringList ops{"==", "!=", "<", "<=", ">", ">="};
        return (peek().kind == Token::Punct && ops.contains(peek().text)) || is(QStringLiteral("in"));
    }
    // Takes at most one comparison. In 1 < 2 < 3 it reads 1 < 2, meets the second "<" and fails;
    // (1 < 2) == true passes, as the parentheses go through primary().
    void comparison()
    {
        additive();
        if (is(QStringLiteral("is"))) {
            ++at;
            static const QStringList types{"string", "int", "float", "number", "bool", "map", "list",
                                           "timestamp", "duration", "path", "latlng", "bytes"};
            if (!types.contains(ident()))
                fail(QStringLiteral("unknown type"));
        } else if (comparing()) {
            ++at;
            additive();
        }
        if (comparing() || is(QStringLiteral("is")))
            fail(QStringLiteral("comparisons do not chain: add parentheses"));
    }
    void additive()
    {
        multiplicative();
        while (is(QStringLiteral("+")) || is(QStringLiteral("-"))) {
            ++at;
            multiplicative();
        }
    }
    void multiplicative()
    {
        unary();
        while (is(QStringLiteral("*")) || is(QStringLiteral("/")) || is(QStringLiteral("%"))) {
            ++at;
            unary();
        }
    }
    void unary()
    {
        // Calls itself, so repeated signs such as !!x are read.
        if (is(QStringLiteral("!")) || is(QStringLiteral("-"))) {
            ++at;
            unary();
            return;
        }
        postfix();
    }
    // Reads a value and then any chain of .name, .name(...), [index] and [from:to]. Member names
    // depend on the data, so they are not looked up among the known names.
    void postfix()
    {
        primary();
        while (true) {
            if (is(QStringLiteral("."))) {
                ++at;
                ident();
                if (is(QStringLiteral("(")))
                    arguments();
            } else if (is(QStringLiteral("["))) {
                ++at;
                expression();
                if (is(QStringLiteral(":"))) {
                    ++at;
                    expression();
                }
                expect(QStringLiteral("]"));
            } else {
                return;
            }
        }
    }
    // Returns how many arguments were read, 0 for "()". Nested calls count as one argument, since
    // expression() consumes them whole.
    int arguments()
    {
        expect(QStringLiteral("("));
        int count = 0;
        while (!is(QStringLiteral(")"))) {
            expression();
            ++count;
            if (!is(QStringLiteral(")")))
                expect(QStringLiteral(","));
        }
        expect(QStringLiteral(")"));
        return count;
    }
    void primary()
    {
        // Kept aside because the problems below must name this token and its line after the
        // position has moved on.
        const Token t = peek();
        if (t.kind == Token::Number || t.kind == Token::String) {
            ++at;
        } else if (t.kind == Token::Ident) {
            ++at;
            if (is(QStringLiteral("("))) {
                // A name followed by "(" is sought among the functions, any other among the names.
                // The arguments are read before the verdict, so reading can continue after an
                // unknown function or a wrong count.
                const std::optional<int> expected = arity(t.text);
                const int given = arguments();
                if (!expected)
                    problems << QStringLiteral("line %1: unknown function %2").arg(t.line).arg(t.text);
                else if (*expected != given)
                    problems << QStringLiteral("line %1: %2 takes %3 arguments, given %4")
                                    .arg(t.line)
                                    .arg(t.text)
                                    .arg(*expected)
                                    .arg(given);
            } else if (!known(t.text)) {
                problems << QStringLiteral("line %1: unknown name %2").arg(t.line).arg(t.text);
            }
        } else if (is(QStringLiteral("("))) {
            ++at;
            expression();
            expect(QStringLiteral(")"));
        } else if (is(QStringLiteral("["))) {
            ++at;
            while (!is(QStringLiteral("]"))) {
                expression();
                if (!is(QStringLiteral("]")))
                    expect(QStringLiteral(","));
            }
            ++at;
        } else if (is(QStringLiteral("{"))) {
            ++at;
            while (!is(QStringLiteral("}"))) {
                if (peek().kind != Token::String)
                    fail(QStringLiteral("a map's keys are strings here"));
                ++at;
                expect(QStringLiteral(":"));
                expression();
                if (!is(QStringLiteral("}")))
                    expect(QStringLiteral(","));
            }
            ++at;
        } else if (is(QStringLiteral("/"))) {
            // A path: /databases/$(database)/documents/…, or (default).
            while (is(QStringLiteral("/"))) {
                ++at;
                if (is(QStringLiteral("$"))) {
                    ++at;
                    expect(QStringLiteral("("));
                    expression();
                    expect(QStringLiteral(")"));
                } else if (is(QStringLiteral("("))) {
                    ++at;
                    ident();
                    expect(QStringLiteral(")"));
                } else {
                    ident();
                }
            }
        } else {
            fail(QStringLiteral("expected a value"));
        }
    }
};

// Returns an empty text when the file cannot be opened. The comparison with the generated text
// then fails and shows an empty committed line. ZERYA_RULES_SOURCE_DIR must be a string literal,
// as it is joined with the text after it.
QString rulesLanguageCommitted(const QString& name)
{
    QFile file(QStringLiteral(ZERYA_RULES_SOURCE_DIR "/firebase/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The first line where two texts part, for a failure one can act on.
QString rulesLanguageFirstDifference(const QString& a, const QString& b)
{
    const QStringList x = a.split(QLatin1Char('\n'));
    const QStringList y = b.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const QString l = x.value(i, QStringLiteral("(end)"));
        const QString r = y.value(i, QStringLiteral("(end)"));
        if (l != r)
            return QStringLiteral("line %1:\n  committed: %2\n  generated: %3").arg(i + 1).arg(l, r);
    }
    return {};
}

TEST(RulesLanguageTest, TheCommittedFilesAreWhatTheTableGivesNow)
{
    const std::pair<const char*, QString> files[] = {
        {"firestore.rules", server::firestoreRules()},
        {"storage.rules", server::storageRules()},
    };
    for (const auto& [name, generated] : files) {
        const QString committed = rulesLanguageCommitted(QString::fromLatin1(name));
        // A plain comparison inside EXPECT_TRUE keeps the failure short: the first differing line
        // is printed, not both files.
        EXPECT_TRUE(committed == generated)
            << "firebase/" << name << " is not what the access table gives now: run "
            << "`build/debug/bin/zerya-rules firebase` from the repository's root and commit the result. First difference at "
            << rulesLanguageFirstDifference(committed, generated).toStdString();
    }
}

TEST(RulesLanguageTest, TheFilesHoldTogetherAsRules)
{
    for (const QString& text : {server::firestoreRules(), server::storageRules()}) {
        RulesLanguageChecker checker(text);
        const QStringList problems = checker.check();
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    // The checker itself refuses what Firestore would.
    const QString header = QStringLiteral("rules_version = '2';\nservice cloud.firestore {\n"
                                          "  match /databases/{database}/documents {\n");
    const struct {
        const char* what;
        const char* body;
    } faults[] = {
        {"an unknown function", "match /a/{id} { allow read: if isStaf(); }"},
        {"a call with too few arguments", "function f(a, b) { return a == b; } match /a/{id} { allow read: if f(id); }"},
        {"a name bound nowhere", "match /a/{id} { allow read: if uid == id; }"},
        {"a parameter used outside its function", "function f(x) { return x; } match /a/{id} { allow read: if x; }"},
        {"an unclosed parenthesis", "match /a/{id} { allow read: if (true; }"},
        {"a method that does not exist", "match /a/{id} { allow change: if true; }"},
        {"a wildcard bound twice", "match /a/{id}/b/{id} { allow read: if true; }"},
        {"a let after the return", "function f() { return 1; let a = 2; } match /a/{id} { allow read: if f() == 1; }"},
        {"a chained comparison", "match /a/{id} { allow read: if 1 < 2 < 3; }"},
    };
    for (const auto& f : faults) {
        RulesLanguageChecker checker(header + QString::fromLatin1(f.body) + QStringLiteral("\n  }\n}\n"));
        EXPECT_FALSE(checker.check().isEmpty()) << f.what;
    }
}

// Firestore reads at most 10 documents for one request's rules (20 for a
// batch): the documents a check may read, its own and those of the
// functions it calls, named by their paths' forms, stay within that.
TEST(RulesLanguageTest, EachCheckReadsFewerDocumentsThanFirestoreAllows)
{
    const server::RulesLanguage language = server::rulesLanguage();
    std::map<QString, QSet<QString>> reads;
    std::map<QString, QSet<QString>> calls;
    // Captures what follows /documents as a form, not as a value: /users/$(request.auth.uid) is
    // one document however often it is read. A segment is a plain word or $(...) up to the first
    // closing parenthesis.
    static const QRegularExpression document(QStringLiteral("/databases/\\$\\(database\\)/documents((?:/(?:\\$\\([^)]*\\)|\\w+))+)"));
    // Also catches built-ins and methods such as get(; these have no entry in reads, so they add
    // no document.
    static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\("));
    for (const server::RulesFunctionText& f : language.functions) {
        for (auto m = document.globalMatch(f.body); m.hasNext();)
            reads[f.name].insert(m.next().captured(1));
        for (auto m = call.globalMatch(f.body); m.hasNext();)
            calls[f.name].insert(m.next().captured(1));
    }
    // Shows that the pattern still finds a known read. If it matched nothing, all the sets would
    // be empty and the limit below would hold without proving anything.
    EXPECT_TRUE(reads[QStringLiteral("account")].contains(QStringLiteral("/users/$(request.auth.uid)")));
    // seen stops the recursion on functions that call each other and visits a shared one once.
    // Looking up an unknown name inserts an empty set while an outer loop is going through
    // calls[name]; std::map keeps its other elements in place, so that loop stays valid.
    std::function<void(const QString&, QSet<QString>&, QSet<QString>&)> gather =
        [&](const QString& name, QSet<QString>& seen, QSet<QString>& documents) {
            if (seen.contains(name))
                return;
            seen.insert(name);
            documents.unite(reads[name]);
            for (const QString& callee : calls[name])
                gather(callee, seen, documents);
        };
    for (const server::RulesTableRow& row : language.rows) {
        // Both sets start empty for each check, as the limit applies to one check and not to the
        // row. Ten documents still pass.
        for (const QString& check : {row.read, row.list, row.write}) {
            QSet<QString> seen;
            QSet<QString> documents;
            gather(check, seen, documents);
            EXPECT_LE(documents.size(), 10) << check.toStdString() << " reads " << QStringList(documents.values()).join(QStringLiteral(", ")).toStdString();
        }
    }
}

// Firestore's view of the file: a match whose path fits (its {rest=**} any
// number of segments) grants a method when one of its allow statements
// does. Of a condition, the refusals of earlier entries' paths are read,
// !(segment == 'name' && ...), and the entry's own check is taken as passed:
// what is judged is which entry may decide, not what it decides.
struct RulesLanguageFile {
    QStringList matches;
    QList<QList<RulesLanguageChecker::Allow>> allows;

    // Tells whether one conjunct is false for this path. With s bound to "rh", the tokens of !(s
    // == 'rh') give true; with s bound to "cash" they give false. The literal false always
    // refuses.
    static bool refuses(const QStringList& conjunct, const QHash<QString, QString>& bound)
    {
        if (conjunct == QStringList{QStringLiteral("false")})
            return true;
        if (conjunct.size() < 3 || conjunct.first() != u"!" || conjunct.at(1) != u"(" || conjunct.last() != u")")
            return false; // the entry's check
        // Drops "!", "(" and ")". What remains is read in steps of four tokens: wildcard, "==",
        // quoted name, "&&".
        const QStringList inner = conjunct.mid(2, conjunct.size() - 3);
        for (qsizetype k = 0; k < inner.size(); k += 4) {
            if (k + 2 >= inner.size() || inner.at(k + 1) != u"==" || (k + 3 < inner.size() && inner.at(k + 3) != u"&&"))
                ADD_FAILURE() << "a condition that is not a refusal: " << inner.join(QLatin1Char(' ')).toStdString();
            const QString name = inner.at(k + 2).mid(1, inner.at(k + 2).size() - 2);
            // One equality that does not hold makes the inner condition false, so its negation is
            // true and nothing is refused.
            if (!bound.contains(inner.at(k)) || bound.value(inner.at(k)) != name)
                return false;
        }
        return true;
    }

    // The matches (their indexes) that grant `method` on the path.
    QList<qsizetype> granting(const QStringList& path, const QString& method) const
    {
        QList<qsizetype> out;
        // Index 0 is the enclosing /databases/{database}/documents, which no asked path includes.
        for (qsizetype m = 1; m < matches.size(); ++m) {
            const QStringList segments = matches.at(m).mid(1).split(QLatin1Char('/'));
            const bool tail = segments.last() == u"{rest=**}";
            const qsizetype named = segments.size() - (tail ? 1 : 0);
            // With {rest=**} the path needs at least the named segments and may have no more than
            // those: /a/{id}/{rest=**} fits a/1 and a/1/b/2. Without it the lengths must be equal.
            if (tail ? path.size() < named : path.size() != named)
                continue;
            QHash<QString, QString> bound;
            bool fits = true;
            for (qsizetype k = 0; k < named && fits; ++k) {
                // For a query the last segment is empty. A wildcard binds to that empty text,
                // while a fixed name differs from it, so a match on one named document does not
                // answer a query.
                if (segments.at(k).startsWith(QLatin1Char('{')))
                    bound.insert(segments.at(k).mid(1, segments.at(k).size() - 2), path.at(k));
                else
                    fits = segments.at(k) == path.at(k);
            }
            if (!fits)
                continue;
            const bool grants = std::any_of(allows.at(m).cbegin(), allows.at(m).cend(), [&](const auto& allow) {
                // An allow of read covers get and list, but not write.
                if (!allow.methods.contains(method) && !(method != u"write" && allow.methods.contains(u"read")))
                    return false;
                // The conjuncts at the condition's top level.
                QList<QStringList> conjuncts{{}};
                // Brackets are counted so that "&&" splits at the outer level alone: !(a == 'x' &&
                // b == 'y') && check() gives two conjuncts, not three.
                int depth = 0;
                for (const QString& t : allow.condition) {
                    depth += (t == u"(" || t == u"[" || t == u"{") ? 1 : (t == u")" || t == u"]" || t == u"}") ? -1 : 0;
                    if (depth == 0 && t == u"&&")
                        conjuncts.append(QStringList());
                    else
                        conjuncts.last() << t;
                }
                // One refusing conjunct makes the whole condition false; conjuncts that are not
                // refusals are taken as true.
                return std::none_of(conjuncts.cbegin(), conjuncts.cend(),
                                    [&bound](const QStringList& c) { return refuses(c, bound); });
            });
            if (grants)
                out << m;
        }
        return out;
    }
};

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. After a failed check
// the lists may be cut short.
RulesLanguageFile rulesLanguageFile()
{
    RulesLanguageChecker checker(server::firestoreRules());
    EXPECT_TRUE(checker.check().isEmpty());
    return {checker.matches, checker.allows};
}

TEST(RulesLanguageTest, EachPathIsLeftToTheEntryTheTableDecidesBy)
{
    const server::RulesLanguage language = server::rulesLanguage();
    const QList<server::FirestoreMatch> blocks = server::firestoreMatches(language.rows);
    const RulesLanguageFile file = rulesLanguageFile();

    // The file holds these very blocks, in this order: its n-th match
    // inside the documents' is the n-th block, of that block's entry.
    QStringList expectedMatches{QStringLiteral("/databases/{database}/documents")};
    for (const server::FirestoreMatch& block : blocks) {
        QString path;
        for (const server::FirestoreMatch::Segment& s : block.segments) {
            path += QLatin1Char('/') + (s.kind == server::FirestoreMatch::Segment::Fixed      ? s.text
                                        : s.kind == server::FirestoreMatch::Segment::Wildcard ? QLatin1Char('{') + s.text + QLatin1Char('}')
                                                                                               : QStringLiteral("{rest=**}"));
        }
        expectedMatches << path;
    }
    // Stops the test on a mismatch: the lookups below turn match m into blocks.at(m - 1), which
    // has meaning only while both are in the same order.
    ASSERT_EQ(file.matches, expectedMatches);
    // The entries whose blocks grant the method on the path, as Firestore reads the file.
    const auto granting = [&](const QStringList& path, const char* method) {
        // Entries, not blocks, since several blocks can belong to one entry. A second entry
        // granting the same path makes the set larger than expected and fails the comparison.
        QSet<qsizetype> entries;
        for (const qsizetype m : file.granting(path, QString::fromLatin1(method)))
            entries.insert(blocks.at(m - 1).entry);
        return entries;
    };

    // Paths from the table itself: each pattern with its wildcards as a
    // plain id or as any name another pattern fixes there, "**" one to
    // three segments deep, so that every overlap of two entries is met.
    QList<QStringList> patterns;
    // For each depth, the distinct names that some pattern fixes there. They are tried in place of
    // wildcards, which is where two entries can compete for a path.
    std::map<qsizetype, QStringList> fixedAt;
    for (const server::RulesTableRow& row : language.rows) {
        patterns.append(row.pattern.split(QLatin1Char('/')));
        for (qsizetype k = 0; k < patterns.last().size(); ++k) {
            const QString& s = patterns.last().at(k);
            if (s != u"**" && !s.startsWith(QLatin1Char('{')) && !fixedAt[k].contains(s))
                fixedAt[k].append(s);
        }
    }
    const auto choices = [&fixedAt](qsizetype k) { return QStringList{QStringLiteral("x")} + fixedAt[k]; };
    QSet<QStringList> paths;
    // Walks the pattern segment by segment, with path as the part already chosen. Collecting into
    // a set removes the paths that several patterns lead to.
    std::function<void(const QStringList&, qsizetype, QStringList)> expand =
        [&](const QStringList& pattern, qsizetype k, QStringList path) {
            if (k == pattern.size()) {
                paths.insert(path);
                return;
            }
            const QString& s = pattern.at(k);
            // Ends this branch without going on to k + 1, so "**" is taken to be a pattern's last
            // segment. Each depth is stored on the way; with "x" as the sole choice this adds x,
            // x/x and x/x/x.
            if (s == u"**") {
                std::function<void(QStringList, int)> deeper = [&](QStringList p, int left) {
                    for (const QString& c : choices(p.size())) {
                        p.append(c);
                        paths.insert(p);
                        if (left > 1)
                            deeper(p, left - 1);
                        // Undoes the append, so the next choice is tried at the same depth.
                        p.removeLast();
                    }
                };
                deeper(path, 3);
            } else {
                for (const QString& c : s.startsWith(QLatin1Char('{')) ? choices(k) : QStringList{s}) {
                    QStringList p = path;
                    p.append(c);
                    expand(pattern, k + 1, p);
                }
            }
        };
    for (const QStringList& pattern : std::as_const(patterns))
        expand(pattern, 0, {});
    for (const char* other : {"unknown/x", "tenants/t1/unknown/x", "users/u1/more/x", "tenants"})
        paths.insert(QString::fromLatin1(other).split(QLatin1Char('/')));

    for (const QStringList& document : std::as_const(paths)) {
        // Document paths alternate collection and id, so they have an even number of segments; the
        // odd ones produced by "**" name collections.
        if (document.size() % 2 != 0)
            continue;
        // The document itself, then a query of its collection: the table
        // judges a query as a document with no id.
        for (const bool query : {false, true}) {
            // The two sides express a query differently. For tenants/t1/catalog/x, the file is
            // asked with an empty last segment, while the table gets tenants/t1/catalog and the
            // query flag.
            QStringList path = document;
            if (query)
                path.last() = QString();
            const QString asked = query ? document.mid(0, document.size() - 1).join(QLatin1Char('/'))
                                        : document.join(QLatin1Char('/'));
            const qsizetype decides = server::rulesDecidingEntry(asked, query);
            // A negative index means that no entry decides, and then no match may grant the path.
            const QSet<qsizetype> expected = decides < 0 ? QSet<qsizetype>() : QSet<qsizetype>{decides};
            static const QList<const char*> queryMethods{"list"};
            static const QList<const char*> documentMethods{"get", "write"};
            for (const char* method : query ? queryMethods : documentMethods) {
                EXPECT_EQ(granting(path, method), expected)
                    << method << " " << asked.toStdString() << ": decided by "
                    << (decides < 0 ? "no entry" : language.rows.at(decides).pattern.toStdString());
            }
        }
    }

    // The overlaps the table has, read as they must be.
    const struct {
        const char* path;
        bool query;
        const char* entry; // nullptr: refused, no entry
    } cases[] = {
        {"tenants/t1/rhPresence/d1_w1", false, "tenants/{t}/rhPresence/{id}"},
        {"tenants/t1/rhPresence", true, "tenants/{t}/rhPresence/{id}"},
        {"tenants/t1/rhPresence/d1/more/x1", false, "tenants/{t}/rhPresence/**"},
        {"tenants/t1/inventories/i1/lines/p1", false, "tenants/{t}/inventories/{i}/lines/{p}"},
        {"tenants/t1/inventories/i1/lines", true, "tenants/{t}/inventories/{i}/lines/{p}"},
        {"tenants/t1/inventories/i1/counts/p1", false, "tenants/{t}/inventories/**"},
        {"tenants/t1/inventories/i1", false, "tenants/{t}/inventories/**"},
        {"tenants/t1/automations/rh", false, "tenants/{t}/automations/rh"},
        {"tenants/t1/automations", true, "tenants/{t}/automations/**"},
        {"tenants/t1/automations/cash", false, "tenants/{t}/automations/**"},
        {"tenants/t1/catalog/a1", false, "tenants/{t}/catalog/{id}"},
        {"tenants/t1/catalog/a1/prices/p1", false, "tenants/{t}/catalog/**"},
        {"tenants/t1/conversations/c1/messages/m1", false, "tenants/{t}/conversations/{c}/messages/{m}"},
        {"tenants/t1/conversations/c1/drafts/d1", false, nullptr},
        {"tenants/t1/unknown/x1", false, nullptr},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        const qsizetype decides = server::rulesDecidingEntry(path, c.query);
        // A nullptr entry becomes an empty text, which equals the empty QString used when no entry
        // decides.
        EXPECT_EQ(decides < 0 ? QString() : language.rows.at(decides).pattern, QString::fromLatin1(c.entry ? c.entry : ""))
            << c.path;
        QStringList segments = path.split(QLatin1Char('/'));
        if (c.query)
            segments.append(QString());
        EXPECT_EQ(granting(segments, c.query ? "list" : "get"), decides < 0 ? QSet<qsizetype>() : QSet<qsizetype>{decides})
            << c.path;
    }
}

} // namespace
} // namespace zerya::test
