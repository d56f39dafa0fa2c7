// Attendance months and payroll: a worker's month ("presenceMois"), his pay
// slip ("rhBulletinDePaie"), the month's statement of every active worker
// ("rhEtatDePaie", the same computation as the slip) and the salary advance
// deposited as an expense to validate ("rhAvanceSurSalaire"). Pay is
// confidential: administrators and holders of the HR right only.
//
// How a slip is made, every amount rounded to the cent:
// - currency: the rules' "deviseRestitution" when they give it with a rate
//   above 0 ("tauxChange"), else the worker's; an amount in another currency
//   is divided or multiplied by the rate ("formuleChange") — the salary, the
//   fixed pay items and the advances alike. Without a conversion an amount in
//   another currency is taken as it stands, its entered form shown beside it;
// - base: the worker's salary; 0 gives a slip of zeros without lines (the
//   advances stay owed and are carried);
// - hourly rate: the base over the minutes the schedule plans in the whole
//   month (each working day from its start to its end), times 60;
// - earnings: the base, then the validated overtime at the hourly rate times
//   "coefHeuresSup" when "payerHeuresSup", then each active "gain" item set
//   on the worker's record ("pct" of the base, "abs" an amount);
// - deductions: with "deduireTemps", the minutes late, absent, left early
//   and out unpaid at the hourly rate, then each active deduction item set
//   on the record ("pct" of the total of earnings, "abs" an amount); items
//   the record does not name, or withdrawn, give no line;
// - net = earnings − deductions. The month's advances are those this server
//   deposited for that pay month (`rhAvances`, beside their expense request:
//   any member may write a request, none an advance), neither refused nor
//   taken out of the cash book, plus the previous month's "reportAvance": the
//   slips since the oldest advance (twelve months back at most) are computed
//   in turn, each carrying its excess into the next.
//   resteAPayer = max(0, net − advances), reportAvance = max(0, advances − net).
// The statement prints a column per item and, when a row has them, for the
// overtime and the time deducted: each row's base and gains make its gross,
// its gross less its deductions its net.
// Attendance counts from the later of the rules' "depuis" and the worker's
// "presenceDepuis" and never after today (the caller's day, "decalageMin");
// a worker not followed for attendance misses nothing.
// A month once over, or begun and paid an advance, is computed on the salary,
// currency and pay items kept for it in rhPeriodes/{worker}_{yyyy-MM} (kept
// the first time it is computed or paid so): editing the record or the items
// afterwards leaves its slip as it was. A month still open follows the edits.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/money/money.h"
#include "server/hr/presence_month.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/date_texte.h"
#include "common/models/montant_saisi.h"
#include "common/models/reglages_presence.h"
#include "common/models/rubrique_paie.h"
#include "common/models/travailleur.h"
#include "platform/cloud/cloud_value.h"

#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace zerya::server {

namespace {

constexpr int kPaieMoisDeReport = 12;
constexpr int kPaieMaxAvances = 20000;
const QString kPaieNatureAvance = QStringLiteral("avance");
const QString kPaieFonctionAvance = QStringLiteral("rhAvanceSurSalaire");
// The slip's lines that are no pay item, with their ids on the slip.
const QString kPaieIdHeuresSup = QStringLiteral("heuresSup");
const QString kPaieNomHeuresSup = QStringLiteral("Heures supplémentaires");
const QString kPaieIdRetards = QStringLiteral("retardsAbsences");
const QString kPaieNomRetards = QStringLiteral("Retards et absences");

void paieExigerDroit(CallContext& ctx)
{
    ctx.tenant();
    if (ctx.caller().isAdmin() || ctx.holds(QStringLiteral("canHr")))
        return;
    throw HttpsError::permissionDenied(
        QStringLiteral("La paie est confidentielle : elle est réservée aux administrateurs et aux responsables RH."));
}

QString paieCleMois(const QDate& premier)
{
    return premier.toString(QStringLiteral("yyyy-MM"));
}

QDate paieMoisDemande(const QVariantMap& data)
{
    const int annee = int(args::integer(data, QStringLiteral("annee"), 0, 2000, 2200, QStringLiteral("L'année")));
    const int mois = int(args::integer(data, QStringLiteral("mois"), 0, 1, 12, QStringLiteral("Le mois")));
    return QDate(annee, mois, 1);
}

// The caller's local time: the server's now moved by the device's offset.
QDateTime paieMaintenantLocal(const QVariantMap& data)
{
    const qint64 decalage =
        args::integer(data, QStringLiteral("decalageMin"), 0, -24 * 60, 24 * 60, QStringLiteral("Le décalage horaire"));
    const QDateTime utc = zerya::now().toUTC();
    return QDateTime(utc.date(), utc.time(), Qt::UTC).addSecs(decalage * 60);
}

models::Travailleur paieTravailleur(CallContext& ctx, const QString& id)
{
    const std::optional<QVariantMap> doc = ctx.tx().get(ctx.tenantPath(QStringLiteral("/rhTravailleurs/") + id));
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Ce travailleur n'existe pas ou plus."));
    return models::Travailleur::fromMap(id, *doc);
}

QString paieDeviseDe(const models::Travailleur& t)
{
    const QString d = t.devise.trimmed();
    return d.isEmpty() ? QStringLiteral("USD") : d;
}

// How amounts of other currencies reach the slip's.
struct PaieChange {
    bool actif = false;
    double taux = 0;
    bool multiplier = false;
    QString devise;

    // Whether `depuis` is converted: another currency, with a conversion set.
    bool convertit(const QString& depuis) const
    {
        return actif && !depuis.trimmed().isEmpty() && depuis.trimmed() != devise;
    }
    double vers(double montant, const QString& depuis) const
    {
        if (!convertit(depuis))
            return montant;
        return multiplier ? montant * taux : montant / taux;
    }
};

PaieChange paieChange(const models::ReglagesPresence& r, const models::Travailleur& t)
{
    PaieChange c;
    const QString restitution = r.deviseRestitution.trimmed();
    c.actif = std::isfinite(r.tauxChange) && r.tauxChange > 0 && !restitution.isEmpty();
    c.taux = c.actif ? r.tauxChange : 0;
    c.multiplier = r.formuleChange == u"multiplier";
    c.devise = c.actif ? restitution : paieDeviseDe(t);
    return c;
}

struct PaieAvance {
    QString mois; // "yyyy-MM"
    double montant = 0;
    QString devise;
};

// What a month's pay is computed on, from the worker's record and the
// workspace's items: the one kept for the month, else the current one.
struct PaieBase {
    double salaire = 0;
    QString devise;
    QList<QPair<QString, models::AffectationRubrique>> affectations;
    QList<models::RubriquePaie> rubriques; // the active items, in order
};

// The active pay items, in their order.
QList<models::RubriquePaie> paieRubriquesActives(CallContext& ctx)
{
    QList<models::RubriquePaie> out;
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/rhRubriques")))) {
        models::RubriquePaie r = models::RubriquePaie::fromMap(doc.id, doc.data);
        if (r.actif)
            out.append(std::move(r));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const models::RubriquePaie& a, const models::RubriquePaie& b) { return a.ordre < b.ordre; });
    return out;
}

QString paieCheminPeriode(CallContext& ctx, const QString& travailleurId, const QDate& premier)
{
    return ctx.tenantPath(QStringLiteral("/rhPeriodes/%1_%2").arg(travailleurId, paieCleMois(premier)));
}

PaieBase paieBaseActuelle(const models::Travailleur& t, const QList<models::RubriquePaie>& rubriques)
{
    return {t.salaire, t.devise, t.rubriques, rubriques};
}

PaieBase paieBaseLue(const QVariantMap& doc)
{
    const models::Travailleur lu = models::Travailleur::fromMap({}, doc);
    PaieBase b{lu.salaire, lu.devise, lu.rubriques, {}};
    for (const QVariant& v : values::asList(doc.value(QStringLiteral("rubriquesPaie")))) {
        const QVariantMap r = values::asMap(v);
        b.rubriques.append(models::RubriquePaie::fromMap(values::text(r, QStringLiteral("id")), r));
    }
    return b;
}

// The month's base as kept: the record's own keys, read back as a record.
QVariantMap paieBaseEcrite(const QString& travailleurId, const QDate& premier, const PaieBase& b,
                           const QString& raison)
{
    QVariantMap affectations;
    for (const auto& [id, a] : b.affectations)
        affectations.insert(id, a.toMap());
    QVariantList rubriques;
    for (const models::RubriquePaie& r : b.rubriques) {
        QVariantMap m = r.toMap();
        m.insert(QStringLiteral("id"), r.id);
        rubriques << m;
    }
    return {{QStringLiteral("travailleurId"), travailleurId},
            {QStringLiteral("mois"), paieCleMois(premier)},
            {QStringLiteral("salaire"), b.salaire},
            {QStringLiteral("devise"), b.devise},
            {QStringLiteral("rubriques"), affectations},
            {QStringLiteral("rubriquesPaie"), rubriques},
            {QStringLiteral("raison"), raison},
            {QStringLiteral("figeLe"), cloud::FieldValue::serverTimestamp()}};
}

// The base a month is paid on; `raison` non-empty keeps the current one for
// the month when none is kept yet.
PaieBase paieBaseDuMois(CallContext& ctx, const models::Travailleur& t, const QDate& premier,
                        const QList<models::RubriquePaie>& rubriques, const QString& raison)
{
    const QString chemin = paieCheminPeriode(ctx, t.id, premier);
    if (const std::optional<QVariantMap> gardee = ctx.tx().get(chemin))
        return paieBaseLue(*gardee);
    const PaieBase b = paieBaseActuelle(t, rubriques);
    if (!raison.isEmpty())
        ctx.tx().set(chemin, paieBaseEcrite(t.id, premier, b, raison));
    return b;
}

// A worker's slip, with what the statement adds up.
struct PaieResultat {
    QVariantMap bulletin;
    PresenceMois presence;
    QString devise;
    qint64 base = 0;
    qint64 brut = 0;
    qint64 net = 0;
    qint64 avances = 0;
    qint64 reste = 0;
    qint64 report = 0;
    qint64 heuresSup = 0;       // the overtime line, a gain
    qint64 retardsAbsences = 0; // the time line, a deduction
    QHash<QString, qint64> parRubrique;
    QList<models::RubriquePaie> rubriques; // the items it was computed with
};

double paieFini(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Everything a call reads once, then the months its slips need, each once.
class PaieDonnees {
public:
    PaieDonnees(CallContext& ctx, const QString& seul, const QDate& aujourdhui)
        : m_ctx(ctx), m_seul(seul), m_aujourdhui(aujourdhui)
    {
        m_reglages = models::ReglagesPresence::fromMap(
            ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/presence"))).value_or(QVariantMap()));
        m_rubriques = paieRubriquesActives(ctx);
        lireAvances();
    }

    const models::ReglagesPresence& reglages() const { return m_reglages; }
    const QList<models::RubriquePaie>& rubriques() const { return m_rubriques; }
    const QDate& aujourdhui() const { return m_aujourdhui; }

    // The slip of `mois` (its first day), the advances carried from before.
    PaieResultat bulletin(const models::Travailleur& t, const QDate& mois)
    {
        const QString cible = paieCleMois(mois);
        const QString plusAncien = paieCleMois(mois.addMonths(-kPaieMoisDeReport));
        QDate depuis = mois;
        for (const PaieAvance& a : m_avances.value(t.id)) {
            if (a.mois < cible && a.mois >= plusAncien) {
                const QDate d = QDate::fromString(a.mois + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
                if (d.isValid() && d < depuis)
                    depuis = d;
            }
        }
        qint64 report = 0;
        for (QDate m = depuis; m < mois; m = m.addMonths(1))
            report = calcul(t, baseDe(t, m), m, report).report;
        return calcul(t, baseDe(t, mois), mois, report);
    }

private:
    // Kept once the month is over, or once it has begun and an advance was
    // paid on it; an advance on a month to come fixes nothing yet.
    PaieBase baseDe(const models::Travailleur& t, const QDate& mois)
    {
        QString raison;
        if (mois.addMonths(1) <= m_aujourdhui) {
            raison = QStringLiteral("clos");
        } else if (mois <= m_aujourdhui) {
            const QString cle = paieCleMois(mois);
            const QList<PaieAvance> avances = m_avances.value(t.id);
            if (std::any_of(avances.cbegin(), avances.cend(), [&cle](const PaieAvance& a) { return a.mois == cle; }))
                raison = QStringLiteral("avance");
        }
        return paieBaseDuMois(m_ctx, t, mois, m_rubriques, raison);
    }

    const PresenceJoursDuMois& joursDe(const QDate& mois)
    {
        const QString cle = paieCleMois(mois);
        auto it = m_jours.find(cle);
        if (it == m_jours.end())
            it = m_jours.insert(cle, presenceJoursDuMois(m_ctx.tx(), m_ctx.tenantPath(), mois.year(), mois.month(),
                                                         m_seul));
        return *it;
    }

    // The advances deposited, by worker, as this server recorded them (any
    // member may write an expense request, none an advance): refused ones
    // and those whose cash entry was removed (the drawer never paid) do not
    // count.
    void lireAvances()
    {
        const auto requete = [this](const QString& collection, bool avancesSeules) {
            cloud::QuerySpec spec;
            spec.collectionPath = m_ctx.tenantPath(collection);
            if (avancesSeules)
                spec.filters.append({QStringLiteral("paieNature"), cloud::FilterOp::Equal, kPaieNatureAvance});
            if (!m_seul.isEmpty())
                spec.filters.append({QStringLiteral("travailleurId"), cloud::FilterOp::Equal, m_seul});
            spec.limit = kPaieMaxAvances;
            return m_ctx.tx().query(spec);
        };
        QHash<QString, QVariantMap> demandes;
        for (const cloud::local::StoredDoc& doc : requete(QStringLiteral("/pendingExpenses"), true))
            demandes.insert(doc.id, doc.data);
        for (const cloud::local::StoredDoc& doc : requete(QStringLiteral("/rhAvances"), false)) {
            const auto demande = demandes.constFind(doc.id);
            if (demande == demandes.constEnd())
                continue;
            const QString statut = values::text(*demande, QStringLiteral("status"), QStringLiteral("pending"));
            if (statut == u"rejected")
                continue;
            if (statut == u"approved") {
                const std::optional<QVariantMap> entree =
                    m_ctx.tx().get(m_ctx.tenantPath(QStringLiteral("/cashEntries/pe-") + doc.id));
                if (!entree || values::asFlag(entree->value(QStringLiteral("annule"))))
                    continue;
            }
            PaieAvance a;
            a.mois = values::text(doc.data, QStringLiteral("moisPaie"));
            a.montant = paieFini(values::number(doc.data, QStringLiteral("montant")));
            a.devise = values::text(doc.data, QStringLiteral("devise"));
            const QString qui = values::text(doc.data, QStringLiteral("travailleurId"));
            if (!qui.isEmpty() && a.montant > 0)
                m_avances[qui].append(a);
        }
    }

    // The slip of `fiche` for `mois`, paid on `paie` rather than on the record's own salary and items.
    PaieResultat calcul(const models::Travailleur& fiche, const PaieBase& paie, const QDate& mois,
                        qint64 reportPrecedent);

    CallContext& m_ctx;
    QString m_seul;
    QDate m_aujourdhui;
    models::ReglagesPresence m_reglages;
    QList<models::RubriquePaie> m_rubriques;
    QHash<QString, QList<PaieAvance>> m_avances;
    QHash<QString, PresenceJoursDuMois> m_jours;
};

QVariantMap paieLigne(const QString& id, const QString& nom, qint64 cents)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}, {QStringLiteral("montant"), fromCents(cents)}};
}

PaieResultat PaieDonnees::calcul(const models::Travailleur& fiche, const PaieBase& paie, const QDate& mois,
                                 qint64 reportPrecedent)
{
    models::Travailleur t = fiche;
    t.salaire = paie.salaire;
    t.devise = paie.devise;
    t.rubriques = paie.affectations;
    PaieResultat out;
    out.rubriques = paie.rubriques;
    out.presence = presenceMoisDe(m_reglages, t, mois.year(), mois.month(), joursDe(mois).value(t.id), m_aujourdhui);
    const PresenceMois& pm = out.presence;
    const PaieChange change = paieChange(m_reglages, t);
    bool converti = false;
    out.devise = change.devise;

    qint64 avances = reportPrecedent;
    const QString cle = paieCleMois(mois);
    for (const PaieAvance& a : m_avances.value(t.id)) {
        if (a.mois != cle)
            continue;
        converti = converti || change.convertit(a.devise);
        avances += toCents(change.vers(a.montant, a.devise));
    }
    out.avances = avances;

    QVariantList remuneration;
    QVariantList retenues;
    double tauxHoraire = 0;
    const double salaire = paieFini(t.salaire);
    if (salaire > 0) {
        const QString deviseSalaire = paieDeviseDe(t);
        out.base = toCents(change.vers(salaire, deviseSalaire));
        const double base = fromCents(out.base);
        if (change.convertit(deviseSalaire))
            converti = true;
        const double prevues = double(pm.minutesPrevues);
        tauxHoraire = prevues > 0 ? base * 60.0 / prevues : 0;

        // A fixed amount, in the slip's currency once converted.
        const auto ligneFixe = [&](const QString& id, const QString& nom, const models::AffectationRubrique& a) {
            const QString saisie = a.devise.trimmed().isEmpty() ? deviseSalaire : a.devise.trimmed();
            const double valeur = paieFini(a.valeur);
            QVariantMap l = paieLigne(id, nom, toCents(change.vers(valeur, saisie)));
            if (saisie != change.devise) {
                converti = converti || change.convertit(saisie);
                l.insert(QStringLiteral("montantSaisi"), valeur);
                l.insert(QStringLiteral("deviseSaisie"), saisie);
            }
            return l;
        };
        const auto lignePct = [&](const QString& id, const QString& nom, double pct, double assiette) {
            QVariantMap l = paieLigne(id, nom, toCents(assiette * pct / 100.0));
            l.insert(QStringLiteral("pourcentage"), pct);
            return l;
        };
        const auto affectation = [&t](const QString& id) -> const models::AffectationRubrique* {
            for (const auto& [rubriqueId, a] : t.rubriques) {
                if (rubriqueId == id)
                    return &a;
            }
            return nullptr;
        };

        QVariantMap ligneBase = paieLigne(QStringLiteral("base"), QStringLiteral("Salaire de base"), out.base);
        if (change.convertit(deviseSalaire)) {
            ligneBase.insert(QStringLiteral("montantSaisi"), salaire);
            ligneBase.insert(QStringLiteral("deviseSaisie"), deviseSalaire);
        }
        remuneration.append(ligneBase);
        qint64 totalGains = out.base;
        const double coef = paieFini(m_reglages.coefHeuresSup);
        if (m_reglages.payerHeuresSup && pm.heuresSupMin > 0 && prevues > 0 && coef > 0) {
            const qint64 cents = toCents(base * double(pm.heuresSupMin) / prevues * coef);
            remuneration.append(paieLigne(kPaieIdHeuresSup, kPaieNomHeuresSup, cents));
            out.heuresSup = cents;
            totalGains += cents;
        }
        for (const models::RubriquePaie& r : paie.rubriques) {
            const models::AffectationRubrique* a = affectation(r.id);
            if (!r.estGain() || !a)
                continue;
            const QVariantMap l = a->mode == u"abs" ? ligneFixe(r.id, r.nom, *a)
                                                    : lignePct(r.id, r.nom, paieFini(a->valeur), base);
            const qint64 cents = toCents(l.value(QStringLiteral("montant")).toDouble());
            out.parRubrique.insert(r.id, cents);
            totalGains += cents;
            remuneration.append(l);
        }

        const double assietteRetenues = fromCents(totalGains);
        qint64 totalRetenues = 0;
        const int manque = pm.retardMin + pm.absenceMin;
        if (m_reglages.deduireTemps && manque > 0 && prevues > 0) {
            const qint64 cents = std::min(out.base, toCents(base * double(manque) / prevues));
            retenues.append(paieLigne(kPaieIdRetards, kPaieNomRetards, cents));
            out.retardsAbsences = cents;
            totalRetenues += cents;
        }
        for (const models::RubriquePaie& r : paie.rubriques) {
            const models::AffectationRubrique* a = affectation(r.id);
            if (r.estGain() || !a)
                continue;
            const QVariantMap l = a->mode == u"abs" ? ligneFixe(r.id, r.nom, *a)
                                                    : lignePct(r.id, r.nom, paieFini(a->valeur), assietteRetenues);
            const qint64 cents = toCents(l.value(QStringLiteral("montant")).toDouble());
            out.parRubrique.insert(r.id, cents);
            totalRetenues += cents;
            retenues.append(l);
        }
        out.brut = totalGains;
        out.net = totalGains - totalRetenues;
    }
    const qint64 netPositif = std::max<qint64>(0, out.net);
    out.reste = std::max<qint64>(0, netPositif - avances);
    out.report = std::max<qint64>(0, avances - netPositif);

    out.bulletin = {
        {QStringLiteral("devise"), out.devise},
        {QStringLiteral("base"), fromCents(out.base)},
        {QStringLiteral("baseGains"), fromCents(out.base)},
        {QStringLiteral("baseRetenues"), fromCents(out.brut)},
        {QStringLiteral("remuneration"), remuneration},
        {QStringLiteral("totalRemuneration"), fromCents(out.brut)},
        {QStringLiteral("retenues"), retenues},
        {QStringLiteral("totalRetenues"), fromCents(out.brut - out.net)},
        {QStringLiteral("net"), fromCents(out.net)},
        {QStringLiteral("avances"), fromCents(avances)},
        {QStringLiteral("resteAPayer"), fromCents(out.reste)},
        {QStringLiteral("reportAvance"), fromCents(out.report)},
        {QStringLiteral("tauxHoraire"), fromCents(toCents(tauxHoraire))},
        {QStringLiteral("retardMin"), pm.retardMin},
        {QStringLiteral("absenceMin"), pm.absenceMin},
        {QStringLiteral("heuresSupMin"), pm.heuresSupMin},
        {QStringLiteral("change"),
         QVariantMap{{QStringLiteral("applique"), converti},
                     {QStringLiteral("taux"), change.taux},
                     {QStringLiteral("formule"),
                      change.multiplier ? QStringLiteral("multiplier") : QStringLiteral("diviser")}}},
    };
    return out;
}

// The calls ---------------------------------------------------------------------------

QVariant presenceMois(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("travailleurId"), QStringLiteral("Le travailleur"));
    const QDate mois = paieMoisDemande(ctx.data());
    const QDate aujourdhui = paieMaintenantLocal(ctx.data()).date();
    const models::Travailleur t = paieTravailleur(ctx, id);
    const models::ReglagesPresence reglages = models::ReglagesPresence::fromMap(
        ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/presence"))).value_or(QVariantMap()));
    const PresenceJoursDuMois jours = presenceJoursDuMois(ctx.tx(), ctx.tenantPath(), mois.year(), mois.month(), id);
    const PresenceMois m = presenceMoisDe(reglages, t, mois.year(), mois.month(), jours.value(id), aujourdhui);
    return QVariantMap{{QStringLiteral("situation"), m.situation()}, {QStringLiteral("jours"), m.jours}};
}

QVariant rhBulletinDePaie(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("travailleurId"), QStringLiteral("Le travailleur"));
    const QDate mois = paieMoisDemande(ctx.data());
    const models::Travailleur t = paieTravailleur(ctx, id);
    PaieDonnees donnees(ctx, id, paieMaintenantLocal(ctx.data()).date());
    const PaieResultat r = donnees.bulletin(t, mois);
    return QVariantMap{{QStringLiteral("bulletin"), r.bulletin}, {QStringLiteral("situation"), r.presence.situation()}};
}

struct PaieTotaux {
    qint64 effectif = 0;
    qint64 brut = 0;
    qint64 net = 0;
    qint64 avances = 0;
    qint64 reste = 0;
};

QVariant rhEtatDePaie(CallContext& ctx)
{
    const QDate mois = paieMoisDemande(ctx.data());
    PaieDonnees donnees(ctx, {}, paieMaintenantLocal(ctx.data()).date());

    QList<models::Travailleur> travailleurs;
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/rhTravailleurs")))) {
        models::Travailleur t = models::Travailleur::fromMap(doc.id, doc.data);
        if (t.actif)
            travailleurs.append(std::move(t));
    }
    std::stable_sort(travailleurs.begin(), travailleurs.end(),
                     [](const models::Travailleur& a, const models::Travailleur& b) { return a.nom < b.nom; });

    // The columns: the items the month's slips were computed with (those
    // kept for a closed month, under their names then), and today's.
    QList<models::RubriquePaie> enColonne;
    QSet<QString> vues;
    const auto enColonnes = [&](const QList<models::RubriquePaie>& rubriques) {
        for (const models::RubriquePaie& r : rubriques) {
            if (!vues.contains(r.id)) {
                vues.insert(r.id);
                enColonne.append(r);
            }
        }
    };
    QVariantList lignes;
    QMap<QString, PaieTotaux> parDevise;
    bool avecHeuresSup = false;
    bool avecRetards = false;
    for (const models::Travailleur& t : std::as_const(travailleurs)) {
        const PaieResultat r = donnees.bulletin(t, mois);
        enColonnes(r.rubriques);
        QVariantMap rubriques;
        for (auto it = r.parRubrique.cbegin(); it != r.parRubrique.cend(); ++it)
            rubriques.insert(it.key(), fromCents(it.value()));
        // The slip's own lines have their columns too, or a row's figures
        // would not add up to its gross and its net.
        if (r.heuresSup != 0) {
            rubriques.insert(kPaieIdHeuresSup, fromCents(r.heuresSup));
            avecHeuresSup = true;
        }
        if (r.retardsAbsences != 0) {
            rubriques.insert(kPaieIdRetards, fromCents(r.retardsAbsences));
            avecRetards = true;
        }
        lignes.append(QVariantMap{
            {QStringLiteral("nom"), t.nom},
            {QStringLiteral("posteNom"), t.posteNom},
            {QStringLiteral("devise"), r.devise},
            {QStringLiteral("base"), fromCents(r.base)},
            {QStringLiteral("brut"), fromCents(r.brut)},
            {QStringLiteral("rubriques"), rubriques},
            {QStringLiteral("net"), fromCents(r.net)},
            {QStringLiteral("avances"), fromCents(r.avances)},
            {QStringLiteral("resteAPayer"), fromCents(r.reste)},
            {QStringLiteral("retardMin"), r.presence.retardMin},
        });
        PaieTotaux& tot = parDevise[r.devise];
        ++tot.effectif;
        tot.brut += r.brut;
        tot.net += r.net;
        tot.avances += r.avances;
        tot.reste += r.reste;
    }
    enColonnes(donnees.rubriques());
    std::stable_sort(enColonne.begin(), enColonne.end(),
                     [](const models::RubriquePaie& a, const models::RubriquePaie& b) { return a.ordre < b.ordre; });
    // As on the slip: the overtime before the items, the time deducted
    // before the first deduction item.
    QVariantList colonnes;
    const auto colonne = [&colonnes](const QString& id, const QString& nom) {
        colonnes.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}});
    };
    if (avecHeuresSup)
        colonne(kPaieIdHeuresSup, QStringLiteral("Heures sup.")); // the long name breaks in a landscape column
    for (const models::RubriquePaie& r : std::as_const(enColonne)) {
        if (avecRetards && !r.estGain()) {
            colonne(kPaieIdRetards, kPaieNomRetards);
            avecRetards = false;
        }
        colonne(r.id, r.nom);
    }
    if (avecRetards)
        colonne(kPaieIdRetards, kPaieNomRetards);

    QVariantMap totaux;
    for (auto it = parDevise.cbegin(); it != parDevise.cend(); ++it) {
        totaux.insert(it.key(), QVariantMap{{QStringLiteral("effectif"), it->effectif},
                                            {QStringLiteral("brut"), fromCents(it->brut)},
                                            {QStringLiteral("net"), fromCents(it->net)},
                                            {QStringLiteral("avances"), fromCents(it->avances)},
                                            {QStringLiteral("resteAPayer"), fromCents(it->reste)}});
    }
    return QVariantMap{
        {QStringLiteral("colonnes"), colonnes}, {QStringLiteral("lignes"), lignes}, {QStringLiteral("totaux"), totaux}};
}

// The advance waits among the expenses to validate, tagged for the slip:
// the cash book pays it through its usual review.
QVariant rhAvanceSurSalaire(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("travailleurId"), QStringLiteral("Le travailleur"));
    const QVariant montantValue = data.value(QStringLiteral("montant"));
    const double montant = values::isNumberType(montantValue.typeId()) ? montantValue.toDouble() : -1;
    if (!std::isfinite(montant) || montant <= 0 || montant > models::kMontantMaximum)
        throw HttpsError::invalidArgument(QStringLiteral("Le montant de l'avance doit être un nombre supérieur à 0."));
    const models::Travailleur t = paieTravailleur(ctx, id);
    QString devise = args::optionalText(data, QStringLiteral("devise")).trimmed().toUpper();
    if (devise.isEmpty())
        devise = paieDeviseDe(t);
    if (devise.size() > 10)
        throw HttpsError::invalidArgument(QStringLiteral("La devise de l'avance est invalide."));
    QString city = args::optionalText(data, QStringLiteral("city")).trimmed();
    if (city.isEmpty())
        city = t.ville.trimmed();
    if (city.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral(
            "Renseignez la ville de ce travailleur : une avance sort toujours du tiroir d'une succursale."));

    const QDateTime local = paieMaintenantLocal(data);
    QString moisPaie = args::optionalText(data, QStringLiteral("moisPaie")).trimmed();
    if (moisPaie.isEmpty())
        moisPaie = paieCleMois(QDate(local.date().year(), local.date().month(), 1));
    static const QRegularExpression kMois(QStringLiteral("^(\\d{4})-(0[1-9]|1[0-2])$"));
    const QRegularExpressionMatch lu = kMois.match(moisPaie);
    if (!lu.hasMatch())
        throw HttpsError::invalidArgument(
            QStringLiteral("Le mois de paie est invalide (année-mois, par exemple 2025-03)."));

    const QString nom = t.titre();
    const QString motif = QStringLiteral("Avance sur salaire — %1 (%2 %3)")
                              .arg(nom, models::nomDuMois(lu.captured(2).toInt()), lu.captured(1));
    QVariantMap doc{
        {QStringLiteral("status"), QStringLiteral("pending")},
        {QStringLiteral("city"), city},
        {QStringLiteral("amount"), fromCents(toCents(montant))},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("category"), QStringLiteral("Avance sur salaire")},
        {QStringLiteral("beneficiary"), nom},
        {QStringLiteral("motif"), motif},
        {QStringLiteral("pieceNumber"), QString()},
        {QStringLiteral("mode"), 1},
        {QStringLiteral("modeLabel"), QStringLiteral("Cash")},
        {QStringLiteral("byUid"), ctx.caller().uid},
        {QStringLiteral("byName"), ctx.callerName(QStringLiteral("Responsable RH"))},
        {QStringLiteral("at"), zerya::now().toUTC()},
        {QStringLiteral("serverAt"), cloud::FieldValue::serverTimestamp()},
        {QStringLiteral("paieNature"), kPaieNatureAvance},
        {QStringLiteral("travailleurId"), id},
        {QStringLiteral("moisPaie"), moisPaie},
    };
    if (!t.uid.trimmed().isEmpty())
        doc.insert(QStringLiteral("paieUid"), t.uid.trimmed());
    // The month it is paid on keeps the salary and items in force; a month to
    // come does once it has begun.
    const QDate premier(lu.captured(1).toInt(), lu.captured(2).toInt(), 1);
    if (premier <= local.date())
        paieBaseDuMois(ctx, t, premier, paieRubriquesActives(ctx), QStringLiteral("avance"));
    const QString pendingId = QUuid::createUuid().toString(QUuid::Id128);
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/pendingExpenses/") + pendingId), doc);
    // The slip's own record, out of the members' reach.
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/rhAvances/") + pendingId),
                 {{QStringLiteral("travailleurId"), id},
                  {QStringLiteral("moisPaie"), moisPaie},
                  {QStringLiteral("montant"), doc.value(QStringLiteral("amount"))},
                  {QStringLiteral("devise"), devise},
                  {QStringLiteral("byUid"), ctx.caller().uid},
                  {QStringLiteral("at"), cloud::FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("id"), pendingId}};
}

} // namespace

void addPayrollFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("presenceMois"), presenceMois, Access::by(paieExigerDroit));
    table.add(QStringLiteral("rhBulletinDePaie"), rhBulletinDePaie, Access::by(paieExigerDroit));
    table.add(QStringLiteral("rhEtatDePaie"), rhEtatDePaie, Access::by(paieExigerDroit));
    // A request sent again after a lost answer gets the first answer, nothing deposited twice.
    table.add(kPaieFonctionAvance, rhAvanceSurSalaire, Access::by(paieExigerDroit),
              Replay{QStringLiteral("avanceId"), QStringLiteral("La clé de l'avance"), true});
}

} // namespace zerya::server
