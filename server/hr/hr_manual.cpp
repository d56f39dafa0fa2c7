// The procedures manual of human resources: its import (pasted text, Word or
// PDF, cut into articles at their "Article n" headings and into sections at
// "Titre/Chapitre/Section/Partie …" lines), its Word export, the AI's
// rewording of one article for WhatsApp, and the daily extract sent to the
// staff through an approved template.
// - The queue of sends is the manual in its order, each article taking as
//   many days as its text needs (two table rows or two sub-points a day,
//   else 880 characters a day, as the application estimates it); each send
//   is keyed "articleId#part". An article with no text is left out.
// - The position is the server's own, out of every client's reach:
//   tenants/{t}/serverRequests/rhFileEnvoi with "prochaineCle" (the next
//   send's key), "prochainIndex" (its place, for when the key has left the
//   manual), "historique" (the sends made, oldest first, each with its key
//   and whether it closed a cycle) and "jourEnvoye" (the workspace's day of
//   the last real send: the daily send goes only on a day still free).
// - What the application shows goes into automations/rh: "dernierTitre",
//   "dernierJour", "tours" and, after an import, the file's record.

#include "server/ai/ai_chat.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/hr/hr_manual.h"
#include "server/server_environment.h"
#include "server/stored_files.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "platform/archive/zip_archive.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/pdf/pdf_reading.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

// Checked against the length of the base64 text in hrmImport, before anything is decoded.
constexpr qint64 kHrmMaxFileBytes = 15 * 1024 * 1024;
constexpr qint64 kHrmMaxXmlBytes = 60 * 1024 * 1024; // a Word text unpacked
// Applies to pasted text; text drawn from a Word file is bounded by kHrmMaxXmlBytes instead.
constexpr int kHrmMaxText = 2'000'000;
// hrmCutIntoArticles refuses the whole import beyond this count rather than keep the first 3000
// articles.
constexpr int kHrmMaxArticles = 3000;
// The aim of hrmCut, not a bound on every piece: articles grouped by rows or sub-points are not
// measured against it.
constexpr int kHrmDayChars = 880;
// Also the number of sends that "reculer" can take back one after the other, since each step
// consumes one entry of the history.
constexpr int kHrmHistory = 200;
constexpr int kHrmPreviewChars = 140;
constexpr int kHrmMaxReworded = 6000;
constexpr int kHrmAiMaxTokens = 1200;
// A daily send that could not leave at its hour (the server was stopped)
// still leaves a little later, never hours after.
constexpr qint64 kHrmLateSecs = 3 * 3600;
// The longest pause between two rounds; startHrExtracts takes the server's own setting when that
// is shorter.
constexpr int kHrmPollMs = 60'000;
constexpr qint64 kHrmDefaultOffsetMinutes = 120;
const QString kHrmSender = QStringLiteral("Ressources humaines");
const QString kHrmExportName = QStringLiteral("Manuel-des-procedures.docx");
const QString kHrmOriginFolder = QStringLiteral("rh/manuel"); // of the workspace's stored files
// Used for writing only. hrmWordText compares local names and does not look at the namespace.
const QString kHrmWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

QString hrmManualPath(const QString& tenant)
{
    return QStringLiteral("tenants/%1/rhManuel").arg(tenant);
}
QString hrmSettingsPath(const QString& tenant)
{
    return QStringLiteral("tenants/%1/automations/rh").arg(tenant);
}
QString hrmStatePath(const QString& tenant)
{
    return QStringLiteral("tenants/%1/serverRequests/rhFileEnvoi").arg(tenant);
}

// The workspace's wall time, in a QDateTime marked UTC: its own offset
// (autoAssign.tzOffsetMinutes) when chosen, else that of its branches (the
// easternmost when they differ), else Lubumbashi's (UTC+2).
QDateTime hrmLocal(ServerTransaction& tx, const QString& tenant, const QDateTime& now)
{
    // The tenant's own document carries the chosen offset; its "cities" collection carries those
    // of the branches.
    const QString base = QStringLiteral("tenants/") + tenant;
    const QVariant chosen = asMap(tx.get(base).value_or(QVariantMap()).value(QStringLiteral("autoAssign")))
                                .value(QStringLiteral("tzOffsetMinutes"));
    std::optional<qint64> minutes;
    // A stored value that is not a number counts as no choice, and the branches are then asked.
    if (isNumberType(chosen.typeId()))
        minutes = truncatedToInt64(chosen.toDouble());
    if (!minutes) {
        // Keeps the greatest offset met. Branches at 1 and 2 hours give 60, then 120 minutes. A
        // branch without a numeric offset counts as UTC+1, so the default of two hours serves only
        // a workspace with no branch at all.
        for (const cloud::local::StoredDoc& doc : tx.list(base + QStringLiteral("/cities"))) {
            const QVariant raw = doc.data.value(QStringLiteral("utcOffsetHours"));
            const qint64 hours = isNumberType(raw.typeId()) ? truncatedToInt64(raw.toDouble()) : 1;
            minutes = std::max(minutes.value_or(hours * 60), hours * 60);
        }
    }
    // Brings any stored number into the range of real time zones, UTC-12 to UTC+14, so a mistyped
    // offset cannot move the date by several days.
    const qint64 offset = std::clamp<qint64>(minutes.value_or(kHrmDefaultOffsetMinutes), -12 * 60, 14 * 60);
    // The clock is shifted but the mark stays UTC, so date() and time() read as local values. At
    // 23:30 UTC with 120 minutes the result is 01:30 of the next day. Compare it only with other
    // values built the same way, as hrmDailyIfDue does, never with a true instant.
    return now.toUTC().addSecs(offset * 60);
}

// The gate of the functions registered in this file. The workspace is checked before the right, so
// a caller from another workspace gets that answer first.
void hrmRequireHr(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    ctx.requireRight(QStringLiteral("canHr"));
}

// The manual as stored ------------------------------------------------------------------

struct HrmArticle {
    // The document's id, not part of its stored fields. It is the stem of the send keys, so an
    // article that gets a new id loses its place in the queue.
    QString id;
    QString titre;
    QString section;
    // Zero for the preamble, which has no number.
    int numero = 0;
    QString suffixe;
    QString corps;
    // The text reworded for WhatsApp; blank as long as the article has not been reworded.
    QString texteEnvoi;
    qint64 ordre = 0;

    // The text the staff receive. A blank rewording falls back on the body, so clearing texteEnvoi
    // is enough to return to the original wording. The Word export reads corps directly and
    // ignores the rewording.
    QString aEnvoyer() const { return texteEnvoi.trimmed().isEmpty() ? corps : texteEnvoi; }
};

// Places "12 bis" after "12" and before "12 ter": no suffix gives 0, "bis" 1, "ter" 2. Single
// letters count from "a" = 1, so "a" and "bis" share a rank. An unknown suffix ranks 0, like none.
int hrmSuffixRank(const QString& suffix)
{
    const QString s = suffix.trimmed().toLower();
    static const QStringList kNamed{QStringLiteral("bis"), QStringLiteral("ter"), QStringLiteral("quater"),
                                    QStringLiteral("quinquies"), QStringLiteral("sexies")};
    if (const qsizetype i = kNamed.indexOf(s); i >= 0)
        return int(i) + 1;
    if (s.size() == 1 && s.at(0) >= u'a' && s.at(0) <= u'z')
        return s.at(0).unicode() - u'a' + 1;
    return 0;
}

// In the manual's order: the stored "ordre" the application keeps in line,
// then the number and its suffix for articles not yet placed.
QList<HrmArticle> hrmReadManual(ServerTransaction& tx, const QString& tenant)
{
    QList<HrmArticle> out;
    for (const cloud::local::StoredDoc& doc : tx.list(hrmManualPath(tenant))) {
        HrmArticle a;
        a.id = doc.id;
        a.titre = text(doc.data, QStringLiteral("titre"));
        a.section = text(doc.data, QStringLiteral("section"));
        // Read as a number and truncated, whatever numeric type the store holds.
        a.numero = int(truncatedToInt64(number(doc.data, QStringLiteral("numero"))));
        a.suffixe = text(doc.data, QStringLiteral("suffixe"));
        a.corps = text(doc.data, QStringLiteral("corps"));
        a.texteEnvoi = text(doc.data, QStringLiteral("texteEnvoi"));
        a.ordre = truncatedToInt64(number(doc.data, QStringLiteral("ordre")));
        out << a;
    }
    // The comparison ends on the id, which makes the order total. Without it std::sort could place
    // equal articles differently from one read to the next, and the queue's indexes would move
    // with them. An article without a number takes 1048576 and so comes after the numbered ones of
    // the same "ordre".
    std::sort(out.begin(), out.end(), [](const HrmArticle& a, const HrmArticle& b) {
        const auto key = [](const HrmArticle& x) {
            return std::tuple(x.ordre, x.numero < 1 ? 1048576 : x.numero, hrmSuffixRank(x.suffixe), x.id);
        };
        return key(a) < key(b);
    });
    return out;
}

// The sends of one article ----------------------------------------------------------------

bool hrmIsBullet(const QString& line)
{
    // The bullet U+2022 is the mark that hrmTidyBody normalises and hrmWordText puts before each
    // table row; a dash at the start of a line is not taken for one.
    return line.trimmed().startsWith(QChar(0x2022));
}

bool hrmIsSubPoint(const QString& line)
{
    // Needs at least two numbers joined by a dot, then a separator and some text: "3.1 — Retards"
    // and "Article 3.1 : Retards" match, "3. Retards" does not. hrmHeading refuses these same
    // dotted numbers, which is why such lines are still in the body when it is cut into sends.
    static const QRegularExpression kSub(
        QStringLiteral("^(?:Article\\s+)?(\\d{1,3}(?:\\.\\d{1,3})+)\\s*[—–\\-:]\\s*(\\S.*)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return kSub.match(line.trimmed()).hasMatch();
}

// Lines grouped two units a day, a unit being a line that starts one (a row,
// a sub-point) with the lines that follow it; what comes before the first
// goes with it.
QStringList hrmGroups(const QStringList& lines, bool (*starts)(const QString&))
{
    // With the lines Intro, •A, •B, •C the units are [Intro, •A], [•B], [•C] and the result is two
    // pieces: Intro with A and B, then C alone.
    QList<QStringList> units;
    QStringList before;
    for (const QString& line : lines) {
        if (starts(line)) {
            units.append(before + QStringList{line});
            before.clear();
        } else if (units.isEmpty()) {
            // Reached until a first starting line is seen. If none ever comes, these lines are
            // dropped and the result is empty, so callers must count the starting lines first, as
            // hrmPieces does.
            before << line;
        } else {
            units.last() << line;
        }
    }
    QStringList out;
    // Takes the units in pairs; an odd count leaves the last one alone in its piece.
    for (qsizetype i = 0; i < units.size(); i += 2) {
        QStringList piece = units.at(i);
        if (i + 1 < units.size())
            piece += units.at(i + 1);
        out << piece.join(QLatin1Char('\n')).trimmed();
    }
    return out;
}

// A long text in n pieces of about equal length, each cut at a space.
QStringList hrmCut(const QString& t, int n)
{
    // Returns n pieces. The n - 1 cuts are looked for around evenly spaced targets, and the last
    // piece takes whatever remains.
    QStringList out;
    qsizetype from = 0;
    for (int i = 1; i < n; ++i) {
        // Measured on the whole text and not from the previous cut, so a cut that falls early or
        // late does not shift the following ones. For 2000 characters in 3 pieces the targets are
        // 667 and 1333.
        const qsizetype target = qsizetype(std::llround(double(t.size()) * i / n));
        qsizetype cut = -1;
        // Looks outwards from the target, up to 119 characters each way, trying the earlier
        // position first at equal distance. A cut before the target must stay beyond the previous
        // one; a cut after it is taken only while the piece remains under 880 characters.
        for (qsizetype d = 0; d < 120 && cut < 0; ++d) {
            if (target - d > from && t.at(target - d).isSpace())
                cut = target - d;
            else if (target + d < t.size() && target + d - from < kHrmDayChars && t.at(target + d).isSpace())
                cut = target + d;
        }
        // No space nearby, as in one very long word: the cut falls on the target itself, inside
        // the word. The maximum with from + 1 keeps each cut ahead of the one before.
        if (cut < 0)
            cut = std::max(from + 1, target);
        out << t.mid(from, cut - from).trimmed();
        from = cut;
    }
    out << t.mid(from).trimmed();
    return out;
}

QStringList hrmPieces(const QString& body)
{
    // Splits one article into its days of sending. The queue is computed again at each read and
    // nothing of it is stored, so a change in these rules changes the keys and places that a saved
    // position refers to.
    const QString t = body.trimmed();
    // No piece means no send, and this is how an article without text stays out of the queue.
    if (t.isEmpty())
        return {};
    const QStringList lines = t.split(QLatin1Char('\n'));
    // Bullets are tried before sub-points, so a text holding both kinds is grouped by its rows.
    // Five rows make three sends whatever their length; one or two bullets are not enough to be
    // read as a list.
    if (std::count_if(lines.cbegin(), lines.cend(), hrmIsBullet) >= 3)
        return hrmGroups(lines, &hrmIsBullet);
    if (std::count_if(lines.cbegin(), lines.cend(), hrmIsSubPoint) >= 2)
        return hrmGroups(lines, &hrmIsSubPoint);
    // Rounds up: 880 characters make one piece, 881 make two of about 440.
    return hrmCut(t, std::max(1, int((t.size() + kHrmDayChars - 1) / kHrmDayChars)));
}

// One day's worth of one article. It is rebuilt from the manual on each call; only its key is ever
// stored.
struct HrmSend {
    // The article's id, '#', then the part counted from 1, as in "abc#2". It stays the same when
    // other articles are added or removed before it.
    QString cle;
    QString articleId;
    QString titre; // the article's
    QString section;
    QString texte;
    int part = 1;
    int total = 1;

    // Gives, for the second of three parts, "Article 4 — Congés (2/3)"; an article sent in one
    // piece keeps its plain title.
    QString extractTitle() const
    {
        return total > 1 ? QStringLiteral("%1 (%2/%3)").arg(titre).arg(part).arg(total) : titre;
    }
};

// Relies on the order given by hrmReadManual. Rewording or editing an article can change its
// number of pieces, so a key saved earlier may be gone or may stand for another passage;
// HrmState::next copes with the first case.
QList<HrmSend> hrmQueue(const QList<HrmArticle>& manual)
{
    QList<HrmSend> out;
    for (const HrmArticle& a : manual) {
        const QStringList pieces = hrmPieces(a.aEnvoyer());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            HrmSend s;
            s.cle = a.id + QLatin1Char('#') + QString::number(i + 1);
            s.articleId = a.id;
            s.titre = a.titre;
            s.section = a.section;
            s.texte = pieces.at(i);
            s.part = int(i) + 1;
            s.total = int(pieces.size());
            out << s;
        }
    }
    return out;
}

QString hrmPreview(const QString& texte)
{
    // Line breaks and runs of spaces become single spaces before measuring, so the 140 characters
    // are spent on visible text.
    const QString flat = texte.simplified();
    return flat.size() > kHrmPreviewChars ? flat.left(kHrmPreviewChars).trimmed() + QChar(0x2026) : flat;
}

// The queue's position -------------------------------------------------------------------

struct HrmState {
    // The position document as read, empty when nothing was stored yet. hrmExtract and hrmMove
    // also take the history from it, so it must be read before they write.
    QVariantMap stored;

    // The next send's place; -1 for an empty queue. A key that left the
    // manual gives its old place, the beginning once beyond the end.
    int next(const QList<HrmSend>& queue) const
    {
        if (queue.isEmpty())
            return -1;
        const QString key = text(stored, QStringLiteral("prochaineCle"));
        // The key comes first because it follows its send when articles are inserted or moved. The
        // stored index serves when no key matches: index 12 still holds in a queue of 40, but
        // gives 0 in a queue of 10.
        for (qsizetype i = 0; i < queue.size(); ++i)
            if (queue.at(i).cle == key)
                return int(i);
        const qint64 at = integer(stored, QStringLiteral("prochainIndex"));
        return at >= 0 && at < queue.size() ? int(at) : 0;
    }
};

HrmState hrmReadState(ServerTransaction& tx, const QString& tenant)
{
    return HrmState{tx.get(hrmStatePath(tenant)).value_or(QVariantMap())};
}

void hrmWritePosition(ServerTransaction& tx, const QString& tenant, const QList<HrmSend>& queue, int at,
                      const QVariantMap& extra = {})
{
    // The position and the extra fields go out in one merge. Fields not named here, such as
    // "jourEnvoye" when a move is made by hand, keep their stored value.
    QVariantMap fields = extra;
    // The key and the index are written together so that the index can replace the key later. For
    // an empty queue, or a place outside it, the key is empty.
    fields.insert(QStringLiteral("prochaineCle"), at >= 0 && at < queue.size() ? queue.at(at).cle : QString());
    fields.insert(QStringLiteral("prochainIndex"), std::max(0, at));
    tx.merge(hrmStatePath(tenant), fields);
}

// Counted from 1 for display: place 12 in a queue of 40, second part of three, reads "13/40
// (partie 2/3)". A place outside the queue, such as the -1 of an empty one, gives an empty text.
QString hrmPosition(const QList<HrmSend>& queue, int at)
{
    if (at < 0 || at >= queue.size())
        return {};
    const HrmSend& s = queue.at(at);
    QString p = QStringLiteral("%1/%2").arg(at + 1).arg(queue.size());
    if (s.total > 1)
        p += QStringLiteral(" (partie %1/%2)").arg(s.part).arg(s.total);
    return p;
}

// Lives with the settings the application shows, not with the server's position. A negative stored
// value reads as 0.
int hrmTours(ServerTransaction& tx, const QString& tenant)
{
    const QVariantMap settings = tx.get(hrmSettingsPath(tenant)).value_or(QVariantMap());
    return int(std::max<qint64>(0, truncatedToInt64(number(settings, QStringLiteral("tours")))));
}

// The daily extract ------------------------------------------------------------------------

struct HrmWorker {
    // Fills the template's first variable; it is the first word of the stored name, or "collègue".
    QString prenom;
    QString nom;
    // Derived from the phone number, and the target of both the message and the check for a
    // blocked conversation.
    QString conversationId;
};

// A flag that only a stored false turns off.
bool hrmOnUnlessFalse(const QVariantMap& m, const QString& key)
{
    // A missing value, or one of another type, counts as on: a worker's record without "actif" or
    // "recevoirExtraits" still receives the extracts. The daily switch in hrmDailyIfDue works the
    // other way round.
    const QVariant v = m.value(key);
    return !(v.typeId() == QMetaType::Bool && !v.toBool());
}

QList<HrmWorker> hrmRecipients(ServerTransaction& tx, const QString& tenant)
{
    QList<HrmWorker> out;
    // Two records with the same phone number share a conversation, and the first one listed
    // receives the message; without this the same person would get the extract twice.
    QSet<QString> seen;
    for (const cloud::local::StoredDoc& doc : tx.list(QStringLiteral("tenants/%1/rhTravailleurs").arg(tenant))) {
        if (!hrmOnUnlessFalse(doc.data, QStringLiteral("actif")) ||
            !hrmOnUnlessFalse(doc.data, QStringLiteral("recevoirExtraits")))
            continue;
        const QString conversationId = conversationIdForPhone(text(doc.data, QStringLiteral("telephone")));
        // A number that gives no conversation leaves the worker out, and so out of the recipient
        // count shown by the preview.
        if (conversationId.isEmpty() || seen.contains(conversationId))
            continue;
        seen.insert(conversationId);
        HrmWorker w;
        w.nom = text(doc.data, QStringLiteral("nom")).simplified();
        // The stored name has to begin with the first name for the greeting to read well: "Marie
        // Dupont" gives "Marie".
        w.prenom = w.nom.section(QLatin1Char(' '), 0, 0);
        if (w.prenom.isEmpty())
            w.prenom = QStringLiteral("collègue");
        w.conversationId = conversationId;
        out << w;
    }
    return out;
}

// Returns the text of the first component of type BODY, in any letter case. A template without one
// gives an empty text, which then fails the test on the number of variables.
QString hrmTemplateBody(const QVariantMap& stored)
{
    for (const QVariant& c : asList(stored.value(QStringLiteral("components")))) {
        const QVariantMap component = asMap(c);
        if (text(component, QStringLiteral("type")).compare(u"BODY", Qt::CaseInsensitive) == 0)
            return text(component, QStringLiteral("text"));
    }
    return {};
}

int hrmVariableCount(const QString& body)
{
    // Returns the highest variable number in the text, not the number of occurrences: a body that
    // uses {{1}} twice and {{2}} once gives 2.
    static const QRegularExpression kVariable(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    int wanted = 0;
    for (auto it = kVariable.globalMatch(body); it.hasNext();)
        wanted = std::max(wanted, it.next().captured(1).toInt());
    return wanted;
}

// The template's three variables: first name, title, text. WhatsApp refuses
// line breaks inside a variable, so the text travels on one line.
campaigns::TemplateSend hrmTemplateSend(const QString& name, const QString& lang, const QString& body,
                                        const QString& prenom, const HrmSend& send)
{
    campaigns::TemplateSend t;
    t.templateName = name;
    t.templateLang = lang;
    // Position in this list decides the variable: the first entry fills {{1}}. simplified() is
    // what turns the line breaks of titles and texts into spaces.
    t.params = {prenom, send.extractTitle().simplified(), send.texte.simplified()};
    // The body as the reader will see it, with its variables filled in; hrmExtract shows this same
    // text as the preview.
    QString rendered = body;
    for (int i = 3; i >= 1; --i)
        rendered.replace(QStringLiteral("{{%1}}").arg(i), t.params.at(i - 1));
    t.renderedBody = rendered;
    t.agentName = kHrmSender;
    return t;
}

// Carries the same keys as the result built in hrmExtract, so a caller reads one shape whether or
// not there was something to send.
QVariantMap hrmNothing(const QString& reason)
{
    return {{QStringLiteral("ok"), false},     {QStringLiteral("raison"), reason},
            {QStringLiteral("titre"), QString()}, {QStringLiteral("envoyes"), 0},
            {QStringLiteral("destinataires"), 0}, {QStringLiteral("position"), QString()},
            {QStringLiteral("apercu"), QString()}};
}

// The next extract, shown (dry) or sent; a send moves the queue, marks the
// day and writes what the send card shows.
QVariantMap hrmExtract(ServerTransaction& tx, const QString& tenant, bool dry)
{
    // Preview and sending share this path up to the dry test, so the preview shows the extract
    // that a send would take. Expected obstacles come back as "ok" false with a reason. Nothing
    // here commits: the call or hrmDailyIfDue owns the transaction.
    const QVariantMap settings = tx.get(hrmSettingsPath(tenant)).value_or(QVariantMap());
    const QList<HrmSend> queue = hrmQueue(hrmReadManual(tx, tenant));
    if (queue.isEmpty())
        return hrmNothing(QStringLiteral("le manuel est vide"));
    const HrmState state = hrmReadState(tx, tenant);
    // Cannot be -1, the empty queue having returned above, so the access that follows is within
    // range.
    const int at = state.next(queue);
    const HrmSend& send = queue.at(at);
    const QList<HrmWorker> workers = hrmRecipients(tx, tenant);

    QVariantMap result{{QStringLiteral("ok"), true},
                       {QStringLiteral("raison"), QString()},
                       {QStringLiteral("titre"), send.extractTitle()},
                       {QStringLiteral("envoyes"), 0},
                       {QStringLiteral("destinataires"), int(workers.size())},
                       {QStringLiteral("position"), hrmPosition(queue, at)},
                       {QStringLiteral("apercu"), QString()}};
    // Keeps what the result already holds, so a refusal still carries the title, the position and,
    // once computed, the preview.
    const auto refuse = [&result](const QString& reason) {
        result.insert(QStringLiteral("ok"), false);
        result.insert(QStringLiteral("raison"), reason);
        return result;
    };

    const QString name = text(settings, QStringLiteral("extraitTemplate")).trimmed();
    QString lang = text(settings, QStringLiteral("extraitTemplateLang")).trimmed();
    if (lang.isEmpty())
        lang = QStringLiteral("fr");
    if (name.isEmpty())
        return refuse(QStringLiteral("aucun modèle approuvé n'est choisi"));
    // A template is identified by its name and its language together, so the same name approved in
    // another language does not count.
    const std::optional<QVariantMap> stored = findWhatsappTemplate(tx, tenant, name, lang);
    if (!stored || text(*stored, QStringLiteral("status")).toUpper() != u"APPROVED")
        return refuse(QStringLiteral("le modèle « %1 » n'est pas approuvé").arg(name));
    const QString body = hrmTemplateBody(*stored);
    // hrmTemplateSend supplies three values, so a body with fewer variables is turned down before
    // anything is written.
    if (hrmVariableCount(body) < 3)
        return refuse(QStringLiteral("le modèle « %1 » n'a pas ses trois variables (prénom, titre, texte)").arg(name));
    // Set before the test for an empty staff, so the preview appears even when nobody would
    // receive it. It greets the first recipient, or "collègue" when there is none.
    result.insert(QStringLiteral("apercu"),
                  hrmTemplateSend(name, lang, body, workers.isEmpty() ? QStringLiteral("collègue") : workers.first().prenom,
                                  send)
                      .renderedBody);
    if (workers.isEmpty())
        return refuse(QStringLiteral("aucun travailleur en poste ne reçoit les extraits"));
    // A preview ends here, before the WhatsApp connection is required and before the first write.
    if (dry)
        return result;

    requireWhatsappConnected(tx, tenant);
    int sent = 0;
    for (const HrmWorker& w : workers) {
        // A worker without a conversation yet is not blocked, and the message is written for them
        // all the same.
        const std::optional<QVariantMap> conversation =
            tx.get(QStringLiteral("tenants/%1/conversations/%2").arg(tenant, w.conversationId));
        if (conversation && asFlag(conversation->value(QStringLiteral("blocked"))))
            continue;
        const QVariantMap message = campaigns::templateMessage(hrmTemplateSend(name, lang, body, w.prenom, send), {});
        writeOutgoingMessage(tx, tenant, w.conversationId, message, w.nom);
        ++sent;
    }
    // No message was written, so the queue does not move, the day stays free and the history is
    // unchanged.
    if (sent == 0)
        return refuse(QStringLiteral("tous les destinataires sont bloqués"));

    // From here the send counts as done, even when some of the recipients were skipped as blocked.
    int next = at + 1;
    int tours = hrmTours(tx, tenant);
    // The last send of the queue closes a round: in a queue of 40, place 39 leads back to 0 and
    // adds one to "tours".
    const bool cycle = next >= queue.size();
    if (cycle) {
        next = 0;
        ++tours;
    }
    QVariantList history = asList(state.stored.value(QStringLiteral("historique")));
    // The flag tells "reculer" whether taking this send back must also take one off the rounds.
    history << QVariantMap{{QStringLiteral("cle"), send.cle}, {QStringLiteral("cycle"), cycle}};
    while (history.size() > kHrmHistory)
        history.removeFirst();
    const QDate today = hrmLocal(tx, tenant, zerya::now()).date();
    // A send made by hand marks the day as well, so the daily send will not follow it on the same
    // date. The test for a free day is in hrmDailyIfDue, not here, which lets several sends be
    // made by hand on one day.
    hrmWritePosition(tx, tenant, queue, next,
                     {{QStringLiteral("historique"), history}, {QStringLiteral("jourEnvoye"), dayKey(today)}});
    tx.merge(hrmSettingsPath(tenant), {{QStringLiteral("dernierTitre"), send.extractTitle()},
                                       {QStringLiteral("dernierJour"), today.toString(QStringLiteral("dd/MM/yyyy"))},
                                       {QStringLiteral("tours"), tours}});
    result.insert(QStringLiteral("envoyes"), sent);
    return result;
}

QVariant hrmSendExtract(CallContext& ctx)
{
    const QVariant dry = ctx.data().value(QStringLiteral("dry"));
    // A text such as "true" is refused rather than interpreted, because a missing or null "dry"
    // means a real send to the staff.
    if (dry.isValid() && !dry.isNull() && dry.typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("« dry » doit être vrai ou faux."));
    return hrmExtract(ctx.tx(), ctx.tenant(), dry.isValid() && dry.toBool());
}

// The daily send of one workspace, when it is due and its day still free.
bool hrmDailyIfDue(Store& backend, const QString& tenant, const QDateTime& now)
{
    // Each workspace has its own transaction, so its messages, its new position and its marked day
    // are committed together and independently of the others.
    ServerTransaction tx(backend);
    const QVariantMap settings = tx.get(hrmSettingsPath(tenant)).value_or(QVariantMap());
    const QVariant on = settings.value(QStringLiteral("extraitActif"));
    // Only a stored true switches the daily send on. A workspace with no template chosen stops
    // here too, before its manual is read.
    if (on.typeId() != QMetaType::Bool || !on.toBool() ||
        text(settings, QStringLiteral("extraitTemplate")).trimmed().isEmpty())
        return false;
    const QVariant hourValue = settings.value(QStringLiteral("extraitHeure"));
    // Eight in the morning unless a number is stored; the hour is brought into 0 to 23 below.
    const qint64 hour = isNumberType(hourValue.typeId()) ? truncatedToInt64(hourValue.toDouble()) : 8;
    const QDateTime local = hrmLocal(tx, tenant, now);
    // Built on the workspace's own date and marked UTC like "local", which is what makes the two
    // comparable.
    const QDateTime due(local.date(), QTime(int(std::clamp<qint64>(hour, 0, 23)), 0), Qt::UTC);
    // With the hour at 8 the send may leave from 08:00:00 to 11:00:00, both included. The window
    // stays within one day: after midnight "local" has a new date, and so a new due time.
    if (local < due || due.secsTo(local) > kHrmLateSecs)
        return false;
    // This keeps the daily send to once a day although the function runs at each poll: the first
    // successful round writes the day, and the later ones stop here.
    if (text(hrmReadState(tx, tenant).stored, QStringLiteral("jourEnvoye")) == dayKey(local.date()))
        return false;
    const QVariantMap result = hrmExtract(tx, tenant, false);
    // Without a commit the day stays free, so later polls within the window try again, for
    // instance once a template has been approved.
    if (!asFlag(result.value(QStringLiteral("ok"))))
        return false;
    tx.commit();
    return true;
}

int hrmSendDueExtracts(Store& backend)
{
    // One instant serves the whole round, so all the workspaces are judged due or not against the
    // same moment.
    const QDateTime now = zerya::now();
    int sent = 0;
    // Used to list the workspaces; nothing is written through it.
    ServerTransaction reader(backend);
    for (const cloud::local::StoredDoc& workspace : reader.list(QStringLiteral("tenants"))) {
        // One workspace's failure leaves the others their extract.
        try {
            sent += hrmDailyIfDue(backend, workspace.id, now) ? 1 : 0;
        } catch (const HttpsError&) {
            // Refused (WhatsApp not linked): the send card's preview says why.
        } catch (...) {
            zlog("[RH]", QStringLiteral("extrait du jour de %1 en échec : %2")
                             .arg(workspace.id, errorText(std::current_exception())));
        }
    }
    return sent;
}

// The queue and its moves -------------------------------------------------------------------

QVariant hrmQueueList(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    const QList<HrmSend> queue = hrmQueue(hrmReadManual(ctx.tx(), tenant));
    // -1 when the queue is empty; the application then receives an empty list and "prochain" at
    // -1.
    const int at = hrmReadState(ctx.tx(), tenant).next(queue);
    QVariantList envois;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        // The position is a single place, so "passe" means standing before it and not having been
        // sent: after a jump forward, the skipped sends are marked as well.
        const HrmSend& s = queue.at(i);
        envois << QVariantMap{{QStringLiteral("cle"), s.cle},         {QStringLiteral("titre"), s.titre},
                              {QStringLiteral("section"), s.section}, {QStringLiteral("apercu"), hrmPreview(s.texte)},
                              {QStringLiteral("part"), s.part},       {QStringLiteral("total"), s.total},
                              {QStringLiteral("passe"), i < at}};
    }
    return QVariantMap{{QStringLiteral("envois"), envois},
                       {QStringLiteral("prochain"), at},
                       {QStringLiteral("tours"), hrmTours(ctx.tx(), tenant)}};
}

QVariant hrmMove(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    ServerTransaction& tx = ctx.tx();
    const QString action = args::requiredText(ctx.data(), QStringLiteral("action"), QStringLiteral("L'action"));
    static const QStringList kActions{QStringLiteral("morceau"), QStringLiteral("article"), QStringLiteral("oublier"),
                                      QStringLiteral("reculer"), QStringLiteral("debut")};
    if (!kActions.contains(action))
        throw HttpsError::invalidArgument(QStringLiteral("L'action est invalide."));
    // The manual is read again on each move, so a key or an article named by the caller is checked
    // against the queue as it is now, not as it was when the list was shown.
    const QList<HrmSend> queue = hrmQueue(hrmReadManual(tx, tenant));
    const HrmState state = hrmReadState(tx, tenant);
    // Kept for the answer when the action is "oublier", and as the fallback place for "reculer".
    // It is -1 for an empty queue.
    int at = state.next(queue);
    bool fromStart = false;

    if (action == u"oublier") {
        // The day's send was a trial: the daily send goes again today.
        tx.merge(hrmStatePath(tenant), {{QStringLiteral("jourEnvoye"), FieldValue::deleteField()}});
    } else {
        // "oublier" stays possible without a manual because it touches the day alone; the other
        // actions need a place to point to.
        if (queue.isEmpty())
            throw HttpsError::failedPrecondition(QStringLiteral("Le manuel n'a pas encore été importé."));
        if (action == u"morceau") {
            const QString key = args::requiredText(ctx.data(), QStringLiteral("cle"), QStringLiteral("L'envoi"));
            const auto it = std::find_if(queue.cbegin(), queue.cend(), [&key](const HrmSend& s) { return s.cle == key; });
            if (it == queue.cend())
                throw HttpsError::notFound(QStringLiteral("Cet envoi n'est plus dans la file."));
            // The chosen send becomes the next one. The history is left as it is, so "reculer"
            // afterwards still takes back the last real send, not this jump.
            at = int(it - queue.cbegin());
            hrmWritePosition(tx, tenant, queue, at);
        } else if (action == u"article") {
            const QString id = args::documentId(ctx.data(), QStringLiteral("articleId"), QStringLiteral("L'article"));
            const auto it =
                std::find_if(queue.cbegin(), queue.cend(), [&id](const HrmSend& s) { return s.articleId == id; });
            if (it == queue.cend()) {
                // Two cases look alike in the queue: an article that has been deleted, and one
                // that exists but has no text and so yields no send. The caller gets a different
                // answer for each.
                if (!tx.exists(hrmManualPath(tenant) + QLatin1Char('/') + id))
                    throw HttpsError::notFound(QStringLiteral("Cet article n'existe plus."));
                throw HttpsError::failedPrecondition(QStringLiteral("Cet article n'a pas de texte à envoyer."));
            }
            // The search stops at the first match, which is the article's first part, so the whole
            // article will be sent.
            at = int(it - queue.cbegin());
            hrmWritePosition(tx, tenant, queue, at);
        } else if (action == u"reculer") {
            // Points the queue back at the last send made and drops it from the history. The
            // messages themselves are not recalled, and "jourEnvoye" stays: the daily send leaves
            // again the same day only after "oublier".
            QVariantList history = asList(state.stored.value(QStringLiteral("historique")));
            if (history.isEmpty())
                throw HttpsError::failedPrecondition(QStringLiteral("Aucun envoi à annuler."));
            const QVariantMap last = asMap(history.takeLast());
            const QString key = text(last, QStringLiteral("cle"));
            const auto it = std::find_if(queue.cbegin(), queue.cend(), [&key](const HrmSend& s) { return s.cle == key; });
            // A send whose article has gone: the place before the next one.
            at = it != queue.cend() ? int(it - queue.cbegin()) : std::max(0, at - 1);
            hrmWritePosition(tx, tenant, queue, at, {{QStringLiteral("historique"), history}});
            // Undoes the round that this send had closed. After place 39 of 40 was sent and
            // "tours" went from 3 to 4, going back gives place 39 and 3 again; the floor at 0
            // covers a counter that was lowered meanwhile.
            if (asFlag(last.value(QStringLiteral("cycle"))))
                tx.merge(hrmSettingsPath(tenant), {{QStringLiteral("tours"), std::max(0, hrmTours(tx, tenant) - 1)}});
        } else {
            // Empties the history too, so there is nothing left for "reculer" to take back; the
            // count of rounds is kept.
            at = 0;
            fromStart = true;
            hrmWritePosition(tx, tenant, queue, at, {{QStringLiteral("historique"), QVariantList()}});
        }
    }
    // After "debut" the title is left empty although the position reads 1. It is empty as well
    // when the queue has no send.
    return QVariantMap{
        {QStringLiteral("position"), hrmPosition(queue, at)},
        {QStringLiteral("prochainTitre"), fromStart || at < 0 ? QString() : queue.at(at).extractTitle()}};
}

// The import -----------------------------------------------------------------------------------

// The canonical text of a body: no trailing blanks, one blank line at most
// between two, bullets as "• ".
QString hrmTidyBody(const QString& raw)
{
    // Reworded texts pass through here as well as imported bodies, so hrmIsBullet and hrmPieces
    // meet the same form in both.
    QStringList out;
    bool blank = false;
    for (QString line : QString(raw).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'))) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            // Remembers the gap instead of writing it. Blank lines at the start are forgotten,
            // several in a row become one, and those at the end vanish because no line follows to
            // bring them out.
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out << QString();
        blank = false;
        const QString t = line.trimmed();
        // Indentation goes as well, and "•  Retard" or "•Retard" both become "• Retard".
        out << (t.startsWith(QChar(0x2022)) ? QStringLiteral("• ") + t.mid(1).trimmed() : t);
    }
    return out.join(QLatin1Char('\n'));
}

QString hrmTidySection(const QString& raw)
{
    // Makes one name of the different ways to write the same heading: "Chapitre 2 : Congés" and
    // "Chapitre 2 – Congés" both give "Chapitre 2 — Congés". The section count and the export's
    // headings compare these texts exactly.
    static const QRegularExpression kSeparator(QStringLiteral("\\s*[—–\\-:]\\s*"));
    const QString s = raw.simplified();
    return s.isEmpty() ? s : QString(s).replace(kSeparator, QStringLiteral(" — "));
}

bool hrmShortCapitals(const QString& line)
{
    // Recognises the title in capitals that often stands alone under a section line. At least one
    // letter is required, because a line of digits or dashes is also equal to its own upper case.
    const QString t = line.trimmed();
    return !t.isEmpty() && t.size() <= 100 && t == t.toUpper() &&
           std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); });
}

struct HrmHeading {
    int numero = 0;
    QString suffixe;
    // What follows the number on the same line, hence the title; empty for a bare "Article 12".
    QString rest;
};

std::optional<HrmHeading> hrmHeading(const QString& line, bool plainNumbers)
{
    static const QRegularExpression kArticle(
        QStringLiteral("^\\s*art(?:icle)?\\.?\\s*(\\d{1,3})(?!\\.?\\d)\\s*(bis|ter|quater|quinquies|sexies|[a-z](?![a-z]))?"
                       "\\s*(?:(?:[—–\\-:.)]\\s*(.*))|(\\p{Lu}.{0,118}))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression kNumbered(QStringLiteral("^\\s*(\\d{1,3})(?!\\.?\\d)\\s*[.)—–\\-:]\\s+(\\S.{0,118})$"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // No heading is that long; such a line is a paragraph that happens to begin with the word.
    if (line.size() > 300)
        return std::nullopt;
    // Both patterns refuse a dotted or longer number: "Article 12 bis — Congés" gives 12, "bis"
    // and "Congés", whereas "Article 3.1 — Retards" stays in the body as a sub-point. A plain
    // numbered line also needs a space after its separator and at most 119 characters of text.
    const QRegularExpressionMatch m = (plainNumbers ? kNumbered : kArticle).match(line);
    if (!m.hasMatch())
        return std::nullopt;
    HrmHeading h;
    h.numero = m.captured(1).toInt();
    if (plainNumbers) {
        h.rest = m.captured(2).trimmed();
    } else {
        h.suffixe = m.captured(2).trimmed().toLower();
        // The title is in group 3 after a separator and in group 4 without one. One of the two is
        // empty, so joining them gives whichever matched.
        h.rest = (m.captured(3) + m.captured(4)).trimmed();
    }
    return h;
}

std::optional<QString> hrmSectionLine(const QString& line)
{
    static const QRegularExpression kSection(
        QStringLiteral("^\\s*(titre|chapitre|section|partie|livre)\\s+([IVXLCDM]+|\\d{1,3}|premier|première|unique)"
                       "(?![\\p{L}\\d])\\s*(?:[—–\\-:.]\\s*)?(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // The limit keeps out a paragraph that merely starts with one of these words.
    if (line.size() > 150)
        return std::nullopt;
    // Roman numerals match in either case, and the pattern refuses a letter or digit right after
    // the number. Without that, "Partie civile" would be read as part "civil" followed by an "e".
    const QRegularExpressionMatch m = kSection.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    // The wording of the line is kept, only its separator is made uniform: "Chapitre II : Congés"
    // becomes "Chapitre II — Congés".
    const QString head = m.captured(1) + QLatin1Char(' ') + m.captured(2);
    const QString rest = m.captured(3).trimmed();
    return rest.isEmpty() ? head : head + QStringLiteral(" — ") + rest;
}

struct HrmCutManual {
    QList<HrmArticle> articles;
    // Distinct sections that hold at least one article; a section line with no article after it is
    // not counted.
    int sections = 0;
};

HrmCutManual hrmCutIntoArticles(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A form feed becomes a line end, so a heading just after a page break still stands at the
    // start of its line.
    t.replace(QLatin1Char('\f'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));

    // Headings "Article n" first; a manual without any is read by its numbered lines.
    bool plainNumbers = std::none_of(lines.cbegin(), lines.cend(),
                                     [](const QString& l) { return hrmHeading(l, false).has_value(); });
    HrmCutManual out;
    // Lines met while no article is open.
    QStringList preamble;
    QStringList body;
    QString section;
    QSet<QString> sections;
    bool open = false;
    // Gives the collected lines to the last article and empties the buffer. It must run before a
    // new article is appended, or the body would go to the wrong one.
    const auto close = [&]() {
        if (open)
            out.articles.last().corps = hrmTidyBody(body.join(QLatin1Char('\n')));
        open = false;
        body.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // The next line, when it is the title that a bare heading leaves for it.
        const auto titleBelow = [&](bool capitalsOnly) -> QString {
            // Skips blank lines to find the candidate. A line over 120 characters, another heading
            // or a section line is not a title, so two bare headings in a row do not swallow each
            // other.
            qsizetype j = i + 1;
            while (j < lines.size() && lines.at(j).trimmed().isEmpty())
                ++j;
            if (j >= lines.size())
                return {};
            const QString next = lines.at(j).trimmed();
            if (next.size() > 120 || hrmHeading(next, plainNumbers) || hrmSectionLine(next) ||
                (capitalsOnly && !hrmShortCapitals(next)))
                return {};
            // Moves the outer loop onto the title, which its increment then passes; otherwise the
            // title would appear a second time as the first line of the body.
            i = j;
            return next;
        };
        if (const std::optional<QString> s = hrmSectionLine(line)) {
            QString named = *s;
            // hrmSectionLine puts the long dash in when the line has its own title. Without one,
            // the line below is taken, but only in short capitals, since ordinary text may follow
            // a section line.
            if (!named.contains(QChar(0x2014)))
                if (const QString below = titleBelow(true); !below.isEmpty())
                    named += QStringLiteral(" — ") + below;
            close();
            section = hrmTidySection(named);
            continue;
        }
        if (const std::optional<HrmHeading> h = hrmHeading(line, plainNumbers)) {
            close();
            HrmArticle a;
            a.numero = h->numero;
            a.suffixe = h->suffixe;
            QString rest = h->rest.simplified();
            // For "Article 12" alone on its line, any short line below is accepted as the title,
            // capitals or not.
            if (rest.isEmpty())
                rest = titleBelow(false).simplified();
            // Rebuilt in one form whatever the source wrote: "ART. 12 BIS : Congés" becomes
            // "Article 12 bis — Congés".
            a.titre = QStringLiteral("Article ") + QString::number(a.numero) +
                      (a.suffixe.isEmpty() ? QString() : QLatin1Char(' ') + a.suffixe) +
                      (rest.isEmpty() ? QString() : QStringLiteral(" — ") + rest);
            a.section = section;
            if (!section.isEmpty())
                sections.insert(section);
            out.articles << a;
            open = true;
            // Nothing has been written at this point, so a refusal leaves the former manual in
            // place.
            if (out.articles.size() > kHrmMaxArticles)
                throw HttpsError::invalidArgument(
                    QStringLiteral("Le manuel compte plus de %1 articles : découpez-le.").arg(kHrmMaxArticles));
            continue;
        }
        (open ? body : preamble) << line;
    }
    // The last article has no heading after it to close it.
    close();
    // A real preamble is kept; a cover's few words are not an article.
    const QString before = hrmTidyBody(preamble.join(QLatin1Char('\n')));
    // Two hundred characters separate a preamble from a cover. When no heading was found at all,
    // any text is kept however short, and the whole manual becomes this one article.
    if (before.size() >= 200 || (out.articles.isEmpty() && !before.isEmpty())) {
        HrmArticle a;
        a.titre = QStringLiteral("Préambule");
        a.corps = before;
        out.articles.prepend(a);
    }
    out.sections = int(sections.size());
    return out;
}

QString hrmXmlSafe(const QString& s)
{
    // XML 1.0 forbids most control characters, and one of them in an article would make the
    // exported document unreadable.
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')
            out += c;
    return out;
}

// Word: the paragraphs of word/document.xml, a table's rows as the manual's
// bullet lines (the first row names the columns). Nothing when it is not a
// Word document.
std::optional<QString> hrmWordText(const QByteArray& bytes)
{
    const std::unique_ptr<archive::ZipReader> zip = archive::openZip(bytes);
    const QString documentPart = QStringLiteral("word/document.xml");
    // Other zip files and unreadable ones end here too; hrmImport turns the missing result into
    // its own message.
    if (!zip || !zip->names().contains(documentPart))
        return std::nullopt;
    // A quick refusal from the size that the archive declares; the bytes are still counted while
    // unpacking, as the declared size may be absent or differ.
    if (const std::optional<qint64> stated = zip->statedSize(documentPart); stated && *stated > kHrmMaxXmlBytes)
        throw HttpsError::invalidArgument(QStringLiteral("Ce document Word est trop volumineux."));
    QByteArray xml;
    const auto take = [&xml](const char* chunk, qint64 n) {
        // Lets in one byte more than the limit at most. That extra byte is what tells a text that
        // is too long from one of exactly the permitted size, and returning false asks the reader
        // to stop.
        xml.append(chunk, std::min<qint64>(n, kHrmMaxXmlBytes + 1 - xml.size()));
        return xml.size() <= kHrmMaxXmlBytes;
    };
    const archive::ZipReader::Read read = zip->read(documentPart, take);
    // Tested before the read's status, so a text cut short by the limit gets the message about its
    // size.
    if (xml.size() > kHrmMaxXmlBytes)
        throw HttpsError::invalidArgument(QStringLiteral("Ce document Word est trop volumineux."));
    if (read == archive::ZipReader::Read::Missing || read == archive::ZipReader::Read::Unreadable)
        return std::nullopt;

    QXmlStreamReader r(xml);
    QStringList lines;
    QString paragraph;
    // Rows and cells are collected at depth 1 only. The paragraphs of a table nested in a cell are
    // added to that outer cell instead of making rows of their own.
    int tableDepth = 0;
    QList<QStringList> rows;
    QStringList row;
    // Collects all the paragraphs of one cell, joined by spaces, because a row must end up on a
    // single line.
    QString cell;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        const QStringView name = r.name();
        if (token == QXmlStreamReader::StartElement) {
            // The test on "tbl" raises the depth as it runs and the one at the end tag lowers it,
            // so both must be evaluated once per table. Text is read up to its own closing tag,
            // which is why the end branch has no case for it.
            if (name == u"p")
                paragraph.clear();
            else if (name == u"t")
                paragraph += r.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (name == u"tab")
                paragraph += QLatin1Char('\t');
            else if (name == u"br" || name == u"cr")
                paragraph += QLatin1Char('\n');
            else if (name == u"tbl" && ++tableDepth == 1)
                rows.clear();
            else if (name == u"tr" && tableDepth == 1)
                row.clear();
            else if (name == u"tc" && tableDepth == 1)
                cell.clear();
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == u"p") {
                // Inside a table the paragraph joins the cell; outside it becomes a line, and any
                // line breaks within it become separate lines once the text is joined and split
                // again.
                if (tableDepth > 0)
                    cell += (cell.isEmpty() ? QString() : QStringLiteral(" ")) + paragraph.simplified();
                else
                    lines << paragraph;
                paragraph.clear();
            } else if (name == u"tc" && tableDepth == 1) {
                row << cell.trimmed();
            } else if (name == u"tr" && tableDepth == 1) {
                // Blank rows are dropped, so the first row kept is the first with content, and
                // that one names the columns.
                if (std::any_of(row.cbegin(), row.cend(), [](const QString& c) { return !c.isEmpty(); }))
                    rows << row;
            } else if (name == u"tbl" && --tableDepth == 0) {
                // A table with the rows "Faute | Sanction" and "Retard | Avertissement" gives "•
                // Faute : Retard — Sanction : Avertissement". A table of one row has no names to
                // offer, and its values are written alone.
                const QStringList titles = rows.size() > 1 ? rows.first() : QStringList();
                for (qsizetype k = rows.size() > 1 ? 1 : 0; k < rows.size(); ++k) {
                    QStringList parts;
                    for (qsizetype c = 0; c < rows.at(k).size(); ++c) {
                        const QString value = rows.at(k).at(c);
                        if (value.isEmpty())
                            continue;
                        // value() gives an empty text past the end, so a row longer than the first
                        // one shows its extra cells without a name.
                        const QString title = titles.value(c);
                        parts << (title.isEmpty() ? value : title + QStringLiteral(" : ") + value);
                    }
                    lines << QStringLiteral("• ") + parts.join(QStringLiteral(" — "));
                }
                // A blank line closes the table and keeps the text after it apart from the last
                // row.
                lines << QString();
            }
        }
    }
    // An XML error also ends the loop, so it must be looked for here; otherwise a truncated
    // document would pass for a short manual.
    if (r.hasError())
        throw HttpsError::invalidArgument(QStringLiteral("Ce document Word est endommagé."));
    return lines.join(QLatin1Char('\n'));
}

QString hrmPdfText(const QByteArray& bytes)
{
    // The reader opens a path, hence a temporary file, which is deleted when this function
    // returns. The flush matters because the file is opened again by its name.
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw HttpsError::internal(QStringLiteral("Le PDF n'a pas pu être lu sur le serveur."));
    const pdf::OpenedPdf opened = pdf::openPdf(file.fileName());
    if (opened.error != pdf::PdfError::None)
        throw HttpsError::invalidArgument(QStringLiteral("Ce PDF n'a pas pu être lu (protégé ou endommagé ?)."));
    // A PDF's text runs lines together: a heading that follows a sentence's
    // end on the same line starts its own.
    static const QRegularExpression kRunIn(
        QStringLiteral("(?<=[.!?:;])[ \\t]+(?=Art(?:icle|\\.)\\s*\\d{1,3}(?!\\.?\\d)\\s*"
                       "(?:bis|ter|quater|quinquies|sexies|[a-z](?![a-z]))?\\s*[—–\\-:.)])"),
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList pages;
    // "… du mois. Article 5 — Congés" is split before "Article". A mention inside a sentence stays
    // whole, as the pattern wants punctuation before the word and a separator after the number.
    for (int p = 0; p < opened.document->pageCount(); ++p)
        pages << opened.document->pageText(p).replace(kRunIn, QStringLiteral("\n"));
    // The line end between pages lets a heading at the top of a page start its own line.
    return pages.join(QLatin1Char('\n'));
}

QString hrmFileName(const QString& given)
{
    static const QRegularExpression kUnsafe(QStringLiteral("[\\x00-\\x1f\\\\/:*?\"<>|]"));
    // Backslashes are turned first so that a Windows path loses its folders on any system:
    // "C:\docs\manuel.docx" gives "manuel.docx".
    QString name = QFileInfo(QString(given).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // The result becomes the last part of the stored file's path, hence the replaced characters
    // and the bounded length.
    return name.replace(kUnsafe, QStringLiteral("_")).trimmed().left(150);
}

QVariant hrmImport(CallContext& ctx)
{
    const QString tenant = ctx.tenant();
    const QVariantMap& data = ctx.data();
    const QVariant pasted = data.value(QStringLiteral("texte"));
    QString text;
    QString fileName;
    QString source;
    QByteArray original;
    // Pasted text takes precedence; the file fields are read only when "texte" is missing or null.
    // An empty text is still a pasted one and is refused further down.
    if (pasted.isValid() && !pasted.isNull()) {
        if (pasted.typeId() != QMetaType::QString)
            throw HttpsError::invalidArgument(QStringLiteral("Le texte du manuel est invalide."));
        text = pasted.toString();
        if (text.size() > kHrmMaxText)
            throw HttpsError::invalidArgument(QStringLiteral("Le texte est trop long : 2 millions de caractères au plus."));
        source = QStringLiteral("texte");
    } else {
        const QString encoded = args::requiredText(data, QStringLiteral("base64"), QStringLiteral("Le fichier"));
        // Four base64 characters stand for three bytes: 15,728,640 bytes need 20,971,520
        // characters, and the limit of 20,971,540 leaves a little room for padding.
        if (encoded.size() > (kHrmMaxFileBytes / 3 + 1) * 4 + 16)
            throw HttpsError::invalidArgument(QStringLiteral("Le fichier est trop volumineux : 15 Mo au plus."));
        fileName = hrmFileName(args::requiredText(data, QStringLiteral("nomFichier"), QStringLiteral("Le nom du fichier")));
        // Strict decoding: by default Qt skips invalid characters, and a damaged transfer would
        // then yield a different file.
        const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Le fichier est illisible."));
        // Kept as received, to be stored beside the articles; it stays empty for pasted text.
        original = decoded.decoded;
        // The extension chooses the reader, and the reader then checks the content: a PDF renamed
        // to .docx is refused by hrmWordText.
        const QString suffix = QFileInfo(fileName).suffix().toLower();
        if (suffix == u"docx") {
            const std::optional<QString> word = hrmWordText(decoded.decoded);
            if (!word)
                throw HttpsError::invalidArgument(QStringLiteral("Ce fichier n'est pas un document Word lisible."));
            text = *word;
            source = QStringLiteral("word");
        } else if (suffix == u"pdf") {
            text = hrmPdfText(decoded.decoded);
            source = QStringLiteral("pdf");
        } else {
            throw HttpsError::invalidArgument(
                QStringLiteral("Seuls les documents Word (.docx) et PDF sont acceptés : enregistrez un .doc en .docx."));
        }
    }
    // A scanned PDF opens without error but has no text, hence its own message.
    if (text.trimmed().isEmpty())
        throw HttpsError::invalidArgument(source == u"pdf"
                                              ? QStringLiteral("Ce PDF ne contient aucun texte lisible (document scanné ?).")
                                              : QStringLiteral("Le manuel est vide."));
    // Done before the first deletion, since cutting can still refuse the manual.
    const HrmCutManual manual = hrmCutIntoArticles(text);

    ServerTransaction& tx = ctx.tx();
    const QString collection = hrmManualPath(tenant);
    // An import replaces the manual entirely. The articles get new ids, so former rewordings are
    // gone and former send keys match nothing.
    for (const cloud::local::StoredDoc& doc : tx.list(collection))
        tx.remove(doc.path);
    QList<HrmArticle> written;
    for (qsizetype k = 0; k < manual.articles.size(); ++k) {
        HrmArticle a = manual.articles.at(k);
        a.id = cloud::generateId();
        // The place in the file decides the order from now on; a preamble, put first, gets 0.
        a.ordre = k;
        tx.set(collection + QLatin1Char('/') + a.id,
               {{QStringLiteral("titre"), a.titre},
                {QStringLiteral("section"), a.section},
                {QStringLiteral("numero"), a.numero},
                {QStringLiteral("suffixe"), a.suffixe},
                {QStringLiteral("corps"), a.corps},
                {QStringLiteral("texteEnvoi"), QString()},
                {QStringLiteral("reformuleParIA"), false},
                {QStringLiteral("ordre"), a.ordre},
                {QStringLiteral("source"), QStringLiteral("import ") + source},
                {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}});
        // Kept with its id and in the same order that hrmReadManual would give, so the queue can
        // be computed without reading the manual back.
        written << a;
    }
    // A new manual starts its queue again; what was sent stays counted.
    const QList<HrmSend> queue = hrmQueue(written);
    // The history goes because its keys name deleted articles. "jourEnvoye" is not touched:
    // importing after the day's send does not cause a second one.
    hrmWritePosition(tx, tenant, queue, 0, {{QStringLiteral("historique"), QVariantList()}});
    // The file as it was imported, under a new name each time; the former one
    // goes once this import is committed.
    const QString storage = tx.store().storageFolder();
    // Read before the merge below replaces it. The helper is qualified because the local variable
    // "text" hides its name.
    const QString former =
        values::text(tx.get(hrmSettingsPath(tenant)).value_or(QVariantMap()), QStringLiteral("manuelOrigineUrl"));
    // Stays empty for pasted text, and the merge then clears the address of the file imported
    // earlier.
    QString originUrl;
    if (!original.isEmpty())
        originUrl = storeObject(storage,
                                QStringLiteral("tenants/%1/%2/%3/%4")
                                    .arg(tenant, kHrmOriginFolder, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                         fileName),
                                original, QStringLiteral("Le fichier importé n'a pas pu être gardé. Réessayez."));
    tx.merge(hrmSettingsPath(tenant), {{QStringLiteral("manuelOrigineUrl"), originUrl},
                                       {QStringLiteral("manuelOrigineNom"), fileName},
                                       {QStringLiteral("manuelSource"), source}});
    // The values are copied into the function because it runs after this one has returned.
    if (!former.isEmpty() && former != originUrl) {
        ctx.after(0, [storage, tenant, former](Store&) {
            removeStoredObject(storage, tenant, kHrmOriginFolder, former);
        });
    }
    return QVariantMap{{QStringLiteral("articles"), int(written.size())},
                       {QStringLiteral("envois"), int(queue.size())},
                       {QStringLiteral("sections"), manual.sections}};
}

// The export ----------------------------------------------------------------------------------

void hrmWordParagraph(QXmlStreamWriter& w, const QString& text, bool bold = false, int halfPoints = 0)
{
    // An empty text gives a paragraph without content, which shows as a blank line.
    w.writeStartElement(kHrmWordNs, QStringLiteral("p"));
    if (!text.isEmpty()) {
        w.writeStartElement(kHrmWordNs, QStringLiteral("r"));
        // The formatting has to stand before the text inside a run, as Word's format requires.
        if (bold || halfPoints > 0) {
            w.writeStartElement(kHrmWordNs, QStringLiteral("rPr"));
            if (bold)
                w.writeEmptyElement(kHrmWordNs, QStringLiteral("b"));
            if (halfPoints > 0) {
                // Word counts font sizes in half points: 28 is 14 points, 24 is 12.
                w.writeEmptyElement(kHrmWordNs, QStringLiteral("sz"));
                w.writeAttribute(kHrmWordNs, QStringLiteral("val"), QString::number(halfPoints));
            }
            w.writeEndElement();
        }
        w.writeStartElement(kHrmWordNs, QStringLiteral("t"));
        // Without this attribute Word may drop the spaces at the start and end of the text.
        w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w.writeCharacters(hrmXmlSafe(text));
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
}

QByteArray hrmWordDocument(const QList<HrmArticle>& manual)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    // Declares the prefix before the root element is opened, so it is written there once and used
    // for all the elements and attributes.
    w.writeNamespace(kHrmWordNs, QStringLiteral("w"));
    w.writeStartElement(kHrmWordNs, QStringLiteral("document"));
    w.writeStartElement(kHrmWordNs, QStringLiteral("body"));
    QString section;
    for (const HrmArticle& a : manual) {
        // The heading is written when the section changes. As the current section is noted after
        // each article, even an empty one, a section that resumes after an article without any
        // gets its heading again.
        if (!a.section.isEmpty() && a.section != section)
            hrmWordParagraph(w, a.section, true, 28);
        section = a.section;
        hrmWordParagraph(w, a.titre, true, 24);
        // The original body is exported, not the WhatsApp wording. Titles and bullets are plain
        // lines of text, so a title such as "Article 4 — Congés" is recognised as a heading if the
        // file is imported again.
        for (const QString& line : a.corps.split(QLatin1Char('\n')))
            hrmWordParagraph(w, line);
        hrmWordParagraph(w, QString());
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();

    // Tells Word the type of each part in the package; the main document needs its own entry, as
    // the general one for .xml is not specific enough.
    const QByteArray types = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
    // Leads from the package to its main document. The target must match the name given to that
    // part below.
    const QByteArray rels = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");

    const archive::Parts parts{{QStringLiteral("[Content_Types].xml"), types},
                               {QStringLiteral("_rels/.rels"), rels},
                               {QStringLiteral("word/document.xml"), xml}};
    std::optional<QByteArray> bytes = archive::zipParts(parts);
    if (!bytes)
        throw HttpsError::internal(QStringLiteral("Le document Word n'a pas pu être écrit."));
    return *std::move(bytes);
}

QVariant hrmExport(CallContext& ctx)
{
    // Read in the manual's order, which becomes the order of the document.
    const QList<HrmArticle> manual = hrmReadManual(ctx.tx(), ctx.tenant());
    if (manual.isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Le manuel est vide : rien à exporter."));
    return QVariantMap{{QStringLiteral("base64"), QString::fromLatin1(hrmWordDocument(manual).toBase64())},
                       {QStringLiteral("nomFichier"), kHrmExportName}};
}

// The AI's rewording ----------------------------------------------------------------------------

QList<ChatTurn> hrmRewordingPrompt(const HrmArticle& a)
{
    // The bullets asked for here are the ones hrmPieces counts, so a reworded list can still be
    // sent two points a day.
    const QString system = QStringLiteral(
        "Tu réécris un article du manuel de procédures d'une entreprise pour l'envoyer au personnel sur WhatsApp. "
        "Garde tout le sens, chaque règle, chaque chiffre et chaque délai ; n'invente rien. Écris en français simple, "
        "au présent, en phrases courtes, sans titre ni salutation ni signature. Une liste reste une liste, une ligne "
        "par point commençant par « • ». Réponds seulement par le texte réécrit.");
    // The section and the title give the model its context; the instructions ask it not to repeat
    // a title, since the template carries one of its own.
    QString user = a.titre;
    if (!a.section.isEmpty())
        user = a.section + QLatin1Char('\n') + user;
    user += QStringLiteral("\n\n") + a.corps;
    return {{QStringLiteral("system"), system}, {QStringLiteral("user"), user}};
}

QString hrmReworded(QString content)
{
    content = content.trimmed();
    // A model that wraps its answer in a code block.
    if (content.startsWith(QStringLiteral("```"))) {
        // Drops the whole first line, which may hold a language name after the backquotes. When
        // there is no line break, indexOf gives -1 and nothing is removed.
        content = content.mid(content.indexOf(QLatin1Char('\n')) + 1);
        if (content.endsWith(QStringLiteral("```")))
            content.chop(3);
    }
    // Shortened after tidying, so the limit applies to the text as it will be stored.
    return hrmTidyBody(content.trimmed()).left(kHrmMaxReworded);
}

OutsideWait hrmReword(CallContext& ctx)
{
    // Works in three steps: this part reads the article and the provider in the call's
    // transaction, the returned function waits for the AI without touching the store, and the
    // function that one returns writes the result.
    const QString id = args::documentId(ctx.data(), QStringLiteral("id"), QStringLiteral("L'article"));
    const QString path = hrmManualPath(ctx.tenant()) + QLatin1Char('/') + id;
    const std::optional<QVariantMap> stored = ctx.tx().get(path);
    if (!stored)
        throw HttpsError::notFound(QStringLiteral("Cet article n'existe plus."));
    HrmArticle article;
    article.titre = text(*stored, QStringLiteral("titre"));
    article.section = text(*stored, QStringLiteral("section"));
    article.corps = text(*stored, QStringLiteral("corps"));
    // Tests the body and not the earlier rewording: each rewording starts again from the original
    // text, so repeated ones do not drift away from it.
    if (article.corps.trimmed().isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Cet article n'a pas de texte à reformuler."));
    const std::optional<AiProviderAccess> provider = activeChatProvider(ctx.tx());
    if (!provider)
        throw HttpsError::unavailable(
            QStringLiteral("Aucun fournisseur d'IA n'est actif : la reformulation est indisponible pour le moment."));
    const QList<ChatTurn> turns = hrmRewordingPrompt(article);
    // Captures copies and no reference to the context, because it runs after this function has
    // returned.
    return [provider = *provider, turns, path]() -> OutsideFinish {
        const ChatReply reply = chatCompletion(provider, turns, kHrmAiMaxTokens);
        // Throwing here skips the last step, so an earlier rewording remains as it was.
        if (!reply.ok())
            throw HttpsError::unavailable(reply.error.isEmpty()
                                              ? QStringLiteral("Le fournisseur d'IA n'a pas répondu.")
                                              : reply.error);
        return [provider, reply, path](CallContext& ctx) -> QVariant {
            // The article may have been deleted, or the manual imported again, while the provider
            // was answering.
            if (!ctx.tx().exists(path))
                throw HttpsError::notFound(QStringLiteral("Cet article n'existe plus."));
            const QString reworded = hrmReworded(reply.content);
            // Takes effect at the next reading of the queue. A longer or shorter text may change
            // the article's number of sends; an empty one leaves the body in use, and "faits" is
            // then 0.
            ctx.tx().merge(path, {{QStringLiteral("texteEnvoi"), reworded}, {QStringLiteral("reformuleParIA"), true}});
            // The use is recorded even when the rewording came out empty, as the provider did
            // answer.
            writeAiUsage(ctx.tx(), ctx.tenant(), QStringLiteral("rh"), provider, reply);
            return QVariantMap{{QStringLiteral("examines"), 1}, {QStringLiteral("faits"), reworded.isEmpty() ? 0 : 1}};
        };
    };
}

} // namespace

// The names are those the application calls, so renaming one breaks its caller. The rewording is
// registered apart because it waits for an outside service between its reading and its writing.
void addHrManualFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("importerManuelRH"), &hrmImport, Access::by(hrmRequireHr));
    table.add(QStringLiteral("rhExporterManuelWord"), &hrmExport, Access::by(hrmRequireHr));
    table.addOutside(QStringLiteral("rhReformulerArticle"), &hrmReword, Access::by(hrmRequireHr));
    table.add(QStringLiteral("rhEnvoyerExtrait"), &hrmSendExtract, Access::by(hrmRequireHr));
    table.add(QStringLiteral("rhFileEnvoi"), &hrmQueueList, Access::by(hrmRequireHr));
    table.add(QStringLiteral("rhPositionEnvoi"), &hrmMove, Access::by(hrmRequireHr));
}

// The entry point outside the anonymous namespace; it returns the number of workspaces whose
// extract went out in this round.
int hr::sendDueExtracts(Store& backend)
{
    return hrmSendDueExtracts(backend);
}

void startHrExtracts(ServerEnvironment& env, std::vector<Subscription>&)
{
    // Runs at least once a minute, or more often if the option says so. Frequent rounds do not
    // repeat a send, since the day already marked stops them.
    env.every(std::min(kHrmPollMs, env.options().dueWorkPollMs),
              [](Store& backend) { hr::sendDueExtracts(backend); });
}

} // namespace zerya::server
