/*
 * Strips technical marks from failure texts before attendance screens show them.
 */
#include "attendance/models/message_presence.h"

#include "base/errors.h"

#include <QRegularExpression>

namespace zerya::models {

QString sansException(const QString& texte)
{
    static const QString prefixe = QStringLiteral("Exception: ");
    QString out = texte;
    // The prefix is searched anywhere in the text, and only its first occurrence goes.
    const qsizetype at = out.indexOf(prefixe);
    if (at >= 0)
        out.remove(at, prefixe.size());
    return out;
}

QString messagePointage(const QString& texte)
{
    static const QRegularExpression tag(QStringLiteral("\\[[^\\]]*\\]\\s*"));
    QString out = sansException(texte);
    // "Exception: [code] Trop tard" has become "[code] Trop tard" by now and ends as "Trop tard".
    out.remove(tag);
    return out;
}

QString echecPresence(const std::exception_ptr& echec)
{
    return sansException(errorText(echec));
}

QString echecPointage(const std::exception_ptr& echec)
{
    return messagePointage(errorText(echec));
}

} // namespace zerya::models
