/*
 * Turns three server calls into typed results: listing the connected accounts, connecting one and
 * disconnecting one. Arguments go out as a map through the client held here, and answers come back
 * as loosely typed values that the helpers at the top convert. A text of the wrong type fails the
 * whole call, whereas a flag of the wrong type simply reads as false.
 */
#include "mail/social_repository.h"

#include "base/errors.h"

namespace zerya::data {

namespace {

const QString kMalformed = QStringLiteral("Réponse du serveur illisible.");

// A text member: absent or null gives the empty text, another type fails.
QString strictTextOf(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QString)
        throw UserFacingError(kMalformed);
    return v.toString();
}

// Strict on purpose of type: the number 1 or the text "true" gives false, as does an absent value.
bool isTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A whole number that arrives as a double is written without fraction or exponent: 1234.0 becomes
// "1234", while 12.5 goes through toString.
QString anyAsText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

} // namespace

CompteSocial CompteSocial::fromMap(const QVariantMap& map)
{
    CompteSocial c;
    c.reseau = strictTextOf(map, QStringLiteral("reseau"));
    c.compteId = anyAsText(map.value(QStringLiteral("compteId")));
    c.nom = strictTextOf(map, QStringLiteral("nom"));
    c.abonnee = isTrue(map.value(QStringLiteral("abonnee")));
    c.vivant = isTrue(map.value(QStringLiteral("vivant")));
    c.raison = strictTextOf(map, QStringLiteral("raison"));
    return c;
}

SocialRepository::SocialRepository(CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<QList<CompteSocial>> SocialRepository::etat() const
{
    const QVariantMap none;
    const QVariantMap result = co_await m_client.call(QStringLiteral("etatReseauSocial"), none);
    const QVariant comptes = result.value(QStringLiteral("comptes"));
    QList<CompteSocial> out;
    // An answer without the list counts as no accounts; a value of another type is an error.
    if (!comptes.isValid() || comptes.isNull())
        co_return out;
    if (comptes.typeId() != QMetaType::QVariantList)
        throw UserFacingError(kMalformed);
    for (const QVariant& entry : comptes.toList()) {
        // One entry that is not a map fails the whole list instead of being skipped.
        if (entry.typeId() != QMetaType::QVariantMap)
            throw UserFacingError(kMalformed);
        out << CompteSocial::fromMap(entry.toMap());
    }
    co_return out;
}

QCoro::Task<ConnexionSociale> SocialRepository::connecter(QString compteId, QString reseau, QString token) const
{
    QVariantMap args{{QStringLiteral("reseau"), reseau},
                     {QStringLiteral("compteId"), compteId.trimmed()},
                     {QStringLiteral("token"), token.trimmed()}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("connecterReseauSocial"), std::move(args));
    ConnexionSociale c;
    c.abonnee = isTrue(result.value(QStringLiteral("abonnee")));
    c.nom = strictTextOf(result, QStringLiteral("nom"));
    // The reason has another key here than in the account list, where it is "raison".
    c.raison = strictTextOf(result, QStringLiteral("abonnementRaison"));
    co_return c;
}

QCoro::Task<void> SocialRepository::deconnecter(QString compteId, QString reseau) const
{
    QVariantMap args{{QStringLiteral("reseau"), reseau}, {QStringLiteral("compteId"), compteId}};
    co_await m_client.call(QStringLiteral("deconnecterReseauSocial"), std::move(args));
}

} // namespace zerya::data
