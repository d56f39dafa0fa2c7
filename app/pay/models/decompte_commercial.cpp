/*
 * Reads what the cloud returns on the agents' pay and sales into typed values, and works out what
 * is still owed. Reading goes top down: a result reads its list of agents, an agent reads its
 * parts, and the helpers fill what is missing with 0, an empty text or a declared default. A value
 * of the wrong type throws FormatError, so a caller gets a complete result or none. For the
 * balance, payeParDevise sums the payments per currency and reste takes those sums from the
 * amounts due.
 */
#include "pay/models/decompte_commercial.h"

#include "base/values.h"
#include "common/models/centimes.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// A missing or null key gives 0, so an absent count and a zero one look alike. The rate of a
// PerformanceCommercial needs that difference and is read without this helper.
qint64 decompteEntier(const QVariantMap& data, const QString& cle)
{
    return reading::truncatedNumber(data, cle).value_or(0);
}

double decompteReel(const QVariantMap& data, const QString& cle)
{
    return reading::number(data, cle).value_or(0);
}

QString decompteTexte(const QVariantMap& data, const QString& cle, const QString& defaut = {})
{
    return reading::text(data, cle).value_or(defaut);
}

// A missing part becomes an empty map, so the reads made in it fall to their defaults and fromMap
// needs no test for each parent.
QVariantMap decomptePartie(const QVariantMap& data, const QString& cle)
{
    return reading::map(data, cle).value_or(QVariantMap());
}

// The maps of a list; an element that is not a map fails the read.
QList<QVariantMap> decompteTables(const QVariantMap& data, const QString& cle)
{
    QList<QVariantMap> out;
    for (const QVariant& element : reading::list(data, cle)) {
        // The error names the list's key, not the position of the element; the maps gathered so
        // far are lost with the throw.
        if (!reading::isMap(element))
            throw FormatError(cle, QStringLiteral("une liste de tables"));
        out.append(values::asMap(element));
    }
    return out;
}

// Amounts by key. In "du" every amount must be a number; elsewhere a null
// one reads as 0.
OrderedMap<QString, double> decompteMontants(const QVariantMap& data, const QString& cle, bool nulInterdit)
{
    OrderedMap<QString, double> out;
    const QVariantMap montants = decomptePartie(data, cle);
    // QVariantMap walks its keys in ascending order, so the amounts are inserted sorted by key,
    // and payeParDevise and reste follow that order.
    for (auto it = montants.cbegin(); it != montants.cend(); ++it) {
        // This test must precede the read: value_or(0) would turn a null due into 0, and reste
        // would drop the currency as if it were settled. The error names the entry, for example
        // "du.USD".
        if (nulInterdit && reading::isNull(it.value()))
            throw FormatError(cle + QLatin1Char('.') + it.key(), QStringLiteral("un nombre"));
        out.insert(it.key(), reading::number(montants, it.key()).value_or(0));
    }
    return out;
}

} // namespace

CommissionProduit CommissionProduit::fromMap(const QVariantMap& data)
{
    CommissionProduit c;
    c.montant = decompteReel(data, QStringLiteral("montant"));
    c.nom = decompteTexte(data, QStringLiteral("nom"));
    c.unites = decompteEntier(data, QStringLiteral("unites"));
    return c;
}

JourneeTransport JourneeTransport::fromMap(const QVariantMap& data)
{
    JourneeTransport j;
    j.jour = decompteTexte(data, QStringLiteral("jour"));
    j.fait = decompteEntier(data, QStringLiteral("fait"));
    j.objectif = decompteEntier(data, QStringLiteral("objectif"));
    j.du = decompteReel(data, QStringLiteral("du"));
    return j;
}

DecompteCommercial DecompteCommercial::fromMap(const QVariantMap& data)
{
    // A default-built statement supplies the fallback texts, so they are written once, in the
    // struct's declaration.
    const DecompteCommercial defauts;
    DecompteCommercial d;
    d.uid = decompteTexte(data, QStringLiteral("uid"));
    d.nom = decompteTexte(data, QStringLiteral("nom"));
    d.jours = decompteEntier(data, QStringLiteral("jours"));

    const QVariantMap compteurs = decomptePartie(data, QStringLiteral("compteurs"));
    d.visites = decompteEntier(compteurs, QStringLiteral("visites"));
    d.demos = decompteEntier(compteurs, QStringLiteral("demos"));
    d.ventes = decompteEntier(compteurs, QStringLiteral("ventes"));

    const QVariantMap transport = decomptePartie(data, QStringLiteral("transport"));
    d.transportTotal = decompteReel(transport, QStringLiteral("total"));
    d.transportDevise = decompteTexte(transport, QStringLiteral("devise"), defauts.transportDevise);
    d.transportMontantJour = decompteReel(transport, QStringLiteral("montantJour"));
    d.transportPlafond = decompteReel(transport, QStringLiteral("plafond"));
    d.transportCondition = decompteTexte(transport, QStringLiteral("condition"), defauts.transportCondition);
    d.transportIndicateur = decompteTexte(transport, QStringLiteral("indicateur"), defauts.transportIndicateur);
    d.transportDeborde = reading::isTrue(transport.value(QStringLiteral("deborde")));
    for (const QVariantMap& jour : decompteTables(transport, QStringLiteral("detail")))
        d.transportDetail.append(JourneeTransport::fromMap(jour));

    const QList<QVariantMap> fixes = decompteTables(data, QStringLiteral("fixes"));
    // Summed in cents and turned back into doubles once after the loop, so that binary fractions
    // do not pile up: 0.1 and 0.2 give 0.3.
    Centimes fixeMontant;
    Centimes fixePlafond;
    for (const QVariantMap& fixe : fixes) {
        fixeMontant += Centimes::de(decompteReel(fixe, QStringLiteral("montant")));
        fixePlafond += Centimes::de(decompteReel(fixe, QStringLiteral("plafond")));
        d.fixeFait += decompteEntier(fixe, QStringLiteral("fait"));
    }
    d.fixeMontant = fixeMontant.montant();
    d.fixePlafond = fixePlafond.montant();
    // front() needs a non-empty list. Without any entry, the currency, the condition and the
    // target keep their declared defaults.
    if (!fixes.isEmpty()) {
        const QVariantMap& premier = fixes.front();
        d.fixeDevise = decompteTexte(premier, QStringLiteral("devise"), defauts.fixeDevise);
        d.fixeCondition = decompteTexte(premier, QStringLiteral("condition"), defauts.fixeCondition);
        d.fixeObjectif = decompteEntier(premier, QStringLiteral("objectif"));
    }

    d.encaisse = decompteMontants(data, QStringLiteral("encaisse"), false);
    d.paye = decompteMontants(data, QStringLiteral("paye"), false);

    const QVariantMap commission = decomptePartie(data, QStringLiteral("commission"));
    d.commissionTotal = decompteReel(commission, QStringLiteral("total"));
    d.commissionDevise = decompteTexte(commission, QStringLiteral("devise"), defauts.commissionDevise);
    for (const QVariantMap& ligne : decompteTables(commission, QStringLiteral("detail")))
        d.commissionDetail.append(CommissionProduit::fromMap(ligne));

    d.du = decompteMontants(data, QStringLiteral("du"), true);

    const QVariantMap objectifs = decomptePartie(data, QStringLiteral("objectifs"));
    d.visitesJour = decompteEntier(objectifs, QStringLiteral("visitesJour"));
    d.demosSemaine = decompteEntier(objectifs, QStringLiteral("demosSemaine"));
    d.ventesMois = decompteEntier(objectifs, QStringLiteral("ventesMois"));

    d.sourceObjectifs = decompteTexte(data, QStringLiteral("sourceObjectifs"), defauts.sourceObjectifs);
    d.calendrier = decompteTexte(data, QStringLiteral("calendrier"), defauts.calendrier);
    return d;
}

// payeParDevise takes the currency back from behind the last "|", so a currency must not contain
// that sign; "fixe" and "USD" give "fixe|USD".
QString DecompteCommercial::clePaye(const QString& poste, const QString& devise)
{
    return poste + QLatin1Char('|') + devise;
}

MontantsParDevise DecompteCommercial::payeParDevise() const
{
    OrderedMap<QString, Centimes> sommes;
    for (const QString& cle : paye.keys())
        sommes[cle.section(QLatin1Char('|'), -1)] += Centimes::de(paye.value(cle));
    MontantsParDevise out;
    for (const QString& devise : sommes.keys())
        out.insert(devise, sommes.value(devise).montant());
    return out;
}

MontantsParDevise DecompteCommercial::reste() const
{
    const MontantsParDevise payes = payeParDevise();
    MontantsParDevise out;
    for (const QString& devise : du.keys()) {
        // A currency without payments counts as 0 paid. With 120 due and 50 paid, 70 is kept; with
        // 50 due and 60 paid, the -10 is left out.
        const double restant = moinsCentimes(du.value(devise), payes.value(devise, 0));
        // The limit lies below one cent: a remainder of 0.01 still shows, a zero or a trace of
        // rounding does not.
        if (restant > 0.004)
            out.insert(devise, restant);
    }
    return out;
}

bool DecompteCommercial::solde() const
{
    return reste().isEmpty();
}

// Needs the exact key that clePaye builds; unlike payeParDevise, it adds nothing paid for other
// items in the same currency.
double DecompteCommercial::payeDe(const QString& poste, const QString& devise) const
{
    return paye.value(clePaye(poste, devise), 0);
}

PerformanceCommercial PerformanceCommercial::fromMap(const QVariantMap& data)
{
    PerformanceCommercial p;
    p.uid = decompteTexte(data, QStringLiteral("uid"));
    (void)reading::text(data, QStringLiteral("nom")); // checked, not kept
    p.ventes = decompteEntier(data, QStringLiteral("ventes"));
    // No value_or here: an agent without a rate must stay distinct from one at 0 percent.
    p.taux = reading::truncatedNumber(data, QStringLiteral("taux"));
    p.niveau = decompteTexte(data, QStringLiteral("niveau"), PerformanceCommercial().niveau);
    p.phrase = decompteTexte(data, QStringLiteral("phrase"));
    return p;
}

ResultatDecomptes ResultatDecomptes::fromMap(const QVariantMap& result)
{
    ResultatDecomptes r;
    for (const QVariantMap& agent : decompteTables(result, QStringLiteral("agents")))
        r.agents.append(DecompteCommercial::fromMap(agent));
    r.partiel = reading::isTrue(result.value(QStringLiteral("partiel")));
    r.total = reading::integer(result, QStringLiteral("total"));
    return r;
}

// One agent of the wrong shape fails the whole read; otherwise the agents keep the order of the
// list.
ResultatPerformances ResultatPerformances::fromMap(const QVariantMap& result)
{
    ResultatPerformances r;
    r.libelle = decompteTexte(result, QStringLiteral("libelle"));
    for (const QVariantMap& agent : decompteTables(result, QStringLiteral("agents")))
        r.agents.append(PerformanceCommercial::fromMap(agent));
    return r;
}

} // namespace zerya::models
