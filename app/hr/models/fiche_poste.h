#pragma once

// The job description of a post is plain text, written by the AI or by a
// manager: it is read line by line into titled sections of bullet and plain
// lines, which its PDF lays out.

#include "hr/models/poste.h"

#include <QList>
#include <QString>

namespace zerya::models {

struct LigneFiche {
    QString texte; // trimmed, without its bullet mark
    bool puce = false;

    bool operator==(const LigneFiche&) const = default;
};

struct BlocFiche {
    QString titre; // empty for the lines before the first title
    QList<LigneFiche> lignes;

    bool operator==(const BlocFiche&) const = default;
};

// Blank lines are skipped. A line starting with "-", "•" or "*" and a blank
// is a bullet, before anything else ("- ACTIVITÉS" included). A title is a
// line, or its head before a colon or dash (3 to 40 units, the rest then
// being a plain line of the section), of at most 40 units and at least three
// Latin-1 letters, and in capitals; a title alone still makes a section.
QList<BlocFiche> decouper(const QString& fiche);

// "fiche-poste-" + the title lower-cased with every run of characters other
// than a–z and 0–9 made one dash (accented letters included), without
// dashes at either end, or "sans-titre" when nothing is left; + ".pdf".
QString nomFichierFichePoste(const Poste& poste);

} // namespace zerya::models
