#pragma once

// A table of the procedures manual as its text form: one bullet line per
// row, each readable alone, since the rows go out one by one on WhatsApp.
// Two columns without titles: "• cell → cell". Otherwise the filled cells
// as "title : cell" (or the bare cell under an empty title) joined by " — ".
// Nothing is escaped: a cell holding " — ", " : " or "→" reads back split.

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {

struct TableauManuel {
    QStringList entetes; // empty: no titles (pair form)
    QList<QStringList> lignes;

    bool operator==(const TableauManuel&) const = default;
};

// Rows whose cells are all blank are left out; no row left gives "".
QString ecrireLeTableau(const QStringList& entetes, const QList<QStringList>& lignes);

// A table copied from a word processor, a spreadsheet or drawn with "|":
// cells split at tabs, semicolons and bars, rows padded to the widest.
// Titles are taken from the first row only when asked and there is a
// second row; otherwise `entetes` holds one empty title per column.
TableauManuel lireUnTableauColle(const QString& texte, bool premiereLigneEnTete);

} // namespace zerya::models
