/*
 * Strips the technical prefix from a failure text; a caught exception is first turned into text by
 * failureText and then takes the same path.
 */
#include "common/models/message_echec.h"

#include "base/errors.h"

namespace zerya::models {

QString messageEchec(const QString& texte)
{
    const qsizetype crochet = texte.indexOf(QStringLiteral("] "));
    if (crochet >= 1)
        return texte.mid(crochet + 2);
    QString reste = texte;
    const qsizetype prefixe = reste.indexOf(QStringLiteral("Exception: "));
    // 11 is the length of "Exception: " with its space; the two must change together.
    if (prefixe >= 0)
        reste.remove(prefixe, 11);
    return reste;
}

QString messageEchec(const std::exception_ptr& echec)
{
    return messageEchec(failureText(echec));
}

} // namespace zerya::models
