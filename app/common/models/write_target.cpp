/*
 * Tells which channels can reach a client and carries the client through a string-keyed map. The
 * checks and the label trim on the fly while the fields stay as given, so toMap passes on
 * untrimmed text.
 */
#include "common/models/write_target.h"

#include "base/values.h"

namespace zerya::models {

bool WriteTarget::hasWhatsapp() const
{
    return !phone.trimmed().isEmpty();
}

bool WriteTarget::hasEmail() const
{
    return email.trimmed().contains(u'@');
}

QString WriteTarget::label() const
{
    const QString n = name.trimmed();
    if (!n.isEmpty())
        return n;
    if (hasEmail())
        return email.trimmed();
    return QStringLiteral("+") + phone.trimmed();
}

QVariantMap WriteTarget::toMap() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("email"), email},
            {QStringLiteral("conversationId"), conversationId}};
}

WriteTarget WriteTarget::fromMap(const QVariantMap& map)
{
    // Aggregate initialisation goes by position: these reads must follow the order in which the
    // fields are declared.
    return {values::text(map, QStringLiteral("name")), values::text(map, QStringLiteral("phone")),
            values::text(map, QStringLiteral("email")),
            values::text(map, QStringLiteral("conversationId"))};
}

} // namespace zerya::models
