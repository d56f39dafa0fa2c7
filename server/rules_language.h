#pragma once

// The access table in the rules language of a Firebase project: the
// server's one table (server/rules.cpp), with each check's counterpart
// written beside it, made into the project's firestore.rules; and the
// storage.rules that go with it. `zerya-rules` writes both files.

#include <QList>
#include <QString>

#include <utility>

namespace zerya::server {

struct RulesFunctionText {
    QString name;
    QString params;
    QString body;
};

struct RulesTableRow {
    QString pattern; // as the table writes it: "{name}" one segment, "**" one or more
    QString read;    // the rules functions judging a get, a query and a write
    QString list;
    QString write;
};

struct RulesLanguage {
    QList<RulesFunctionText> functions; // the shared ones, then each check once
    QList<RulesTableRow> rows;          // in the table's order
};

RulesLanguage rulesLanguage();

// The entry of the table that judges a path, as ServerRules picks it (the
// first that matches), -1 when none. query: the path is a collection asked
// by a query.
qsizetype rulesDecidingEntry(const QString& path, bool query);

// Firestore grants what any matching block allows, where the table lets its
// first matching entry decide: each entry becomes blocks whose conditions
// leave the earlier entries' paths to them.
struct FirestoreMatch {
    struct Segment {
        enum Kind { Fixed, Wildcard, Rest } kind;
        QString text; // the name, or the wildcard's
    };
    qsizetype entry = -1;
    // Rest comes last only: zero or more segments, as Firestore's {rest=**}.
    QList<Segment> segments;
    // The paths of earlier entries within the block: each list of (segment,
    // name) together names them, and the block's conditions refuse them.
    QList<QList<std::pair<qsizetype, QString>>> yields;
};

QList<FirestoreMatch> firestoreMatches(const QList<RulesTableRow>& rows);

QString firestoreRules();
QString storageRules();

} // namespace zerya::server
