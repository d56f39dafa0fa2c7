// Attendance, the clock-in half: the station secret, clock-ins by code or by
// hand, outings, the staff's day, and the managers' corrections.
//
// A worker's day is one document, tenants/{t}/rhPresence/{jour}_{travailleurId},
// written here only. The day and the minute of an action are the worker's
// local ones, from "atMs" and "decalageMin", never the server's zone.
// Corrections and hand-made clock-ins leave a trace in the day's "journal"
// and in rhPresenceJournal, which outlives an erased day; so do the refused
// codes, whose counts (tenants/{t}/serverRequests/presenceEssais, one for the
// workspace and one per worker) bound the guesses.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/hr/presence_month.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/app_user.h"
#include "common/models/code_pointage.h"
#include "common/models/journee_presence.h"
#include "common/models/record_reading.h"
#include "common/models/reglages_presence.h"
#include "common/models/travailleur.h"
#include "platform/cloud/cloud_value.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cstdlib>

namespace zerya::server {

namespace {

using cloud::FieldValue;

constexpr qint64 kPresMinuteMs = 60 * 1000;
constexpr qint64 kPresSliceMs = 30 * 1000;
// A station and a telephone a little apart; a clock-in queued offline comes later.
constexpr qint64 kPresFutureMs = 2 * kPresMinuteMs;
constexpr qint64 kPresPastMs = 7 * 24 * 60 * kPresMinuteMs;
constexpr qint64 kPresMaxAtMs = 253402300799999; // 9999-12-31
// A live clock-in is dated a moment ago: its code's slice, the neighbouring
// one the code check tolerates, and the drift of a device's clock, as far as
// the future is allowed. Only the outbox brings older ones.
constexpr qint64 kPresLiveMs = kPresFutureMs;
// Wrong codes in a window, per worker and for the whole workspace: a six-digit
// code falls to a few thousand guesses. The workspace's bound holds against
// several accounts guessing together, and leaves room for the morning's typos.
constexpr qint64 kPresEssaisFenetreMs = 10 * kPresMinuteMs;
constexpr int kPresEssaisTravailleur = 5;
constexpr int kPresEssaisEspace = 30;
constexpr int kPresMaxWorkers = 2000;
constexpr int kPresMaxJournal = 200;
constexpr int kPresMaxMotif = 200;

const QString kPresArrivee = QStringLiteral("arrivee");
const QString kPresSortie = QStringLiteral("sortie");

// The moment of an action, as the worker's device saw it.
struct PresMoment {
    qint64 atMs = 0;
    int decalageMin = 0;
    QDate jour;
    int minute = 0; // since local midnight
    QString cle;    // "yyyy-MM-dd"
};

int presDecalage(const QVariantMap& data)
{
    return int(args::integer(data, QStringLiteral("decalageMin"), 0, -1440, 1440, QStringLiteral("Le décalage horaire")));
}

PresMoment presMoment(const QVariantMap& data)
{
    const qint64 nowMs = zerya::now().toMSecsSinceEpoch();
    PresMoment m;
    m.atMs = args::integer(data, QStringLiteral("atMs"), nowMs, 0, kPresMaxAtMs, QStringLiteral("L'heure du pointage"));
    m.decalageMin = presDecalage(data);
    if (m.atMs > nowMs + kPresFutureMs)
        throw HttpsError::invalidArgument(QStringLiteral(
            "L'heure de l'appareil est en avance sur celle du serveur : réglez l'heure de l'appareil, puis pointez à nouveau."));
    if (m.atMs < nowMs - kPresPastMs)
        throw HttpsError::invalidArgument(QStringLiteral(
            "Ce pointage date de plus de 7 jours : il n'est plus accepté. Demandez à un responsable de l'enregistrer à la main."));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(m.atMs + qint64(m.decalageMin) * kPresMinuteMs, Qt::UTC);
    m.jour = local.date();
    m.minute = local.time().hour() * 60 + local.time().minute();
    m.cle = dayKey(m.jour);
    return m;
}

QString presSens(const QVariantMap& data)
{
    const QString sens = args::optionalText(data, QStringLiteral("sens"));
    if (sens != kPresArrivee && sens != kPresSortie)
        throw HttpsError::invalidArgument(QStringLiteral("Le sens du pointage doit être « arrivee » ou « sortie »."));
    return sens;
}

QDate presJourDemande(const QVariantMap& data)
{
    const QDate jour = dateFromDayKey(args::requiredText(data, QStringLiteral("jour"), QStringLiteral("Le jour")));
    if (!jour.isValid())
        throw HttpsError::invalidArgument(QStringLiteral("Le jour est invalide : année-mois-jour attendu."));
    return jour;
}

QString presJourPath(const CallContext& ctx, const QString& cle, const QString& travailleurId)
{
    return ctx.tenantPath(QStringLiteral("/rhPresence/")) + cle + QLatin1Char('_') + travailleurId;
}

models::ReglagesPresence presReglages(CallContext& ctx)
{
    return models::ReglagesPresence::fromMap(
        ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/presence"))).value_or(QVariantMap()));
}

// Rights ------------------------------------------------------------------------------

bool presMayHr(CallContext& ctx)
{
    ctx.tenant();
    return ctx.caller().isAdmin() || ctx.holds(QStringLiteral("canHr"));
}

void presRequireHr(CallContext& ctx)
{
    if (!presMayHr(ctx))
        throw HttpsError::permissionDenied(QStringLiteral("Réservé aux administrateurs et aux ressources humaines."));
}

// The clock-in station's account, or a manager.
void presRequireStationOrHr(CallContext& ctx)
{
    ctx.tenant();
    if (ctx.caller().role == models::roles::presence)
        return;
    if (!presMayHr(ctx))
        throw HttpsError::permissionDenied(
            QStringLiteral("Réservé au poste de pointage, aux administrateurs et aux ressources humaines."));
}

// Workers -----------------------------------------------------------------------------

bool presSuivi(const models::Travailleur& w)
{
    return w.actif && w.suiviPresence;
}

void presRequireSuivi(const models::Travailleur& w, bool soiMeme)
{
    if (presSuivi(w))
        return;
    throw HttpsError::failedPrecondition(
        soiMeme ? QStringLiteral("Votre fiche n'est pas suivie en présence : rien ne vous est décompté. "
                                 "Adressez-vous aux ressources humaines.")
                : QStringLiteral("%1 n'est pas suivi en présence : cochez « suivi de présence » sur sa fiche, "
                                 "dans les ressources humaines.")
                      .arg(w.titre()));
}

// The caller's own record, followed for attendance.
models::Travailleur presMaFiche(CallContext& ctx)
{
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/rhTravailleurs"));
    spec.filters.append(cloud::Filter{QStringLiteral("uid"), cloud::FilterOp::Equal, ctx.caller().uid});
    spec.limit = 1;
    const QList<cloud::local::StoredDoc> found = ctx.tx().query(spec);
    if (found.isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Votre compte n'est relié à aucune fiche de personnel. Un administrateur doit faire le lien "
                           "dans les ressources humaines."));
    const models::Travailleur w = models::Travailleur::fromMap(found.first().id, found.first().data);
    presRequireSuivi(w, true);
    return w;
}

models::Travailleur presFiche(CallContext& ctx, const QString& travailleurId)
{
    const std::optional<QVariantMap> data =
        ctx.tx().get(ctx.tenantPath(QStringLiteral("/rhTravailleurs/")) + travailleurId);
    if (!data)
        throw HttpsError::notFound(QStringLiteral("Cette fiche de personnel n'existe plus."));
    return models::Travailleur::fromMap(travailleurId, *data);
}

// The day's figures -------------------------------------------------------------------

struct PresHoraire {
    bool ouvre = false; // a working day, holidays excluded
    bool ferie = false;
    std::optional<int> debut;
    std::optional<int> fin;
};

PresHoraire presHoraire(const models::ReglagesPresence& r, const QDate& jour)
{
    const models::HoraireDuJour h = presenceHoraireDuJour(r, jour);
    PresHoraire out;
    out.ferie = h.ferie;
    out.ouvre = h.ouvre && !h.ferie;
    if (out.ouvre) {
        out.debut = h.debutMin;
        out.fin = h.finMin;
    }
    return out;
}

void presPutMinute(QVariantMap& out, const QString& key, const std::optional<int>& minute)
{
    if (minute)
        out.insert(key, *minute);
}

// The grace recorded with the arrival; the rules' own before any arrival.
int presGrace(const QVariantMap& doc, const models::ReglagesPresence& r)
{
    const QVariant g = doc.value(QStringLiteral("graceMin"));
    return values::isNumberType(g.typeId()) ? int(values::asInteger(g)) : r.graceMin;
}

// The figures of a day document, the situation at the top level.
QVariantMap presFigures(const QVariantMap& doc, const models::ReglagesPresence& r, const PresHoraire& h)
{
    const models::LigneJournee l = models::LigneJournee::fromMap(doc);
    const int grace = presGrace(doc, r);
    const models::SituationJour s =
        models::situationDuJour(l.arriveeMin, h.debut, h.fin, grace, l.sortieMin, l.deplacements);
    QVariantMap out;
    presPutMinute(out, QStringLiteral("arriveeMin"), l.arriveeMin);
    presPutMinute(out, QStringLiteral("arriveeReelleMin"), l.arriveeReelleMin ? l.arriveeReelleMin : l.arriveeMin);
    presPutMinute(out, QStringLiteral("sortieMin"), l.sortieMin);
    out.insert(QStringLiteral("graceMin"), grace);
    out.insert(QStringLiteral("pointe"), s.pointe);
    out.insert(QStringLiteral("retardMin"), s.retardMin);
    out.insert(QStringLiteral("avanceMin"), s.avanceMin);
    out.insert(QStringLiteral("heuresSupMin"), s.heuresSupMin);
    out.insert(QStringLiteral("partiTotMin"), s.partiTotMin);
    out.insert(QStringLiteral("travailMin"), s.travailMin);
    out.insert(QStringLiteral("absenceMin"), s.absenceMin);
    presPutMinute(out, QStringLiteral("retenueMin"), s.retenueMin);
    return out;
}

// The clock-in reply, as the worker's screen reads it.
QVariantMap presReponse(const QVariantMap& doc, const QString& sens, const models::ReglagesPresence& r,
                        const QDate& jour, bool dejaArrive, bool rebond)
{
    const PresHoraire h = presHoraire(r, jour);
    QVariantMap out = presFigures(doc, r, h);
    out.insert(QStringLiteral("sens"), sens);
    out.insert(QStringLiteral("ferie"), h.ferie);
    out.insert(QStringLiteral("ouvre"), h.ouvre);
    out.insert(QStringLiteral("dejaArrive"), dejaArrive);
    out.insert(QStringLiteral("rebond"), rebond);
    presPutMinute(out, QStringLiteral("horaireDebutMin"), h.debut);
    presPutMinute(out, QStringLiteral("horaireFinMin"), h.fin);
    return out;
}

// Traces ------------------------------------------------------------------------------

// Into the day's journal (when the day stays) and the workspace's, which
// keeps it when the day is erased.
void presTracer(CallContext& ctx, QVariantMap* doc, const QString& jour, const QString& travailleurId,
                const QString& quoi, const QVariantMap& detail = {})
{
    QVariantMap trace{{QStringLiteral("quoi"), quoi},
                      {QStringLiteral("par"), ctx.caller().uid},
                      {QStringLiteral("parNom"), ctx.callerName()},
                      {QStringLiteral("atMs"), zerya::now().toMSecsSinceEpoch()}};
    for (auto it = detail.cbegin(); it != detail.cend(); ++it)
        trace.insert(it.key(), it.value());
    if (doc) {
        QVariantList journal = values::list(*doc, QStringLiteral("journal"));
        journal.append(trace);
        while (journal.size() > kPresMaxJournal)
            journal.removeFirst();
        doc->insert(QStringLiteral("journal"), journal);
    }
    trace.insert(QStringLiteral("travailleurId"), travailleurId);
    trace.insert(QStringLiteral("jour"), jour);
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/rhPresenceJournal/")) + QUuid::createUuid().toString(QUuid::Id128),
                 trace);
}

// Clock-ins ---------------------------------------------------------------------------

// One arrival or exit of a worker. A repeat of the last scan in the same
// direction (within the anti-bounce minutes, or the same moment replayed by
// the outbox) writes nothing; so does a later arrival: the first one stands.
QVariantMap presPointer(CallContext& ctx, const models::Travailleur& w, const QString& sens, const PresMoment& m,
                        const QString& source, const QString& traceQuoi)
{
    const models::ReglagesPresence r = presReglages(ctx);
    const QString path = presJourPath(ctx, m.cle, w.id);
    QVariantMap doc = ctx.tx().get(path).value_or(QVariantMap());
    const bool arrivee = sens == kPresArrivee;
    const QVariant last = doc.value(arrivee ? QStringLiteral("arriveeAtMs") : QStringLiteral("sortieAtMs"));
    if (values::isNumberType(last.typeId())) {
        const qint64 lastMs = values::asInteger(last);
        const qint64 rebondMs = qint64(std::max(r.antiRebondMin, 0)) * kPresMinuteMs;
        if (std::llabs(m.atMs - lastMs) <= rebondMs)
            return presReponse(doc, sens, r, m.jour, false, true);
        // A later arrival leaves the first; an older exit replayed late leaves the last.
        if (arrivee && m.atMs > lastMs)
            return presReponse(doc, sens, r, m.jour, true, false);
        if (!arrivee && m.atMs < lastMs)
            return presReponse(doc, sens, r, m.jour, false, false);
    }
    doc.insert(QStringLiteral("travailleurId"), w.id);
    doc.insert(QStringLiteral("nom"), w.titre());
    doc.insert(QStringLiteral("jour"), m.cle);
    doc.insert(QStringLiteral("decalageMin"), m.decalageMin);
    if (arrivee) {
        doc.insert(QStringLiteral("arriveeMin"), m.minute);
        doc.insert(QStringLiteral("arriveeReelleMin"), m.minute);
        doc.insert(QStringLiteral("arriveeAtMs"), m.atMs);
        doc.insert(QStringLiteral("sourceArrivee"), source);
        doc.insert(QStringLiteral("graceMin"), r.graceMin);
    } else {
        doc.insert(QStringLiteral("sortieMin"), m.minute);
        doc.insert(QStringLiteral("sortieAtMs"), m.atMs);
        doc.insert(QStringLiteral("sourceSortie"), source);
    }
    if (!traceQuoi.isEmpty())
        presTracer(ctx, &doc, m.cle, w.id, traceQuoi);
    const QVariantMap reponse = presReponse(doc, sens, r, m.jour, false, false);
    doc.insert(QStringLiteral("majAt"), FieldValue::serverTimestamp());
    ctx.tx().set(path, doc);
    return reponse;
}

// A clock-in code of the slice of the moment, or of the slice before or after.
bool presCodeValide(const QString& secret, const QString& code, qint64 atMs)
{
    const qint64 tranche = models::tranchePointage(atMs);
    for (qint64 t = tranche - 1; t <= tranche + 1; ++t) {
        if (models::codePointage(secret, QDateTime::fromMSecsSinceEpoch(t * kPresSliceMs, Qt::UTC)) == code)
            return true;
    }
    return false;
}

QString presSecretPath(const CallContext& ctx)
{
    return ctx.tenantPath(QStringLiteral("/serverSecrets/presence"));
}

QString presNouveauSecret()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// "presenceSecret": the station's key to its codes. Never to a plain worker,
// who could compute the codes at home.
QVariant presSecret(CallContext& ctx)
{
    const QString path = presSecretPath(ctx);
    QString secret = values::text(ctx.tx().get(path).value_or(QVariantMap()), QStringLiteral("secret"));
    if (secret.isEmpty()) {
        secret = presNouveauSecret();
        ctx.tx().set(path, {{QStringLiteral("secret"), secret}, {QStringLiteral("majAt"), FieldValue::serverTimestamp()}});
    }
    return QVariantMap{{QStringLiteral("secret"), secret}, {QStringLiteral("graceMin"), presReglages(ctx).graceMin}};
}

// "presenceRenouvelerSecret": the codes of the old secret stop at once; the
// stations take the new one at their next start.
QVariant presRenouvelerSecret(CallContext& ctx)
{
    ctx.tx().set(presSecretPath(ctx), {{QStringLiteral("secret"), presNouveauSecret()},
                                       {QStringLiteral("majAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("renouvele"), true}};
}

// Guesses -----------------------------------------------------------------------------

// The wrong codes of a window: the one running, or a new one starting now.
struct PresEssais {
    QString path;
    qint64 debutMs = 0;
    int erreurs = 0;
};

PresEssais presEssais(CallContext& ctx, const QString& travailleurId)
{
    PresEssais e;
    e.path = ctx.tenantPath(QStringLiteral("/serverRequests/presenceEssais")) +
             (travailleurId.isEmpty() ? QString() : QLatin1Char('_') + travailleurId);
    const qint64 nowMs = zerya::now().toMSecsSinceEpoch();
    const QVariantMap doc = ctx.tx().get(e.path).value_or(QVariantMap());
    e.debutMs = values::integer(doc, QStringLiteral("debutMs"));
    if (nowMs >= e.debutMs && nowMs - e.debutMs < kPresEssaisFenetreMs) {
        e.erreurs = int(values::integer(doc, QStringLiteral("erreurs")));
    } else {
        e.debutMs = nowMs;
        e.erreurs = 0;
    }
    return e;
}

void presCompterErreur(CallContext& ctx, const PresEssais& e)
{
    ctx.tx().set(e.path, {{QStringLiteral("debutMs"), e.debutMs},
                          {QStringLiteral("erreurs"), e.erreurs + 1},
                          {QStringLiteral("majAt"), FieldValue::serverTimestamp()}});
}

// A refusal that leaves its trace and counts: what the call wrote so far is
// only those, committed before the throw rolls the rest back.
[[noreturn]] void presRefuserEnGardant(CallContext& ctx, const HttpsError& refus)
{
    ctx.tx().commit();
    throw refus;
}

// Past the bound, attempts of one worker in one window share one trace, so
// that a flood of them cannot fill the journal either.
[[noreturn]] void presRefuserEssais(CallContext& ctx, const PresEssais& bornant, bool parTravailleur,
                                    const QString& travailleurId, const PresMoment& m, const QVariantMap& detail)
{
    const QString path = ctx.tenantPath(QStringLiteral("/rhPresenceJournal/essais_")) + travailleurId +
                         QLatin1Char('_') + QString::number(bornant.debutMs);
    const qint64 nowMs = zerya::now().toMSecsSinceEpoch();
    QVariantMap trace = ctx.tx().get(path).value_or(QVariantMap());
    if (trace.isEmpty()) {
        trace = detail;
        trace.insert(QStringLiteral("quoi"), QStringLiteral("essais_bornes"));
        trace.insert(QStringLiteral("borne"),
                     parTravailleur ? QStringLiteral("travailleur") : QStringLiteral("espace"));
        trace.insert(QStringLiteral("jusquAtMs"), bornant.debutMs + kPresEssaisFenetreMs);
        trace.insert(QStringLiteral("par"), ctx.caller().uid);
        trace.insert(QStringLiteral("parNom"), ctx.callerName());
        trace.insert(QStringLiteral("atMs"), nowMs);
        trace.insert(QStringLiteral("travailleurId"), travailleurId);
        trace.insert(QStringLiteral("jour"), m.cle);
    }
    trace.insert(QStringLiteral("tentatives"), values::integer(trace, QStringLiteral("tentatives")) + 1);
    trace.insert(QStringLiteral("dernierAtMs"), nowMs);
    ctx.tx().set(path, trace);
    presRefuserEnGardant(
        ctx, HttpsError(QStringLiteral("RESOURCE_EXHAUSTED"),
                        parTravailleur ? QStringLiteral("Trop de codes erronés : réessayez dans quelques minutes.")
                                       : QStringLiteral("Trop de codes erronés sur le poste ces dernières minutes : "
                                                        "réessayez dans quelques minutes, ou demandez à un "
                                                        "responsable de vous enregistrer à la main.")));
}

// "pointerPresence": the caller's own clock-in with the station's code. The
// code is judged at the moment the request gives; a moment older than the
// code's window is taken only from the outbox ("enFile", set by the device
// when it queued the request), else a manager records it by hand.
QVariant presPointerPresence(CallContext& ctx)
{
    ctx.tenant();
    const QVariantMap& data = ctx.data();
    QString code = args::optionalText(data, QStringLiteral("code"));
    code.remove(QLatin1Char(' '));
    if (code.isEmpty()) {
        // The station's minute is no proof: the workspace identifier it goes with is public.
        if (!args::optionalText(data, QStringLiteral("quand")).isEmpty())
            throw HttpsError::invalidArgument(
                QStringLiteral("Ce code QR ne porte pas de code de pointage : scannez l'écran du poste."));
        throw HttpsError::invalidArgument(QStringLiteral("Tapez le code affiché sur le poste."));
    }
    const QString sens = presSens(data);
    const PresMoment m = presMoment(data);
    const bool enFile = args::flag(data, QStringLiteral("enFile"));
    const models::Travailleur w = presMaFiche(ctx);
    const QString source = args::optionalText(data, QStringLiteral("source")) == u"qr" ? QStringLiteral("qr")
                                                                                       : QStringLiteral("code");
    const QVariantMap detail{{QStringLiteral("sens"), sens},
                             {QStringLiteral("pointageAtMs"), m.atMs},
                             {QStringLiteral("source"), source},
                             {QStringLiteral("enFile"), enFile}};

    // Past the bound even the right code waits for the window to pass.
    const PresEssais parTravailleur = presEssais(ctx, w.id);
    const PresEssais parEspace = presEssais(ctx, {});
    if (parTravailleur.erreurs >= kPresEssaisTravailleur)
        presRefuserEssais(ctx, parTravailleur, true, w.id, m, detail);
    if (parEspace.erreurs >= kPresEssaisEspace)
        presRefuserEssais(ctx, parEspace, false, w.id, m, detail);

    const QString secret = values::text(ctx.tx().get(presSecretPath(ctx)).value_or(QVariantMap()), QStringLiteral("secret"));
    if (secret.isEmpty() || !presCodeValide(secret, code, m.atMs)) {
        presCompterErreur(ctx, parTravailleur);
        presCompterErreur(ctx, parEspace);
        presTracer(ctx, nullptr, m.cle, w.id, QStringLiteral("code_errone"), detail);
        presRefuserEnGardant(ctx, HttpsError::invalidArgument(QStringLiteral(
                                      "Code invalide ou expiré. Regardez le code affiché sur le poste.")));
    }

    if (!enFile && m.atMs < zerya::now().toMSecsSinceEpoch() - kPresLiveMs) {
        // A code read earlier, sent now: the manager's word decides, as for a
        // clock-in by hand. The trace, one per code slice, tells them what was claimed.
        const QString path = ctx.tenantPath(QStringLiteral("/rhPresenceJournal/aConfirmer_")) + w.id +
                             QLatin1Char('_') + sens + QLatin1Char('_') +
                             QString::number(models::tranchePointage(m.atMs));
        if (!ctx.tx().exists(path)) {
            QVariantMap trace = detail;
            trace.insert(QStringLiteral("quoi"), QStringLiteral("pointage_a_confirmer"));
            trace.insert(QStringLiteral("minute"), m.minute);
            trace.insert(QStringLiteral("decalageMin"), m.decalageMin);
            trace.insert(QStringLiteral("par"), ctx.caller().uid);
            trace.insert(QStringLiteral("parNom"), ctx.callerName());
            trace.insert(QStringLiteral("atMs"), zerya::now().toMSecsSinceEpoch());
            trace.insert(QStringLiteral("travailleurId"), w.id);
            trace.insert(QStringLiteral("jour"), m.cle);
            ctx.tx().set(path, trace);
        }
        presRefuserEnGardant(
            ctx, HttpsError::failedPrecondition(QStringLiteral(
                     "Ce pointage est daté de plus de deux minutes : il n'est pas enregistré et attend la confirmation "
                     "d'un responsable, qui peut le poser à la main au poste.")));
    }
    return presPointer(ctx, w, sens, m, source, {});
}

// "presenceManuelle": an arrival or exit recorded at the station for a worker
// without telephone.
QVariant presManuelle(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("travailleurId"), QStringLiteral("La personne"));
    const QString sens = presSens(data);
    const PresMoment m = presMoment(data);
    const models::Travailleur w = presFiche(ctx, id);
    presRequireSuivi(w, false);
    return presPointer(ctx, w, sens, m, QStringLiteral("manuel"),
                       sens == kPresArrivee ? QStringLiteral("arrivee_manuelle") : QStringLiteral("sortie_manuelle"));
}

// Outings ----------------------------------------------------------------------------

QString presIdentifiantCourt()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 10; ++i)
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return id;
}

// The outing still open, or -1.
qsizetype presSortieOuverte(const QVariantList& deplacements)
{
    for (qsizetype i = deplacements.size() - 1; i >= 0; --i) {
        if (!values::isNumberType(values::asMap(deplacements.at(i)).value(QStringLiteral("finMin")).typeId()))
            return i;
    }
    return -1;
}

// "presenceDeplacement": the caller leaves for a while with a reason, or comes back.
QVariant presDeplacement(CallContext& ctx)
{
    ctx.tenant();
    const QVariantMap& data = ctx.data();
    const bool retour = args::flag(data, QStringLiteral("fin"));
    const PresMoment m = presMoment(data);
    const models::Travailleur w = presMaFiche(ctx);
    const models::ReglagesPresence r = presReglages(ctx);
    const QString path = presJourPath(ctx, m.cle, w.id);
    QVariantMap doc = ctx.tx().get(path).value_or(QVariantMap());
    QVariantList deplacements = values::list(doc, QStringLiteral("deplacements"));
    const qsizetype ouverte = presSortieOuverte(deplacements);
    QString id;
    if (!retour) {
        const QString motif = args::optionalText(data, QStringLiteral("motif"));
        if (motif.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Dites où vous allez : le motif est obligatoire."));
        if (motif.size() > kPresMaxMotif)
            throw HttpsError::invalidArgument(
                QStringLiteral("Le motif est trop long : %1 caractères au plus.").arg(kPresMaxMotif));
        if (!values::isNumberType(doc.value(QStringLiteral("arriveeMin")).typeId()))
            throw HttpsError::failedPrecondition(
                QStringLiteral("Pointez d'abord votre arrivée : une sortie se note pendant la journée de travail."));
        if (ouverte >= 0)
            throw HttpsError::failedPrecondition(
                QStringLiteral("Une sortie est déjà en cours : dites « je suis rentré » avant d'en noter une autre."));
        id = presIdentifiantCourt();
        deplacements.append(QVariantMap{{QStringLiteral("id"), id},
                                        {QStringLiteral("motif"), motif},
                                        {QStringLiteral("debutMin"), m.minute},
                                        {QStringLiteral("paye"), false},
                                        {QStringLiteral("statut"), QStringLiteral("attente")}});
    } else {
        if (ouverte < 0)
            throw HttpsError::failedPrecondition(QStringLiteral("Aucune sortie en cours : il n'y a rien à clore."));
        QVariantMap d = values::asMap(deplacements.at(ouverte));
        const int debut = int(values::integer(d, QStringLiteral("debutMin")));
        d.insert(QStringLiteral("finMin"), std::max(m.minute, debut));
        id = values::text(d, QStringLiteral("id"));
        deplacements[ouverte] = d;
    }
    doc.insert(QStringLiteral("deplacements"), deplacements);
    QVariantMap reponse = presFigures(doc, r, presHoraire(r, m.jour));
    reponse.insert(QStringLiteral("deplacementId"), id);
    reponse.insert(QStringLiteral("deplacements"), deplacements);
    doc.insert(QStringLiteral("majAt"), FieldValue::serverTimestamp());
    ctx.tx().set(path, doc);
    return reponse;
}

// The staff's day ---------------------------------------------------------------------

// "presenceJournee": one line per followed worker, by name; a worker
// without a day document has no arrival.
QVariant presJournee(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    QDate jour;
    if (!args::optionalText(data, QStringLiteral("jour")).isEmpty()) {
        jour = presJourDemande(data);
    } else {
        const qint64 ms = zerya::now().toMSecsSinceEpoch() + qint64(presDecalage(data)) * kPresMinuteMs;
        jour = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
    }
    const QString cle = dayKey(jour);
    const models::ReglagesPresence r = presReglages(ctx);
    const PresHoraire h = presHoraire(r, jour);

    // The clock-ins sent late with a code, which wait for a manager's word:
    // shown to the HR desk until that direction of the day is recorded.
    QHash<QString, QVariantList> aConfirmer;
    if (presMayHr(ctx)) {
        cloud::QuerySpec claims;
        claims.collectionPath = ctx.tenantPath(QStringLiteral("/rhPresenceJournal"));
        claims.filters.append({QStringLiteral("quoi"), cloud::FilterOp::Equal, QStringLiteral("pointage_a_confirmer")});
        claims.filters.append({QStringLiteral("jour"), cloud::FilterOp::Equal, cle});
        for (const cloud::local::StoredDoc& claim : ctx.tx().query(claims)) {
            aConfirmer[values::text(claim.data, QStringLiteral("travailleurId"))].append(QVariantMap{
                {QStringLiteral("sens"), values::text(claim.data, QStringLiteral("sens"))},
                {QStringLiteral("minute"), claim.data.value(QStringLiteral("minute"))},
                {QStringLiteral("atMs"), claim.data.value(QStringLiteral("pointageAtMs"))},
                {QStringLiteral("decalageMin"), claim.data.value(QStringLiteral("decalageMin"), 0)},
            });
        }
    }

    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/rhTravailleurs"));
    spec.orders.append(cloud::Ordering{QStringLiteral("nom"), false});
    spec.limit = kPresMaxWorkers;
    QVariantList lignes;
    for (const cloud::local::StoredDoc& stored : ctx.tx().query(spec)) {
        const models::Travailleur w = models::Travailleur::fromMap(stored.id, stored.data);
        if (!presSuivi(w))
            continue;
        const QVariantMap doc = ctx.tx().get(presJourPath(ctx, cle, w.id)).value_or(QVariantMap());
        QVariantMap ligne = presFigures(doc, r, h);
        ligne.insert(QStringLiteral("travailleurId"), w.id);
        ligne.insert(QStringLiteral("nom"), w.titre());
        ligne.insert(QStringLiteral("posteNom"), w.posteNom);
        ligne.insert(QStringLiteral("deplacements"), values::list(doc, QStringLiteral("deplacements")));
        if (doc.contains(QStringLiteral("heuresSupValideesMin")))
            ligne.insert(QStringLiteral("heuresSupValideesMin"), doc.value(QStringLiteral("heuresSupValideesMin")));
        QVariantList enAttente;
        for (const QVariant& claim : aConfirmer.value(w.id)) {
            const QString sensClaim = claim.toMap().value(QStringLiteral("sens")).toString();
            if (!doc.contains(sensClaim == kPresArrivee ? QStringLiteral("arriveeMin") : QStringLiteral("sortieMin")))
                enAttente.append(claim);
        }
        if (!enAttente.isEmpty())
            ligne.insert(QStringLiteral("aConfirmer"), enAttente);
        lignes.append(ligne);
    }
    return QVariantMap{{QStringLiteral("jour"), cle},
                       {QStringLiteral("ouvre"), h.ouvre},
                       {QStringLiteral("ferie"), h.ferie},
                       {QStringLiteral("lignes"), lignes}};
}

// Corrections -------------------------------------------------------------------------

struct PresJourCible {
    QString cle;
    QString travailleurId;
    QString path;
    QVariantMap doc;
};

// A manager's correction: the day document named by "jour" and "travailleurId".
PresJourCible presCible(CallContext& ctx)
{
    presRequireHr(ctx);
    PresJourCible c;
    c.cle = dayKey(presJourDemande(ctx.data()));
    c.travailleurId = args::documentId(ctx.data(), QStringLiteral("travailleurId"), QStringLiteral("La personne"));
    c.path = presJourPath(ctx, c.cle, c.travailleurId);
    const std::optional<QVariantMap> doc = ctx.tx().get(c.path);
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Aucun pointage de cette personne ce jour-là."));
    c.doc = *doc;
    return c;
}

void presEnregistrer(CallContext& ctx, PresJourCible& c)
{
    c.doc.insert(QStringLiteral("majAt"), FieldValue::serverTimestamp());
    ctx.tx().set(c.path, c.doc);
}

// "presenceEffacer": the person may clock in again for that day.
QVariant presEffacer(CallContext& ctx)
{
    PresJourCible c = presCible(ctx);
    const QString quoi = args::optionalText(ctx.data(), QStringLiteral("quoi"));
    if (quoi == u"tout") {
        presTracer(ctx, nullptr, c.cle, c.travailleurId, QStringLiteral("effacer_tout"));
        ctx.tx().remove(c.path);
        return QVariantMap{{QStringLiteral("efface"), quoi}};
    }
    QStringList champs;
    if (quoi == kPresArrivee)
        champs = {QStringLiteral("arriveeMin"), QStringLiteral("arriveeReelleMin"), QStringLiteral("arriveeAtMs"),
                  QStringLiteral("sourceArrivee"), QStringLiteral("graceMin")};
    else if (quoi == kPresSortie)
        champs = {QStringLiteral("sortieMin"), QStringLiteral("sortieAtMs"), QStringLiteral("sourceSortie")};
    else
        throw HttpsError::invalidArgument(QStringLiteral("Que faut-il effacer : « arrivee », « sortie » ou « tout » ?"));
    for (const QString& champ : std::as_const(champs))
        c.doc.remove(champ);
    presTracer(ctx, &c.doc, c.cle, c.travailleurId, QStringLiteral("effacer_") + quoi);
    presEnregistrer(ctx, c);
    return QVariantMap{{QStringLiteral("efface"), quoi}};
}

// "presenceValiderDeplacement": a manager decides whether an outing is paid.
QVariant presValiderDeplacement(CallContext& ctx)
{
    PresJourCible c = presCible(ctx);
    const QString id = args::requiredText(ctx.data(), QStringLiteral("deplacementId"), QStringLiteral("Le déplacement"));
    const QVariant payeArg = ctx.data().value(QStringLiteral("paye"));
    if (payeArg.typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("Dites si le déplacement est payé : oui ou non."));
    const bool paye = payeArg.toBool();
    QVariantList deplacements = values::list(c.doc, QStringLiteral("deplacements"));
    bool trouve = false;
    for (QVariant& v : deplacements) {
        QVariantMap d = values::asMap(v);
        if (values::text(d, QStringLiteral("id")) != id)
            continue;
        d.insert(QStringLiteral("paye"), paye);
        d.insert(QStringLiteral("statut"), QStringLiteral("tranche"));
        v = d;
        trouve = true;
        break;
    }
    if (!trouve)
        throw HttpsError::notFound(QStringLiteral("Ce déplacement n'existe plus."));
    c.doc.insert(QStringLiteral("deplacements"), deplacements);
    presTracer(ctx, &c.doc, c.cle, c.travailleurId, QStringLiteral("deplacement_paye"),
               {{QStringLiteral("deplacementId"), id}, {QStringLiteral("paye"), paye}});
    presEnregistrer(ctx, c);
    return QVariantMap{{QStringLiteral("deplacementId"), id}, {QStringLiteral("paye"), paye}};
}

// "presenceValiderHeuresSup": the overtime minutes a manager decided to pay.
QVariant presValiderHeuresSup(CallContext& ctx)
{
    PresJourCible c = presCible(ctx);
    const QVariant v = ctx.data().value(QStringLiteral("minutes"));
    if (!values::isNumberType(v.typeId()))
        throw HttpsError::invalidArgument(QStringLiteral("Le nombre de minutes est obligatoire."));
    const int minutes = int(std::clamp<qint64>(values::asInteger(v), 0, 1440));
    c.doc.insert(QStringLiteral("heuresSupValideesMin"), minutes);
    presTracer(ctx, &c.doc, c.cle, c.travailleurId, QStringLiteral("heures_sup"), {{QStringLiteral("minutes"), minutes}});
    presEnregistrer(ctx, c);
    return QVariantMap{{QStringLiteral("heuresSupValideesMin"), minutes}};
}

} // namespace

void addPresenceFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("presenceSecret"), presSecret, Access::by(presRequireStationOrHr));
    table.add(QStringLiteral("presenceRenouvelerSecret"), presRenouvelerSecret, Access::by(presRequireHr));
    table.add(QStringLiteral("pointerPresence"), presPointerPresence);
    table.add(QStringLiteral("presenceManuelle"), presManuelle, Access::by(presRequireStationOrHr));
    table.add(QStringLiteral("presenceDeplacement"), presDeplacement);
    table.add(QStringLiteral("presenceJournee"), presJournee, Access::by(presRequireStationOrHr));
    table.add(QStringLiteral("presenceEffacer"), presEffacer);
    table.add(QStringLiteral("presenceValiderDeplacement"), presValiderDeplacement);
    table.add(QStringLiteral("presenceValiderHeuresSup"), presValiderHeuresSup);
}

} // namespace zerya::server
