#pragma once

// Strict readers of the server-written social documents and answers: a
// missing (or null) member takes its default, a present member of another
// type throws UserFacingError("Réponse du serveur illisible.").

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace zerya::models::lecture {

QString texte(const QVariantMap& map, const QString& key, const QString& siAbsent = {});
// Any stored value as text; a whole number keeps its digits only.
QString texteDe(const QVariant& v);
// A cloud timestamp, in local time.
std::optional<QDateTime> date(const QVariantMap& map, const QString& key);
std::optional<double> nombre(const QVariantMap& map, const QString& key);
// Truncated toward zero.
int entier(const QVariantMap& map, const QString& key);
// Only the boolean true.
bool vrai(const QVariantMap& map, const QString& key);
// Fails only when present and not a number (the member is otherwise unused).
void verifierNombre(const QVariantMap& map, const QString& key);

} // namespace zerya::models::lecture
