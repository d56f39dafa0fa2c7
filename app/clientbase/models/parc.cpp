/*
 * Reads the client base snapshot and grades each client by the whole days since its last recorded
 * dates. Pieces of the snapshot become ParcFiche objects whose dates all go through parcDate; etat
 * and the tiers of ParcPalier then measure them with ParcFiche::jours. The caller passes the
 * current time everywhere, so results computed with one value of now agree with each other.
 * Follow-up actions are read separately by parcActions and worded with the same ParcFiche::depuis.
 */
#include "clientbase/models/parc.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

// A missing day count in the tier tests.
constexpr qint64 kPcJamais = 9999;
// Days are spans of 24 hours, not calendar dates: something done 23 hours ago counts 0 even if it
// was yesterday.
constexpr qint64 kPcJourMs = 24LL * 3600 * 1000;

QString pcTexte(const QVariantMap& m, const QString& key)
{
    return parcTexte(m.value(key));
}

// "il y a 3 jours": the unit gets an "s" from two on, unless it is "mois".
QString pcIlYa(qint64 n, const QString& unite, bool pluriel = true)
{
    QString out = QStringLiteral("il y a %1 %2").arg(n).arg(unite);
    if (pluriel && n >= 2)
        out += QLatin1Char('s');
    return out;
}

} // namespace

// The coloured circles lie above U+FFFF and take two QChars each, hence the conversion from UCS-4.
// The jamais case leaves the switch for the final return, which also covers any value outside the
// four.
QString UsageEtat::pastille() const
{
    switch (m_valeur) {
    case actif:
        return QString::fromUcs4(U"\U0001F7E2");
    case decrochage:
        return QString::fromUcs4(U"\U0001F7E0");
    case abandonne:
        return QString::fromUcs4(U"\U0001F534");
    case jamais:
        break;
    }
    return QString::fromUcs4(U"\u26AA");
}

QString UsageEtat::libelle() const
{
    switch (m_valeur) {
    case actif:
        return QStringLiteral("Actif");
    case decrochage:
        return QStringLiteral("En décrochage");
    case abandonne:
        return QStringLiteral("Abandonné");
    case jamais:
        break;
    }
    return QStringLiteral("Jamais utilisé");
}

QString UsageEtat::consigne() const
{
    switch (m_valeur) {
    case actif:
        return QStringLiteral("Rien à faire");
    case decrochage:
        return QStringLiteral("Appel obligatoire sous 48 h");
    case abandonne:
        return QStringLiteral("Visite terrain obligatoire sous 7 jours");
    case jamais:
        break;
    }
    return QStringLiteral("Prise en main à programmer");
}

// Built once on the first call and shared afterwards, from the most active state to the never used
// one.
const QList<UsageEtat>& UsageEtat::valeurs()
{
    static const QList<UsageEtat> tous{actif, decrochage, abandonne, jamais};
    return tous;
}

QString parcTexte(const QVariant& value)
{
    if (reading::isNull(value))
        return {};
    // A list or a map has no text form in QVariant and gives an empty string, just like a missing
    // value.
    return value.toString();
}

// Reads a date written as text, none when it is empty or unreadable. With nettoyer, outer spaces
// go and the first inner space becomes the "T" of the ISO form: " 2024-05-01 08:30:00" is read as
// "2024-05-01T08:30:00". Without it the text is taken as it stands.
std::optional<QDateTime> parcDate(const QVariant& value, bool nettoyer)
{
    QString texte = parcTexte(value);
    if (nettoyer) {
        texte = texte.trimmed();
        const qsizetype espace = texte.indexOf(QLatin1Char(' '));
        if (espace >= 0)
            texte[espace] = QLatin1Char('T');
    }
    if (texte.isEmpty())
        return std::nullopt;
    // Without a zone Qt reads local time; "Z" or an offset gives that zone,
    // kept as UTC.
    QDateTime at = QDateTime::fromString(texte, Qt::ISODateWithMs);
    if (!at.isValid()) {
        // Second attempt with the date alone. startOfDay gives the first moment that exists on
        // that day in local time, which is not midnight where a clock change skips it.
        const QDate jour = QDate::fromString(texte, Qt::ISODate);
        if (!jour.isValid())
            return std::nullopt;
        at = jour.startOfDay();
    }
    // Changes only how the moment is expressed, not the moment itself, so differences between a
    // local and a UTC date stay right.
    if (at.timeSpec() != Qt::LocalTime)
        at = at.toUTC();
    return at;
}

ParcFiche ParcFiche::fromMap(const QVariantMap& data)
{
    ParcFiche f;
    f.id = pcTexte(data, QStringLiteral("id"));
    f.idm = pcTexte(data, QStringLiteral("idm"));
    f.nom = pcTexte(data, QStringLiteral("nom"));
    f.phone = pcTexte(data, QStringLiteral("phone"));
    f.email = pcTexte(data, QStringLiteral("email"));
    f.fin = pcTexte(data, QStringLiteral("fin"));
    // Not kept, but a file whose amount is no number does not read.
    (void)reading::number(data, QStringLiteral("montant"));
    f.vente = parcDate(data.value(QStringLiteral("vente")), true);
    f.activite = parcDate(data.value(QStringLiteral("activite")), true);
    f.creation = parcDate(data.value(QStringLiteral("creation")), true);
    return f;
}

// Whole days elapsed from the date to now, none without a date. 36 hours ago gives 1, 12 hours
// ahead gives 0 and two days ahead gives -2.
std::optional<qint64> ParcFiche::jours(const std::optional<QDateTime>& at, const QDateTime& now)
{
    if (!at)
        return std::nullopt;
    // Integer division truncates toward zero, as wanted for future dates.
    return at->msecsTo(now) / kPcJourMs;
}

std::optional<qint64> ParcFiche::joursDepuisActivite(const QDateTime& now) const
{
    return jours(activite, now);
}

UsageEtat ParcFiche::etat(const QDateTime& now) const
{
    // vente is preferred and activite serves only when it is missing, even if activite is the more
    // recent. With neither, the client is jamais.
    const std::optional<qint64> d = jours(vente ? vente : activite, now);
    if (!d)
        return UsageEtat::jamais;
    const std::optional<qint64> a = joursDepuisActivite(now);
    // Tested before the other bounds so that a long silence wins: vente 3 days ago with activite
    // 20 days ago is abandonne, not actif. A missing activite skips this test.
    if (a && *a >= 15)
        return UsageEtat::abandonne;
    // Day counts are whole, so 7 days and 23 hours is still actif; decrochage covers 8 to 14 and
    // abandonne starts at 15.
    if (*d <= 7)
        return UsageEtat::actif;
    if (*d <= 14)
        return UsageEtat::decrochage;
    return UsageEtat::abandonne;
}

QString ParcFiche::depuis(const std::optional<QDateTime>& at, const QDateTime& now)
{
    if (!at)
        return QStringLiteral("jamais");
    // A future date gives a negative number here and so falls under the 90 second test below,
    // reading as one minute ago.
    const qint64 secondes = at->msecsTo(now) / 1000;
    if (secondes < 90)
        return QStringLiteral("il y a 1 minute");
    const qint64 minutes = secondes / 60;
    if (minutes < 60)
        return pcIlYa(minutes, QStringLiteral("minute"));
    const qint64 heures = minutes / 60;
    if (heures < 24)
        return pcIlYa(heures, QStringLiteral("heure"));
    const qint64 jours = heures / 24;
    // Days are used up to 30, so the month count below starts from 31, which rounds to 1 and never
    // to 0.
    if (jours <= 30)
        return pcIlYa(jours, QStringLiteral("jour"));
    // 30.44 is the average length of a month in days: 45 days gives 1.48, hence 1 month, and 46
    // gives 1.51, hence 2.
    const auto mois = static_cast<qint64>(std::round(static_cast<double>(jours) / 30.44));
    if (mois < 12)
        return pcIlYa(mois, QStringLiteral("mois"), false);
    // Reached from 351 days on, where the months round to 12. 351 / 365.25 is 0.96, so the
    // smallest result is 1 year.
    const auto ans = static_cast<qint64>(std::round(static_cast<double>(jours) / 365.25));
    return pcIlYa(ans, QStringLiteral("an"));
}

ParcAction ParcAction::fromMap(const QVariantMap& data)
{
    ParcAction a;
    a.type = pcTexte(data, QStringLiteral("type"));
    a.at = parcDate(data.value(QStringLiteral("at")), false);
    a.by = pcTexte(data, QStringLiteral("by"));
    a.note = pcTexte(data, QStringLiteral("note"));
    return a;
}

QString ParcAction::libelle(const QDateTime& now) const
{
    QString verbe;
    if (type == QLatin1String("appel"))
        verbe = QStringLiteral("Appelé");
    else if (type == QLatin1String("whatsapp"))
        verbe = QStringLiteral("Conversé");
    else if (type == QLatin1String("visite"))
        verbe = QStringLiteral("Visité");
    else if (type == QLatin1String("email"))
        verbe = QStringLiteral("Écrit");
    else
        verbe = QStringLiteral("Suivi");
    // The author is optional: the result reads "Appelé par Awa il y a 3 jours" with one and
    // "Appelé il y a 3 jours" without.
    if (!by.isEmpty())
        verbe += QStringLiteral(" par ") + by;
    return verbe + QLatin1Char(' ') + ParcFiche::depuis(at, now);
}

// One shared empty snapshot that lives until the program ends, so the reference can be kept.
const ParcSnapshot& ParcSnapshot::vide()
{
    static const ParcSnapshot snapshot;
    return snapshot;
}

int ParcSnapshot::morceauxAnnonces(const QVariantMap& tete)
{
    // A missing count reads as 0 pieces. Clamping happens in qint64, before the cast, so the int
    // always holds the value exactly.
    const qint64 n = reading::truncatedNumber(tete, QStringLiteral("morceaux")).value_or(0);
    // A head never announces more pieces than a list can hold.
    return static_cast<int>(std::clamp<qint64>(n, 0, 100000));
}

// Joins the files of all pieces in the order given. A piece that is absent is passed over and the
// rest still load, so the result may hold fewer files than the head suggests; date, error and
// client count come from the head alone.
ParcSnapshot ParcSnapshot::depuisMorceaux(const QVariantMap& tete, const QList<std::optional<QVariantMap>>& morceaux)
{
    ParcSnapshot s;
    for (const std::optional<QVariantMap>& morceau : morceaux) {
        if (!morceau)
            continue;
        for (const QVariant& item : reading::list(*morceau, QStringLiteral("fiches"))) {
            if (reading::isMap(item))
                s.fiches << ParcFiche::fromMap(values::asMap(item));
        }
    }
    s.releveA = parcDate(tete.value(QStringLiteral("releveA")), false);
    s.erreurDosra = pcTexte(tete, QStringLiteral("erreurDosra"));
    s.dosraClients = reading::truncatedNumber(tete, QStringLiteral("dosraClients")).value_or(0);
    return s;
}

// The latest actions by their stored key. No document or no actions gives an empty map, and an
// entry that is not a map is left out without affecting the others.
QMap<QString, ParcAction> parcActions(const std::optional<QVariantMap>& outreach)
{
    QMap<QString, ParcAction> out;
    if (!outreach)
        return out;
    const std::optional<QVariantMap> actions = reading::map(*outreach, QStringLiteral("actions"));
    if (!actions)
        return out;
    for (auto it = actions->cbegin(); it != actions->cend(); ++it) {
        if (reading::isMap(it.value()))
            out.insert(it.key(), ParcAction::fromMap(values::asMap(it.value())));
    }
    return out;
}

// Makes the same choice of date as ParcFiche::etat; changing one without the other would let tiers
// and states measure different things.
std::optional<qint64> ParcPalier::jr(const ParcFiche& fiche, const QDateTime& now)
{
    return ParcFiche::jours(fiche.vente ? fiche.vente : fiche.activite, now);
}

const QList<ParcPalier>& ParcPalier::tous()
{
    using Test = std::function<bool(const ParcFiche&, const QDateTime&)>;
    // These helpers are captured by value in the tests below: the list outlives this call, so
    // references to these locals would dangle.
    const auto d = [](const ParcFiche& f, const QDateTime& now) { return jr(f, now); };
    const auto a = [](const ParcFiche& f, const QDateTime& now) { return f.joursDepuisActivite(now); };
    const auto palier = [](const char* cle, const QString& libelle, const QString& detail, UsageEtat etat,
                           Test test) {
        return ParcPalier{QString::fromLatin1(cle), libelle, detail, etat, std::move(test)};
    };
    // The tiers overlap by design of their tests: a last date 2 days ago passes j3 and j7 alike,
    // so their sizes do not add up to the number of clients. The state given to each tier is fixed
    // and is not computed from the file. The list is built once, on the first call.
    static const QList<ParcPalier> paliers{
        palier("jour", QStringLiteral("Actifs aujourd'hui"),
               QStringLiteral("Une opération enregistrée dans les 24 heures"), UsageEtat::actif,
               [d](const ParcFiche& f, const QDateTime& now) { return d(f, now).value_or(kPcJamais) < 1; }),
        palier("j3", QStringLiteral("Actifs — 3 derniers jours"),
               QStringLiteral("Une opération enregistrée depuis moins de 3 jours"), UsageEtat::actif,
               [d](const ParcFiche& f, const QDateTime& now) { return d(f, now).value_or(kPcJamais) < 3; }),
        palier("j7", QStringLiteral("Actifs — 7 derniers jours"), QStringLiteral("Le parc qui tourne vraiment"),
               UsageEtat::actif,
               [d](const ParcFiche& f, const QDateTime& now) { return d(f, now).value_or(kPcJamais) < 8; }),
        palier("d3", QStringLiteral("Silencieux depuis 3 jours"),
               QStringLiteral("Rien depuis 3 jours — le premier signal"), UsageEtat::decrochage,
               [d](const ParcFiche& f, const QDateTime& now) {
                   // A file without any date is in no silent tier, hence the test on j first. The
                   // range stops at 6 because the next tier takes over at 7.
                   const std::optional<qint64> j = d(f, now);
                   return j && *j >= 3 && *j <= 6;
               }),
        palier("d7", QStringLiteral("En décrochage — 7 à 14 jours"),
               QStringLiteral("Appel obligatoire sous 48 heures"), UsageEtat::decrochage,
               [d, a](const ParcFiche& f, const QDateTime& now) {
                   const std::optional<qint64> j = d(f, now);
                   // Here a missing activity counts as none at all.
                   return j && *j >= 7 && *j <= 14 && a(f, now).value_or(0) <= 14;
               }),
        palier("a14", QStringLiteral("Abandonnés — plus de 14 jours"),
               QStringLiteral("Visite terrain obligatoire sous 7 jours"), UsageEtat::abandonne,
               [a](const ParcFiche& f, const QDateTime& now) { return a(f, now).value_or(kPcJamais) > 14; }),
        palier("a30", QStringLiteral("Abandonnés — plus d'un mois"), QStringLiteral("Aucune activité depuis 30 jours"),
               UsageEtat::abandonne,
               [a](const ParcFiche& f, const QDateTime& now) { return a(f, now).value_or(kPcJamais) > 30; }),
        palier("jamais", QStringLiteral("Jamais utilisés"),
               QStringLiteral("Compte créé, aucune écriture — prise en main à programmer"), UsageEtat::jamais,
               [](const ParcFiche& f, const QDateTime&) { return !f.vente && !f.activite; }),
    };
    return paliers;
}

} // namespace zerya::models
