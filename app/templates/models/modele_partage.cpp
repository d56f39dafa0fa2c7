/*
 * Converts a library entry between its stored map and a struct, and derives a template and a short
 * preview from it. Reading and writing use the same seven keys, while the identifier travels
 * outside the map. The preview goes through the derived template to obtain the body text.
 */
#include "templates/models/modele_partage.h"

#include "base/text.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

constexpr int kApercuMax = 110;

QString textOr(const QVariantMap& data, const QString& key, const QString& fallback)
{
    return reading::text(data, key).value_or(fallback);
}

} // namespace

ModelePartage ModelePartage::fromMap(const QString& id, const QVariantMap& data)
{
    ModelePartage m;
    m.id = id;
    m.titre = textOr(data, QStringLiteral("titre"), QString());
    m.usage = textOr(data, QStringLiteral("usage"), QString());
    // The member's initial value is passed as its own fallback, so the defaults are written once,
    // in the struct: UTILITY, fr and, further down, autre.
    m.categorie = textOr(data, QStringLiteral("categorie"), m.categorie);
    m.langue = textOr(data, QStringLiteral("langue"), m.langue);
    m.famille = textOr(data, QStringLiteral("famille"), m.famille);
    m.ordre = int(reading::truncatedNumber(data, QStringLiteral("ordre")).value_or(0));
    const QVariant composants = data.value(QStringLiteral("composants"));
    // Null or absent leaves the list empty. Once present, the value must be a list of maps, and a
    // single bad item rejects the whole entry instead of being dropped.
    if (!reading::isNull(composants)) {
        if (composants.typeId() != QMetaType::QVariantList)
            throw FormatError(QStringLiteral("composants"), QStringLiteral("une liste"));
        for (const QVariant& c : composants.toList()) {
            if (!reading::isMap(c))
                throw FormatError(QStringLiteral("composants"), QStringLiteral("une liste de tables"));
            m.composants.append(c.toMap());
        }
    }
    return m;
}

QVariantMap ModelePartage::toMap() const
{
    // Rebuilt as a QVariantList because that is the exact type fromMap tests for; a
    // QList<QVariantMap> put in the map directly would have another type and be refused when read
    // back.
    QVariantList list;
    for (const QVariantMap& c : composants)
        list.append(c);
    return {
        {QStringLiteral("titre"), titre},         {QStringLiteral("usage"), usage},
        {QStringLiteral("categorie"), categorie}, {QStringLiteral("langue"), langue},
        {QStringLiteral("composants"), list},     {QStringLiteral("famille"), famille},
        {QStringLiteral("ordre"), ordre},
    };
}

WhatsAppTemplate ModelePartage::modele() const
{
    return WhatsAppTemplate(id, QStringLiteral("APPROVED"), categorie, langue, composants);
}

QString ModelePartage::apercu() const
{
    QString body = modele().bodyText();
    // Newlines are replaced before trimming. Each becomes one space, so an empty line inside the
    // body leaves two spaces in the preview.
    body.replace(QLatin1Char('\n'), QLatin1Char(' '));
    body = body.trimmed();
    const QString cut = firstGraphemes(body, kApercuMax);
    // Sizes count UTF-16 units while the limit counts perceived characters, so the cut is compared
    // with the body and not with 110. Equal sizes mean nothing was removed: 110 plain letters come
    // back unchanged, 111 give the first 110 and "…".
    return cut.size() == body.size() ? body : cut + QStringLiteral("…");
}

const QList<FamilleModele>& famillesModeles()
{
    static const QList<FamilleModele> all{
        {QStringLiteral("facture"), QStringLiteral("Factures et reçus")},
        {QStringLiteral("abonnement"), QStringLiteral("Abonnements")},
        {QStringLiteral("relance"), QStringLiteral("Relances et impayés")},
        {QStringLiteral("accueil"), QStringLiteral("Accueil et bienvenue")},
        {QStringLiteral("autre"), QStringLiteral("Divers")},
    };
    return all;
}

} // namespace zerya::models
