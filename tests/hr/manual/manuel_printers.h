/*
 * Overloads of PrintTo, which GoogleTest finds by argument-dependent lookup and calls to show both
 * values when a comparison fails. The printers of the manual's records write their parts through
 * the string and list ones.
 */
#pragma once

// Readable failure messages for the manual's texts and records.

#include "hr/models/blocs_manuel.h"
#include "hr/models/manuel_normalisation.h"

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "[\"" << list.join(u"\", \"").toStdString() << "\"]";
}

namespace zerya::models {

// The leading `::` is needed: inside this namespace the overloads for records hide the global
// ones.
inline void PrintTo(const TableauManuel& t, std::ostream* os)
{
    ::PrintTo(t.entetes, os);
    for (const QStringList& ligne : t.lignes) {
        *os << " / ";
        ::PrintTo(ligne, os);
    }
}

inline void PrintTo(const BlocManuel& b, std::ostream* os)
{
    if (b.tableau)
        ::PrintTo(*b.tableau, os);
    if (b.sousTitre)
        *os << '<' << b.sousTitre->toStdString() << "> ";
    // A text that is present but empty prints as a pair of quotes, an absent one as nothing.
    if (b.texte)
        ::PrintTo(*b.texte, os);
}

inline void PrintTo(const SousPoint& p, std::ostream* os)
{
    *os << p.numero.toStdString() << " | " << p.titre.toStdString() << " | " << p.reste.toStdString();
}

inline void PrintTo(const TitreArticle& t, std::ostream* os)
{
    *os << t.numero << " | " << t.suffixe.toStdString() << " | " << t.titre.toStdString();
}

} // namespace zerya::models
