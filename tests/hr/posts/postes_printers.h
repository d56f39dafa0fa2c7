/*
 * Prints strings, job posts and job description blocks readably when a GoogleTest comparison
 * fails.
 */
#pragma once

// Readable failure messages for job posts and their job descriptions.

#include "hr/models/fiche_poste.h"
#include "hr/models/poste.h"

#include <QString>

#include <ostream>

// GoogleTest finds `PrintTo` through the argument's namespace, so this overload sits in the global
// one, where QString lives, and those below sit in `zerya::models`.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zerya::models {

inline void PrintTo(const Poste& p, std::ostream* os)
{
    *os << '{' << p.id.toStdString() << " | " << p.titre.toStdString() << " | " << p.description.toStdString()
        << " | " << p.fiche.toStdString() << " | " << (p.actif ? "actif" : "clos") << '}';
}

inline void PrintTo(const BlocFiche& b, std::ostream* os)
{
    *os << '<' << b.titre.toStdString() << '>';
    // A bulleted line shows as "[- text]" and a plain one as "[text]", so a difference in `puce`
    // alone is visible.
    for (const LigneFiche& l : b.lignes)
        *os << (l.puce ? " [- " : " [") << l.texte.toStdString() << ']';
}

} // namespace zerya::models
