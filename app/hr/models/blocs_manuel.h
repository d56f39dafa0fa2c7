#pragma once

// An article body has no markup: it is read line by line into paragraphs,
// numbered sub-points ("2.1 - Retards." and their text) and tables (runs
// of bullet lines, see tableau_texte.h). The manual's PDF and the table
// preview both draw from these readers.

#include "hr/models/tableau_texte.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

// A table when `tableau` is there, a sub-point when `sousTitre` is, a
// paragraph (only `texte`) otherwise.
struct BlocManuel {
    std::optional<QString> texte;        // the paragraph, or what follows a sub-point's title
    std::optional<QStringList> tableau;  // the rows, bullet removed, trimmed
    std::optional<QString> sousTitre;    // "2.1 - Retards."

    bool operator==(const BlocManuel&) const = default;
};

struct SousPoint {
    QString numero; // "2.1", "3.10.2"
    QString titre;
    QString reste;

    bool operator==(const SousPoint&) const = default;
};

// A trimmed line numbered with at least two groups of up to three digits,
// "Article" allowed before, then a dash, hyphen or colon and the title.
// Also counts an article's sub-points for its days of sending.
const QRegularExpression& sousPointRegExp();

// The title ends at the first full stop followed by a capital (of the few
// accented ones French headings use); without one the whole rest is title.
std::optional<SousPoint> couperSousPoint(const QString& ligne);

// Blank lines are skipped and do not end a table; every other line that is
// no bullet line is a block of its own.
QList<BlocManuel> blocsDuCorps(const QString& corps);

// The rows of one table block: labelled when every piece of every line is
// "title : cell" (titles in order of first appearance, missing cells
// empty), otherwise two cells per line split at the first "→".
TableauManuel grilleDuTableau(const QStringList& lignes);

} // namespace zerya::models
