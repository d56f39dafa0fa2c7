// The subscribers' standing worked out where their records are: a book of
// every workspace's subscribers kept as they are written, and, per day, plan
// list and alert threshold, each active subscriber's state once, most
// overdue first. A page of the list, its count and what it owes, and the
// dashboard's counts and per-plan table then read that instead of every
// document.

#include "base/values.h"
#include "common/models/abonnement.h"
#include "common/models/search_folding.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/by_moment.h"
#include "server/kept_book.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace zerya::server {

namespace {

const QString kAbonnesBookName = QStringLiteral("abonnes");

struct AbonnesEntry {
    models::Abonne abonne;
    QStringList textes; // nom, telephone, email, ville as searches compare them
};

// One active subscriber's state of the day.
struct AbonnesEtat {
    const AbonnesEntry* entry = nullptr;
    models::EtatAbonne etat;
    int formule = -1; // index into the plans, -1 without one
};

// The dashboard's figures of the day, but the period's money.
struct AbonnesChiffresDuJour {
    qint64 aJour = 0, bientot = 0, expire = 0;
    QMap<QString, double> attente;
    QList<models::LigneFormuleAbo> lignes; // the per-plan rows, their money of the period left empty
    QHash<QString, int> ligneDeFormule; // plan id → row; "Sans formule" under ""
};

struct AbonnesJour {
    QDate jour;
    QList<models::FormuleAbo> formules;
    int seuil = 0;
    quint64 version = 0;
    std::vector<AbonnesEtat> etats; // most overdue first, then by name
    std::optional<AbonnesChiffresDuJour> chiffres; // worked out at the first ask
};

struct AbonnesBookState {
    QHash<QString, AbonnesEntry> byId;
    quint64 version = 0;
    // The states of the last day asked, kept until a record, a plan, the
    // threshold or the day changes.
    mutable std::optional<AbonnesJour> jour;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        ++version;
        if (!now) {
            byId.remove(id);
            return;
        }
        AbonnesEntry e;
        e.abonne = models::Abonne::fromMap(id, *now);
        e.textes = {data::searchFieldText(e.abonne.nom), data::searchFieldText(e.abonne.telephone),
                    data::searchFieldText(e.abonne.email), data::searchFieldText(e.abonne.ville)};
        byId.insert(id, std::move(e));
    }
};

using AbonnesBook = KeptBook<AbonnesBookState>;

const QString kAbonnesPaiementsName = QStringLiteral("aboPaiements");

// The payments, by their moment: a period's money is summed, and its
// payments listed, without reading its documents.
struct AbonnesPaiementsState {
    ByMoment<models::PaiementAbo> parMoment;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        parMoment.take(id);
        if (!now)
            return;
        // A payment without a moment is in no period (as no period's query
        // finds it), not at the moment it was read.
        if (const std::optional<qint64> at = storedMoment(*now, QStringLiteral("at")))
            parMoment.put(id, *at, models::PaiementAbo::fromMap(id, *now));
    }
};

using AbonnesPaiementsBook = KeptBook<AbonnesPaiementsState>;

QList<models::FormuleAbo> abonnesFormules(ServerTransaction& tx, const QString& tenantId)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/aboFormules").arg(tenantId);
    QList<models::FormuleAbo> out;
    for (const cloud::local::StoredDoc& doc : tx.query(spec))
        out << models::FormuleAbo::fromMap(doc.id, doc.data);
    // The first of a name wins, as the screens read them ordered by name.
    std::stable_sort(out.begin(), out.end(),
                     [](const models::FormuleAbo& a, const models::FormuleAbo& b) { return a.nom < b.nom; });
    return out;
}

int abonnesSeuil(ServerTransaction& tx, const QString& tenantId)
{
    const std::optional<QVariantMap> stored = tx.get(QStringLiteral("tenants/%1/automations/abonnements").arg(tenantId));
    return models::ReglagesAbo::fromMap(stored.value_or(QVariantMap())).seuilAlerte;
}

QDate abonnesJourDemande(const QVariantMap& data)
{
    const QString texte = args::optionalText(data, QStringLiteral("jour"));
    if (texte.isEmpty())
        return QDate::currentDate();
    const QDate jour = QDate::fromString(texte, Qt::ISODate);
    if (!jour.isValid())
        throw HttpsError::invalidArgument(QStringLiteral("Le jour doit être une date AAAA-MM-JJ."));
    return jour;
}

AbonnesJour& abonnesDuJour(const AbonnesBookState& book, ServerTransaction& tx, const QString& tenantId,
                                 const QDate& jour)
{
    QList<models::FormuleAbo> formules = abonnesFormules(tx, tenantId);
    const int seuil = abonnesSeuil(tx, tenantId);
    if (book.jour && book.jour->jour == jour && book.jour->seuil == seuil && book.jour->version == book.version &&
        book.jour->formules == formules)
        return *book.jour;
    AbonnesJour j;
    j.jour = jour;
    j.seuil = seuil;
    j.version = book.version;
    QHash<QString, int> formuleDe;
    for (int i = int(formules.size()) - 1; i >= 0; --i)
        formuleDe.insert(formules.at(i).id, i);
    j.formules = std::move(formules);
    // Midday: the state reads the local day alone.
    const QDateTime now(jour, QTime(12, 0));
    j.etats.reserve(size_t(book.byId.size()));
    for (const AbonnesEntry& e : book.byId) {
        if (!e.abonne.actif)
            continue;
        AbonnesEtat s;
        s.entry = &e;
        s.formule = formuleDe.value(e.abonne.formuleId, -1);
        s.etat = models::etatAbonne(e.abonne, s.formule >= 0 ? std::optional(j.formules.at(s.formule)) : std::nullopt,
                                    now, seuil);
        j.etats.push_back(std::move(s));
    }
    std::sort(j.etats.begin(), j.etats.end(), [](const AbonnesEtat& a, const AbonnesEtat& b) {
        if (a.etat.joursRestants != b.etat.joursRestants)
            return a.etat.joursRestants < b.etat.joursRestants;
        if (a.entry->abonne.nom != b.entry->abonne.nom)
            return a.entry->abonne.nom < b.entry->abonne.nom;
        return a.entry->abonne.id < b.entry->abonne.id;
    });
    book.jour = std::move(j);
    return *book.jour;
}

QVariantMap abonnesParDevise(const QMap<QString, double>& montants)
{
    QVariantMap out;
    for (auto it = montants.cbegin(); it != montants.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// The team reads the subscribers; the clock-in station does not.
void abonnesRequireStaff(CallContext& ctx)
{
    if (ctx.caller().role == u"presence" || ctx.caller().tenantId.isEmpty())
        throw HttpsError::permissionDenied();
}

const AbonnesBookState& abonnesBook(CallContext& ctx)
{
    const auto book = AbonnesBook::find(ctx.env(), kAbonnesBookName);
    if (!book)
        throw HttpsError::unavailable(QStringLiteral("Les abonnés ne sont pas encore lus."));
    return book->of(ctx.tenant(), ctx.tx().store());
}

// A page of the active subscribers under a filter, the urgency limit and a
// search, most overdue first; with how many they are and what they owe.
// `cibles`: also every one's name, number and e-mail, to write to them all.
QVariant abonnesList(CallContext& ctx)
{
    abonnesRequireStaff(ctx);
    const QVariantMap& data = ctx.data();
    const QDate jour = abonnesJourDemande(data);
    const QString filtre = args::optionalText(data, QStringLiteral("filtre"), QStringLiteral("tous"));
    if (filtre != u"tous" && filtre != u"aJour" && filtre != u"bientot" && filtre != u"expire")
        throw HttpsError::invalidArgument(QStringLiteral("Le filtre doit être tous, aJour, bientot ou expire."));
    std::optional<int> urgence;
    if (data.contains(QStringLiteral("urgence")) && !data.value(QStringLiteral("urgence")).isNull())
        urgence = int(args::integer(data, QStringLiteral("urgence"), 0, 0, 3660, QStringLiteral("La limite")));
    const QString recherche =
        data::searchFieldText(args::optionalText(data, QStringLiteral("recherche")).left(200));
    const qint64 debut = args::integer(data, QStringLiteral("debut"), 0, 0, 10000000, QStringLiteral("Le début"));
    const qint64 limite = args::integer(data, QStringLiteral("limite"), 50, 0, 1000, QStringLiteral("La taille de la page"));
    const bool cibles = args::flag(data, QStringLiteral("cibles"));

    const AbonnesJour& j = abonnesDuJour(abonnesBook(ctx), ctx.tx(), ctx.tenant(), jour);
    qint64 total = 0;
    QMap<QString, double> attente;
    QVariantList lignes, contacts;
    for (const AbonnesEtat& s : j.etats) {
        const models::StatutAbo statut = s.etat.statut;
        bool garde = true;
        if (filtre == u"aJour")
            garde = statut == models::StatutAbo::aJour;
        else if (filtre == u"bientot")
            garde = statut == models::StatutAbo::bientot && (!urgence || s.etat.joursRestants <= *urgence);
        else if (filtre == u"expire")
            garde = statut == models::StatutAbo::expire;
        if (garde && !recherche.isEmpty())
            garde = std::any_of(s.entry->textes.cbegin(), s.entry->textes.cend(),
                                [&recherche](const QString& t) { return t.contains(recherche); });
        if (!garde)
            continue;
        if (s.etat.solde > 0)
            attente[s.etat.devise] += s.etat.solde;
        if (total >= debut && total < debut + limite) {
            QVariantMap ligne = s.entry->abonne.toMap();
            ligne.insert(QStringLiteral("id"), s.entry->abonne.id);
            ligne.insert(QStringLiteral("totalPaye"), s.entry->abonne.totalPaye);
            ligne.insert(QStringLiteral("totalPresta"), s.entry->abonne.totalPresta);
            if (s.entry->abonne.dernierPaiementAt)
                ligne.insert(QStringLiteral("dernierPaiementAt"), s.entry->abonne.dernierPaiementAt->toUTC());
            lignes << ligne;
        }
        if (cibles)
            contacts << QVariantMap{{QStringLiteral("nom"), s.entry->abonne.nom},
                                    {QStringLiteral("telephone"), s.entry->abonne.telephone},
                                    {QStringLiteral("email"), s.entry->abonne.email}};
        ++total;
    }
    QVariantMap answer{{QStringLiteral("total"), total},
                       {QStringLiteral("attente"), abonnesParDevise(attente)},
                       {QStringLiteral("lignes"), lignes}};
    if (cibles)
        answer.insert(QStringLiteral("cibles"), contacts);
    return answer;
}

const AbonnesChiffresDuJour& abonnesChiffresDuJour(AbonnesJour& j)
{
    if (j.chiffres)
        return *j.chiffres;
    AbonnesChiffresDuJour c;
    // Plans of one name share their row, as the table shows names.
    QHash<QString, int> ligneDeNom;
    std::vector<int> ligneDe(size_t(j.formules.size()) + 1, -1); // by plan index + 1
    for (const AbonnesEtat& s : j.etats) {
        int& ligne = ligneDe[size_t(s.formule + 1)];
        if (ligne < 0) {
            const QString nom = s.formule >= 0 ? j.formules.at(s.formule).nom : QStringLiteral("Sans formule");
            const auto it = ligneDeNom.constFind(nom);
            if (it != ligneDeNom.cend()) {
                ligne = *it;
            } else {
                ligne = int(c.lignes.size());
                ligneDeNom.insert(nom, ligne);
                models::LigneFormuleAbo r;
                r.nom = nom;
                c.lignes.append(std::move(r));
            }
            c.ligneDeFormule.insert(s.formule >= 0 ? j.formules.at(s.formule).id : QString(), ligne);
        }
        models::LigneFormuleAbo& r = c.lignes[ligne];
        ++r.abonnes;
        switch (s.etat.statut) {
        case models::StatutAbo::aJour: ++r.aJour, ++c.aJour; break;
        case models::StatutAbo::bientot: ++r.bientot, ++c.bientot; break;
        case models::StatutAbo::expire: ++r.expire, ++c.expire; break;
        }
        if (s.etat.solde > 0) {
            r.attente[s.etat.devise] += s.etat.solde;
            c.attente[s.etat.devise] += s.etat.solde;
        }
    }
    j.chiffres = std::move(c);
    return *j.chiffres;
}

// The dashboard's figures of today: the active subscribers, how many stand
// in each status, what they owe, and the per-plan table, whose collected
// money is the period's payments [periodeDebut, periodeFin) of the plan's
// active subscribers.
const AbonnesPaiementsState& abonnesPaiements(CallContext& ctx)
{
    const auto book = AbonnesPaiementsBook::find(ctx.env(), kAbonnesPaiementsName);
    if (!book)
        throw HttpsError::unavailable(QStringLiteral("Les règlements ne sont pas encore lus."));
    return book->of(ctx.tenant(), ctx.tx().store());
}

// [periodeDebut, periodeFin), in ms.
std::pair<qint64, qint64> abonnesPeriode(const QVariantMap& data)
{
    const std::optional<QDateTime> de = args::moment(data, QStringLiteral("periodeDebut"));
    const std::optional<QDateTime> a = args::moment(data, QStringLiteral("periodeFin"));
    if (!de || !a)
        throw HttpsError::invalidArgument(QStringLiteral("La période est obligatoire."));
    return {de->toMSecsSinceEpoch(), a->toMSecsSinceEpoch()};
}

// A period's payments, newest first then by identifier backwards, as the
// query of their documents lists them: what the dashboard reads of each
// (moment in ms, amount, currency, mode, subscriber), a list per field, as
// a year holds tens of thousands.
QVariant abonnesPaiementsDe(CallContext& ctx)
{
    abonnesRequireStaff(ctx);
    const auto [deMs, aMs] = abonnesPeriode(ctx.data());
    const AbonnesPaiementsState& paiements = abonnesPaiements(ctx);
    QVariantList moments, montants, devises, modes, abonnes;
    const auto premier = paiements.parMoment.from(deMs);
    auto it = deMs < aMs ? paiements.parMoment.from(aMs) : premier;
    while (it != premier) {
        --it;
        const models::PaiementAbo& p = it->second;
        moments.append(it->first.first);
        montants.append(p.montant);
        devises.append(p.devise);
        modes.append(p.mode);
        abonnes.append(p.abonneId);
    }
    return QVariantMap{{QStringLiteral("moments"), moments},
                       {QStringLiteral("montants"), montants},
                       {QStringLiteral("devises"), devises},
                       {QStringLiteral("modes"), modes},
                       {QStringLiteral("abonnes"), abonnes}};
}

QVariant abonnesChiffres(CallContext& ctx)
{
    abonnesRequireStaff(ctx);
    const QVariantMap& data = ctx.data();
    const QDate jour = abonnesJourDemande(data);
    const auto [deMs, aMs] = abonnesPeriode(data);

    const AbonnesBookState& book = abonnesBook(ctx);
    AbonnesJour& j = abonnesDuJour(book, ctx.tx(), ctx.tenant(), jour);
    const AbonnesChiffresDuJour& c = abonnesChiffresDuJour(j);
    QList<QMap<QString, double>> encaisse(c.lignes.size());
    const AbonnesPaiementsState& paiements = abonnesPaiements(ctx);
    for (auto it = paiements.parMoment.from(deMs);
         it != paiements.parMoment.items.cend() && it->first.first < aMs; ++it) {
        // The table counts the payments of its active subscribers only.
        const models::PaiementAbo& p = it->second;
        const auto abonne = book.byId.constFind(p.abonneId);
        if (abonne == book.byId.cend() || !abonne->abonne.actif)
            continue;
        const auto ligne = c.ligneDeFormule.constFind(abonne->abonne.formuleId);
        const int r = ligne != c.ligneDeFormule.cend() ? *ligne : c.ligneDeFormule.value(QString(), -1);
        if (r >= 0)
            encaisse[r][p.devise] += p.montant;
    }
    std::vector<int> ordre(size_t(c.lignes.size()));
    std::vector<double> sommes(ordre.size(), 0);
    for (size_t r = 0; r < ordre.size(); ++r) {
        ordre[r] = int(r);
        for (const double v : encaisse.at(qsizetype(r)))
            sommes[r] += v;
    }
    std::stable_sort(ordre.begin(), ordre.end(), [&](int x, int y) {
        return sommes[size_t(x)] != sommes[size_t(y)] ? sommes[size_t(x)] > sommes[size_t(y)]
                                                      : c.lignes.at(x).nom < c.lignes.at(y).nom;
    });
    QVariantList formules;
    for (const int r : ordre) {
        const models::LigneFormuleAbo& l = c.lignes.at(r);
        formules << QVariantMap{{QStringLiteral("nom"), l.nom},
                                {QStringLiteral("abonnes"), l.abonnes},
                                {QStringLiteral("aJour"), l.aJour},
                                {QStringLiteral("bientot"), l.bientot},
                                {QStringLiteral("expire"), l.expire},
                                {QStringLiteral("encaisse"), abonnesParDevise(encaisse.at(r))},
                                {QStringLiteral("attente"), abonnesParDevise(l.attente)}};
    }
    return QVariantMap{{QStringLiteral("abonnes"), qint64(j.etats.size())},
                       {QStringLiteral("aJour"), c.aJour},
                       {QStringLiteral("bientot"), c.bientot},
                       {QStringLiteral("expire"), c.expire},
                       {QStringLiteral("attente"), abonnesParDevise(c.attente)},
                       {QStringLiteral("formules"), formules}};
}

} // namespace

void startAbonnesBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    AbonnesBook::start(env, kAbonnesBookName, QStringLiteral("abonnes"), out);
    AbonnesPaiementsBook::start(env, kAbonnesPaiementsName, QStringLiteral("aboPaiements"), out);
}

void addAbonnesFunctions(FunctionTable& table)
{
    // Open to the team, as the subscribers' documents are.
    table.add(QStringLiteral("listAbonnes"), abonnesList);
    table.add(QStringLiteral("chiffresAbonnes"), abonnesChiffres);
    table.add(QStringLiteral("paiementsAbonnes"), abonnesPaiementsDe);
}

} // namespace zerya::server
