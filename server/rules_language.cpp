#include "server/rules_language.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace zerya::server {

namespace {

// A pattern of the table: "{name}" one segment, "**" one or more (last only).
struct LanguagePattern {
    QList<FirestoreMatch::Segment> segments; // Rest here: one or more
    qsizetype rest = -1;                     // where "**" stands, -1 when none
};

LanguagePattern languagePattern(const QString& text)
{
    LanguagePattern p;
    for (const QString& s : text.split(QLatin1Char('/'))) {
        if (s == u"**") {
            p.rest = p.segments.size();
            p.segments.append(FirestoreMatch::Segment{FirestoreMatch::Segment::Rest, {}});
        } else if (s.startsWith(QLatin1Char('{'))) {
            p.segments.append(FirestoreMatch::Segment{FirestoreMatch::Segment::Wildcard, s.mid(1, s.size() - 2)});
        } else {
            p.segments.append(FirestoreMatch::Segment{FirestoreMatch::Segment::Fixed, s});
        }
    }
    return p;
}

[[noreturn]] void languageCannot(const QString& earlier, const QString& later)
{
    throw std::logic_error(QStringLiteral("the rules cannot leave %1 to the entry before it, %2")
                               .arg(later, earlier)
                               .toStdString());
}

// The paths of an earlier entry inside a block: the (segment, name) pairs
// that name them, none when they share no path.
std::optional<QList<std::pair<qsizetype, QString>>> languageYield(const LanguagePattern& earlier,
                                                                  const FirestoreMatch& block, const QString& earlierText,
                                                                  const QString& laterText)
{
    const bool tail = !block.segments.isEmpty() && block.segments.last().kind == FirestoreMatch::Segment::Rest;
    const qsizetype explicitCount = block.segments.size() - (tail ? 1 : 0);
    // How many of its segments the earlier pattern names before its "**".
    const qsizetype named = earlier.rest >= 0 ? earlier.rest : earlier.segments.size();
    QList<std::pair<qsizetype, QString>> names;
    for (qsizetype k = 0; k < named; ++k) {
        const FirestoreMatch::Segment& e = earlier.segments.at(k);
        if (k >= explicitCount) {
            if (!tail)
                return std::nullopt; // the earlier entry's paths are longer
            if (e.kind == FirestoreMatch::Segment::Fixed)
                languageCannot(earlierText, laterText);
            continue;
        }
        const FirestoreMatch::Segment& b = block.segments.at(k);
        if (e.kind != FirestoreMatch::Segment::Fixed)
            continue;
        if (b.kind == FirestoreMatch::Segment::Fixed) {
            if (b.text != e.text)
                return std::nullopt;
        } else {
            names.append({k, e.text});
        }
    }
    if (earlier.rest < 0) {
        // A fixed length: the block must hold exactly that length.
        if (tail || earlier.segments.size() != explicitCount) {
            if (tail && earlier.segments.size() >= explicitCount)
                languageCannot(earlierText, laterText);
            return std::nullopt;
        }
    } else if (!tail && explicitCount < earlier.rest + 1) {
        return std::nullopt; // "**" asks one segment more than the block has
    }
    return names;
}

QString languageSegmentText(const FirestoreMatch::Segment& s)
{
    switch (s.kind) {
    case FirestoreMatch::Segment::Fixed:
        return s.text;
    case FirestoreMatch::Segment::Wildcard:
        return QLatin1Char('{') + s.text + QLatin1Char('}');
    case FirestoreMatch::Segment::Rest:
        return QStringLiteral("{rest=**}");
    }
    return {};
}

// The condition that leaves the earlier entries' paths to them; a query
// asks for no document by name, so pairs on its last segment never hold.
QString languageLeaves(const FirestoreMatch& block, bool query)
{
    const bool tail = block.segments.last().kind == FirestoreMatch::Segment::Rest;
    const qsizetype last = block.segments.size() - 1;
    QStringList parts;
    for (const auto& names : block.yields) {
        if (query && !tail &&
            std::any_of(names.cbegin(), names.cend(), [last](const auto& n) { return n.first == last; }))
            continue;
        QStringList equal;
        for (const auto& [k, name] : names)
            equal << QStringLiteral("%1 == '%2'").arg(block.segments.at(k).text, name);
        parts << QStringLiteral("!(%1)").arg(equal.join(QStringLiteral(" && ")));
    }
    return parts.join(QStringLiteral(" && "));
}

QString languageAllow(const QString& methods, const QString& leaves, const QString& check, const QString& bound)
{
    const QString call = QStringLiteral("%1(%2)").arg(check, bound);
    return QStringLiteral("      allow %1: if %2;\n").arg(methods, leaves.isEmpty() ? call : leaves + QStringLiteral(" && ") + call);
}

void languageFunction(QString& out, const RulesFunctionText& f)
{
    out += QStringLiteral("    function %1(%2) {\n").arg(f.name, f.params);
    for (const QString& line : f.body.split(QLatin1Char('\n')))
        out += QStringLiteral("      ") + line + QLatin1Char('\n');
    out += QStringLiteral("    }\n");
}

} // namespace

QList<FirestoreMatch> firestoreMatches(const QList<RulesTableRow>& rows)
{
    QList<LanguagePattern> patterns;
    for (const RulesTableRow& row : rows)
        patterns.append(languagePattern(row.pattern));
    QList<FirestoreMatch> out;
    for (qsizetype j = 0; j < rows.size(); ++j) {
        const LanguagePattern& p = patterns.at(j);
        QList<FirestoreMatch> blocks;
        if (p.rest < 0) {
            blocks.append({j, p.segments, {}});
        } else {
            // "**" becomes explicit segments as deep as the earlier entries
            // it meets name theirs, then Firestore's {rest=**} past them.
            const qsizetype r = p.rest;
            qsizetype depth = r + 1;
            for (qsizetype i = 0; i < j; ++i) {
                const LanguagePattern& e = patterns.at(i);
                const qsizetype named = e.rest >= 0 ? e.rest : e.segments.size();
                bool meets = true;
                for (qsizetype k = 0; k < std::min(named, r); ++k) {
                    const FirestoreMatch::Segment& a = e.segments.at(k);
                    const FirestoreMatch::Segment& b = p.segments.at(k);
                    if (a.kind == FirestoreMatch::Segment::Fixed && b.kind == FirestoreMatch::Segment::Fixed &&
                        a.text != b.text)
                        meets = false;
                }
                if (!meets)
                    continue;
                if (e.rest < 0 && e.segments.size() >= r + 1)
                    depth = std::max(depth, e.segments.size() + 1);
                else if (e.rest >= 0)
                    depth = std::max(depth, e.rest + 1);
            }
            const QList<FirestoreMatch::Segment> prefix = p.segments.mid(0, r);
            const auto wildcards = [&prefix](qsizetype to) {
                QList<FirestoreMatch::Segment> s = prefix;
                for (qsizetype k = s.size(); k < to; ++k)
                    s.append(FirestoreMatch::Segment{FirestoreMatch::Segment::Wildcard, QStringLiteral("s%1").arg(k)});
                return s;
            };
            // Document paths only: an odd length names a collection.
            for (qsizetype n = r + 1; n < depth; ++n) {
                if (n % 2 == 0)
                    blocks.append({j, wildcards(n), {}});
            }
            // Under a collection, {rest=**} holds the document's id too.
            QList<FirestoreMatch::Segment> last = (depth == r + 1 && r % 2 == 1) ? prefix : wildcards(depth);
            last.append(FirestoreMatch::Segment{FirestoreMatch::Segment::Rest, {}});
            blocks.append({j, last, {}});
        }
        for (FirestoreMatch& block : blocks) {
            for (qsizetype i = 0; i < j; ++i) {
                if (auto names = languageYield(patterns.at(i), block, rows.at(i).pattern, rows.at(j).pattern))
                    block.yields.append(*names);
            }
            // A block an earlier entry covers whole is left out.
            if (std::none_of(block.yields.cbegin(), block.yields.cend(), [](const auto& n) { return n.isEmpty(); }))
                out.append(block);
        }
    }
    return out;
}

QString firestoreRules()
{
    const RulesLanguage language = rulesLanguage();
    QString out = QStringLiteral(
        "rules_version = '2';\n"
        "\n"
        "// Written by zerya-rules from the server's access table (server/rules.cpp):\n"
        "// change the table and run `zerya-rules firebase`, never this file.\n"
        "// The table lets the first entry that matches a path decide; Firestore\n"
        "// grants what any matching block allows, so each block refuses the paths\n"
        "// that an entry before it decides.\n"
        "service cloud.firestore {\n"
        "  match /databases/{database}/documents {\n");
    for (const RulesFunctionText& f : language.functions)
        languageFunction(out, f);
    for (const FirestoreMatch& block : firestoreMatches(language.rows)) {
        const RulesTableRow& row = language.rows.at(block.entry);
        QStringList path;
        for (const FirestoreMatch::Segment& s : block.segments)
            path << languageSegmentText(s);
        // The checks see the segments the table names, not those "**" became;
        // a query names no document, and its id is empty, as the table has it.
        const QString lastName = block.segments.last().text;
        QStringList bound;
        QStringList queryBound;
        for (const FirestoreMatch::Segment& s : languagePattern(row.pattern).segments) {
            if (s.kind != FirestoreMatch::Segment::Wildcard)
                continue;
            bound << QStringLiteral("'%1': %1").arg(s.text);
            queryBound << (s.text == lastName ? QStringLiteral("'%1': ''").arg(s.text) : bound.last());
        }
        const QString b = QLatin1Char('{') + bound.join(QStringLiteral(", ")) + QLatin1Char('}');
        const QString queryB = QLatin1Char('{') + queryBound.join(QStringLiteral(", ")) + QLatin1Char('}');
        out += QStringLiteral("\n    // %1\n    match /%2 {\n").arg(row.pattern, path.join(QLatin1Char('/')));
        const QString leaves = languageLeaves(block, false);
        const QString queryLeaves = languageLeaves(block, true);
        // A named document is got, never listed.
        const bool lists = block.segments.last().kind != FirestoreMatch::Segment::Fixed;
        if (lists && row.list == row.read && queryLeaves == leaves && queryB == b) {
            out += languageAllow(QStringLiteral("read"), leaves, row.read, b);
        } else {
            out += languageAllow(QStringLiteral("get"), leaves, row.read, b);
            if (lists)
                out += languageAllow(QStringLiteral("list"), queryLeaves, row.list, queryB);
        }
        out += languageAllow(QStringLiteral("write"), leaves, row.write, b);
        out += QStringLiteral("    }\n");
    }
    out += QStringLiteral("  }\n}\n");
    return out;
}

QString storageRules()
{
    // The embedded storage keeps no rules of its own: every object the
    // application and the server store lives under its workspace
    // ("tenants/{t}/config/…", "…/emails/out/…", "…/template-samples/…",
    // the outbox's media), so its members read and write there, and nobody
    // anything else. Membership is read as the document rules read it.
    return QStringLiteral(
        "rules_version = '2';\n"
        "\n"
        "// Written by zerya-rules (server/rules_language.cpp): run `zerya-rules firebase`,\n"
        "// never change this file.\n"
        "service firebase.storage {\n"
        "  match /b/{bucket}/o {\n"
        "    function stored(at) {\n"
        "      return firestore.exists(at) ? firestore.get(at).data : {};\n"
        "    }\n"
        "    // The account as the server's documents hold it now, not as the ID\n"
        "    // token's claims held it when the token was made.\n"
        "    function account() {\n"
        "      return request.auth == null ? {} : stored(/databases/(default)/documents/users/$(request.auth.uid));\n"
        "    }\n"
        "    function member(t) {\n"
        "      let a = account();\n"
        "      return a.size() > 0 && a.get('disabled', false) != true && a.get('tenantId', '') == t;\n"
        "    }\n"
        "\n"
        "    match /tenants/{t}/{rest=**} {\n"
        "      allow read, write: if member(t);\n"
        "    }\n"
        "  }\n"
        "}\n");
}

} // namespace zerya::server
