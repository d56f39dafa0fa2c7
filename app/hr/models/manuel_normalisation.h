#pragma once

// The canonical form of the manual's articles, applied before every write,
// and the manual's order that `ordre` follows.

#include "hr/models/article_procedure.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {

struct TitreArticle {
    int numero = 0;
    QString suffixe;
    QString titre;

    bool operator==(const TitreArticle&) const = default;
};

// "bis" 1 … "sexies" 5, a letter its place in the alphabet, else 0: "a"
// and "bis" rank alike.
int rangDuSuffixe(const QString& suffixe);

// By number (unnumbered last), suffix rank, then stored `ordre`.
QStringList ordreDuManuel(const QList<ArticleProcedure>& articles);

// "12 BIS : Congés" gives 12, "bis" and "Article 12 bis — Congés". A
// heading without a number is prefixed with the default number when it is
// above 0; a bare "Article 5" stays as typed, its number read from it.
TitreArticle normaliserTitreArticle(const QString& titre, int numeroParDefaut);

// Dashes, hyphens and colons become " — ", except a hyphen joining two
// letters ("Avant-propos").
QString normaliserSection(const QString& section);

// Sub-points as "2.1 — Absences", bullets as "• …", at most one blank line
// in a row and none at either end, no trailing spaces.
QString normaliserCorps(const QString& texte);

// `numerosExistants`: the numbers of the manual's other articles, the
// next free one serving an unnumbered article.
ArticleProcedure normaliserArticle(const ArticleProcedure& article, const QList<int>& numerosExistants);

} // namespace zerya::models
