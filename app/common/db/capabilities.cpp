/*
 * Runs small SQL probes on an open connection and turns whatever fails into one French error.
 * requireCapabilities gets the list of names from missingCapabilities, which runs the probes in
 * order and treats a wrong answer and an exception alike. The writer connection calls this before
 * installing its update hook, so the full-text probe's insert is not reported as a written table.
 */
#include "common/db/capabilities.h"

#include "common/db/db_error.h"
#include "platform/sqlite/sqlite.h"

namespace zerya::db {

namespace {

// The first column of the first row of `sql`, which must be 1.
bool answersOne(sqlite::Database& db, const QString& sql)
{
    sqlite::Statement st = db.prepare(sql);
    // No row means false; the column is read only after a row has arrived.
    return st.step() && st.columnInt(0) == 1;
}

bool hasFts5Unicode61(sqlite::Database& db)
{
    // A leftover table would make CREATE fail, hence the first DROP. Without FTS5 the CREATE
    // throws here, before there is anything to clean up.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.zerya_probe_fts;"
                           "CREATE VIRTUAL TABLE temp.zerya_probe_fts USING fts5(body, tokenize='unicode61')"));
    bool found = false;
    try {
        // unicode61 folds case and accents: "Élève" answers to "eleve".
        db.exec(QStringLiteral("INSERT INTO temp.zerya_probe_fts(body) VALUES ('Élève')"));
        // One row was inserted, so the count is 1 on a match and 0 if the accents were kept.
        found = answersOne(db, QStringLiteral("SELECT count(*) FROM temp.zerya_probe_fts "
                                              "WHERE zerya_probe_fts MATCH 'eleve'"));
    } catch (...) {
        // The temp table would otherwise last as long as the connection.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.zerya_probe_fts"));
        throw;
    }
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.zerya_probe_fts"));
    return found;
}

} // namespace

const QList<Capability>& requiredCapabilities()
{
    // Built on first use. The names carry their French article because they complete the sentence
    // in requireCapabilities.
    static const QList<Capability> all{
        {QStringLiteral("la recherche plein texte FTS5 avec le découpage unicode61"), hasFts5Unicode61},
        {QStringLiteral("les fonctions JSON (json_extract)"),
         [](sqlite::Database& db) {
             return answersOne(db, QStringLiteral("SELECT json_extract('{\"a\":{\"b\":1}}', '$.a.b')"));
         }},
        {QStringLiteral("les fonctions de fenêtrage (OVER)"),
         [](sqlite::Database& db) {
             return answersOne(db, QStringLiteral("SELECT n FROM (SELECT row_number() OVER (ORDER BY x) AS n "
                                                  "FROM (SELECT 5 AS x UNION ALL SELECT 7)) LIMIT 1"));
         }},
        {QStringLiteral("les valeurs de ligne ((a, b) < (c, d))"),
         [](sqlite::Database& db) { return answersOne(db, QStringLiteral("SELECT (1, 2) < (1, 3)")); }},
    };
    return all;
}

QStringList missingCapabilities(sqlite::Database& db, const QList<Capability>& wanted)
{
    QStringList missing;
    for (const Capability& c : wanted) {
        bool available = false;
        // Caught per probe, so one failure does not hide the later ones.
        try {
            available = c.probe(db);
        } catch (const std::exception&) {
            available = false; // "no such module", "no such function", syntax: all mean missing
        }
        if (!available)
            missing.append(c.name);
    }
    return missing;
}

void requireCapabilities(sqlite::Database& db, const QList<Capability>& wanted)
{
    const QStringList missing = missingCapabilities(db, wanted);
    if (missing.isEmpty())
        return;
    throw DbError(QStringLiteral("La base de données locale ne peut pas démarrer : la version de SQLite de cet "
                                 "appareil ne propose pas %1.")
                      .arg(missing.join(QStringLiteral(", "))));
}

} // namespace zerya::db
