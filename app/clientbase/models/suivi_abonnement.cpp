/*
 * Reads subscription follow-up maps into plain structs and words them for display.
 * SuiviAbonnement::fromMap hands each step to GesteEchelon::fromMap, and both use the same
 * helpers, so a missing text becomes "" and an unreadable date or answer becomes none while the
 * other fields are kept. Gesture kinds and answers each have a constant table;
 * GesteEchelon::libelle joins their wording with the age given by SuiviProduit::depuis.
 */
#include "clientbase/models/suivi_abonnement.h"

#include "clientbase/models/suivi_produit.h"

#include "base/values.h"

#include <iterator>

namespace zerya::models {

namespace {

QString saText(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    // A missing key and a stored null both end as "", before values::asText is called.
    return v.isNull() ? QString() : values::asText(v);
}

// ISO-8601 text (or a cloud timestamp) as local time; none otherwise.
std::optional<QDateTime> saMoment(const QVariant& v)
{
    QDateTime at;
    if (v.typeId() == QMetaType::QDateTime)
        at = v.toDateTime();
    else if (v.typeId() == QMetaType::QString)
        at = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
    // `at` starts out invalid, so a value of another kind, such as a number, ends here together
    // with text that does not parse.
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}

// An unknown key reads as no answer, just like a missing one, and GesteEchelon::libelle then
// leaves the answer out.
std::optional<IssueEchelon> saIssue(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return issueDepuisCle(v.toString());
}

struct SaGeste {
    const char* key;
    const char* emoji;
    const char* label;
};

// The note must stay last, since saGeste falls back on the last row. Labels and emojis are UTF-8
// bytes, to be read with fromUtf8.
constexpr SaGeste kSaGestes[] = {
    {"appel", "\u260E\uFE0F", "Appelé"},
    {"whatsapp", "\U0001F4AC", "WhatsApp"},
    {"email", "\u2709\uFE0F", "E-mail"},
    {"visite", "\U0001F697", "Visité"},
    {"courrier", "\U0001F4C4", "Notification écrite"},
    {"suspension", "\u26D4", "Suspension demandée"},
    {"note", "\U0001F4DD", "Noté"},
};

const SaGeste& saGeste(const QString& type)
{
    for (const SaGeste& g : kSaGestes) {
        if (type == QLatin1String(g.key))
            return g;
    }
    return kSaGestes[std::size(kSaGestes) - 1];
}

} // namespace

// The enum value is the row index, so the rows must follow the order of IssueEchelon. A new answer
// needs its row here and its entry in kIssuesEchelon, without which issueDepuisCle would not find
// it. The table is built on the first call and lives on, so the reference stays valid.
const IssueEchelonInfo& infoIssue(IssueEchelon issue)
{
    static const IssueEchelonInfo kInfos[] = {
        {QStringLiteral("promesse"), QStringLiteral("\U0001F91D"), QStringLiteral("A promis de payer"), false},
        {QStringLiteral("paye"), QStringLiteral("\u2705"), QStringLiteral("A payé / réabonné"), true},
        {QStringLiteral("echelonnement"), QStringLiteral("\U0001F4C5"), QStringLiteral("Échelonnement accordé"), true},
        {QStringLiteral("difficulte"), QStringLiteral("\u26A0\uFE0F"), QStringLiteral("Difficulté réelle"), false},
        {QStringLiteral("injoignable"), QStringLiteral("\U0001F515"), QStringLiteral("Injoignable"), false},
        {QStringLiteral("refus"), QStringLiteral("\u26D4"), QStringLiteral("Ne renouvellera pas"), true},
    };
    return kInfos[int(issue)];
}

std::optional<IssueEchelon> issueDepuisCle(const QString& cle)
{
    for (IssueEchelon issue : kIssuesEchelon) {
        if (infoIssue(issue).cle == cle)
            return issue;
    }
    return std::nullopt;
}

QString nomActionEchelon(const QString& type)
{
    return QString::fromUtf8(saGeste(type).label);
}

QString emojiActionEchelon(const QString& type)
{
    return QString::fromUtf8(saGeste(type).emoji);
}

// 3 gives "expire dans 3 jours" and -4 gives "expiré depuis 4 jours"; the days from -1 to 1 have
// their own wording.
QString echeanceLisible(int days)
{
    if (days >= 2)
        return QStringLiteral("expire dans %1 jours").arg(days);
    if (days == 1)
        return QStringLiteral("expire demain");
    if (days == 0)
        return QStringLiteral("expire aujourd'hui");
    if (days == -1)
        return QStringLiteral("expiré hier");
    // Widened before the sign change, because the negated minimum of an int does not fit an int.
    return QStringLiteral("expiré depuis %1 jours").arg(-qint64(days));
}

GesteEchelon GesteEchelon::fromMap(const QVariantMap& map)
{
    GesteEchelon g;
    // The kind is kept as stored, even when unknown; the fallback to a note happens only when it
    // is worded.
    g.type = saText(map, QStringLiteral("type"));
    g.issue = saIssue(map.value(QStringLiteral("issue")));
    g.note = saText(map, QStringLiteral("note"));
    g.by = saText(map, QStringLiteral("by"));
    g.at = saMoment(map.value(QStringLiteral("at")));
    g.promisPour = saText(map, QStringLiteral("promisPour"));
    return g;
}

QString GesteEchelon::libelle(const QDateTime& now) const
{
    QString out = emojiActionEchelon(type) + QLatin1Char(' ') + nomActionEchelon(type);
    if (!by.isEmpty())
        out += QStringLiteral(" par ") + by;
    // Without a date this part reads "date inconnue", so the comma always has something after it.
    out += QStringLiteral(", ") + SuiviProduit::depuis(at, now);
    // The table's labels start with a capital; here they end a sentence, so "Injoignable" becomes
    // "injoignable".
    if (issue)
        out += QStringLiteral(" — ") + infoIssue(*issue).libelle.toLower();
    return out;
}

SuiviAbonnement SuiviAbonnement::fromMap(const QVariantMap& map)
{
    SuiviAbonnement s;
    const QVariantMap echelons = values::asMap(map.value(QStringLiteral("echelons")));
    for (auto it = echelons.cbegin(); it != echelons.cend(); ++it) {
        const int type = it.value().typeId();
        // An entry that is not a map is skipped, and the other steps are still read.
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash)
            s.echelons.insert(it.key(), GesteEchelon::fromMap(values::asMap(it.value())));
    }
    const QVariant clos = map.value(QStringLiteral("clos"));
    // Only a stored boolean true closes the file. toBool alone would also accept the number 1 or
    // the text "true".
    s.clos = clos.typeId() == QMetaType::Bool && clos.toBool();
    s.issue = saIssue(map.value(QStringLiteral("issue")));
    s.promisPour = saText(map, QStringLiteral("promisPour"));
    s.dernierEchelon = saText(map, QStringLiteral("dernierEchelon"));
    s.dernierPar = saText(map, QStringLiteral("dernierPar"));
    s.dernierAt = saMoment(map.value(QStringLiteral("dernierAt")));
    return s;
}

RelancePrefs RelancePrefs::fromMap(const QVariantMap& map)
{
    const QVariant withButton = map.value(QStringLiteral("withButton"));
    // The opposite default to `clos`: only a stored boolean false removes the button, and a
    // missing value or one of another kind leaves it on.
    return {saText(map, QStringLiteral("templateName")), saText(map, QStringLiteral("rawBody")),
            !(withButton.typeId() == QMetaType::Bool && !withButton.toBool())};
}

} // namespace zerya::models
