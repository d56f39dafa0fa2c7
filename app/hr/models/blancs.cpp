/*
 * Trims white space from one or both ends of a text, with estBlanc as the single test of what is
 * blank.
 */
#include "hr/models/blancs.h"

namespace zerya::models {

bool estBlanc(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

QString rogner(QStringView texte)
{
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && estBlanc(texte[debut]))
        ++debut;
    // Stops at `debut`, so an all-blank text gives an empty slice.
    while (fin > debut && estBlanc(texte[fin - 1]))
        --fin;
    return texte.sliced(debut, fin - debut).toString();
}

QString rognerDebut(QStringView texte)
{
    qsizetype debut = 0;
    while (debut < texte.size() && estBlanc(texte[debut]))
        ++debut;
    return texte.sliced(debut).toString();
}

} // namespace zerya::models
