/*
 * Finds the contacts a campaign addresses, writes its messages in batches and keeps its counters
 * up to date as their delivery becomes known. An audience comes either from a list of phone
 * numbers or from filters run over a compact table of the workspace's conversations. A campaign is
 * then two documents: the counters and, beside them, a queue of conversation ids with a position.
 * Batches move that position and hand back the paths of the messages written, which the delivery
 * checks read again later. Batches and checks both change the same counters, so those they share
 * are moved by increments and not overwritten.
 */
#include "server/outbound/campaigns_send.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/call_context.h"
#include "server/kept_book.h"
#include "server/server_environment.h"
#include "server/outbound/whatsapp_out.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>
#include <numeric>

namespace zerya::server::campaigns {

using namespace zerya::values;
using cloud::FieldValue;

namespace {

// The campaign detail lists at most this many unreached contacts.
constexpr int kCampaignFailureRows = 200;
// Passes over one batch's messages, attempts 0 to 59. Messages still undecided after the last one
// stay counted as sent.
constexpr int kCampaignDeliveryChecks = 60;
// Days after the start of a follow-up for its steps 0 to 3.
constexpr int kCampaignFollowUpDays[] = {1, 3, 7, 14};

QString campaignConversationPath(const QString& tenantId, const QString& conversationId)
{
    return QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, conversationId);
}

// The conversation's id stands in for a phone it does not hold. The email is trimmed here, so one
// made of spaces counts as no email wherever this function decides it, the audience table
// included.
Recipient campaignRecipientOf(const QString& id, const QVariantMap& data)
{
    const QVariantMap business = map(data, QStringLiteral("business"));
    Recipient r;
    r.conversationId = id;
    r.contactName = text(data, QStringLiteral("contactName"));
    r.phone = text(data, QStringLiteral("phone"), id);
    r.email = text(business, QStringLiteral("email")).trimmed();
    r.entreprise = text(business, QStringLiteral("entreprise"));
    return r;
}

// Only a real boolean marks a stage as lost: the type is tested first, because QVariant would also
// turn a number or a text into true. Names are trimmed to match the stages in the audience cells,
// which are trimmed too.
QSet<QString> campaignLostStages(ServerTransaction& tx, const QString& tenantId)
{
    QSet<QString> out;
    for (const auto& doc : tx.list(QStringLiteral("tenants/%1/stages").arg(tenantId))) {
        if (doc.data.value(QStringLiteral("isLost")).typeId() == QMetaType::Bool
            && doc.data.value(QStringLiteral("isLost")).toBool())
            out.insert(text(doc.data, QStringLiteral("name")).trimmed());
    }
    return out;
}

// The follow-up of a conversation once its due step was sent, as marking it
// done in the application moves it.
QVariantMap campaignFollowUpAdvance(const QVariantMap& conversation, const QDateTime& now)
{
    // 3 is the last index of kCampaignFollowUpDays, so the bound below both ends the follow-up and
    // protects the array access. From stage 1 the next is 2, due 7 days after the start; from
    // stage 3 it would be 4, so the follow-up is switched off and its due date removed.
    const int next = int(integer(conversation, QStringLiteral("followUpStage"))) + 1;
    if (next > 3)
        return {{QStringLiteral("followUpActive"), false}, {QStringLiteral("followUpDueAt"), FieldValue::deleteField()}};
    // Steps are dated from the start, not from the previous send, so a late send does not push the
    // later ones back. The new date may therefore already be past: started on the 1st, with stage
    // 0 sent on the 10th, stage 1 is due on the 4th.
    const QDateTime started = optionalDate(conversation, QStringLiteral("followUpStartedAt")).value_or(now);
    return {{QStringLiteral("followUpStage"), next},
            {QStringLiteral("followUpDueAt"), started.toUTC().addDays(kCampaignFollowUpDays[next])}};
}

QVariantMap campaignFailureEntry(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                                 const QString& error)
{
    // A conversation that no longer exists still gives an entry, built from an empty map.
    const QVariantMap conversation =
        tx.get(campaignConversationPath(tenantId, conversationId)).value_or(QVariantMap());
    return {{QStringLiteral("convId"), conversationId},
            {QStringLiteral("name"), text(conversation, QStringLiteral("contactName"))},
            {QStringLiteral("error"), error}};
}

// Declared ahead because the two functions call each other: a pass that leaves messages undecided
// schedules the next one.
void campaignDeliveryCheck(ServerEnvironment* env, QString tenantId, QString campaignId, QStringList paths,
                           int attempt, int delayMs);

// One pass over the messages still followed. A message with a final status is counted and left out
// of the next pass, which is what keeps the increments from counting it twice.
void campaignDeliveryRun(ServerEnvironment* env, Store& backend, const QString& tenantId,
                         const QString& campaignId, const QStringList& paths, int attempt)
{
    ServerTransaction tx(backend);
    const QString path = campaignPath(tenantId, campaignId);
    const std::optional<QVariantMap> campaign = tx.get(path);
    // Returning here also ends the chain of checks, since the next one is scheduled at the bottom.
    if (!campaign)
        return;
    qint64 delivered = 0, read = 0, failed = 0;
    QVariantList failures;
    // Starts from the rows already stored, so the limit holds for the campaign as a whole and not
    // per pass or per batch.
    qint64 failureRows = list(*campaign, QStringLiteral("failedContacts")).size();
    QStringList onTheirWay;
    for (const QString& messagePath : paths) {
        const std::optional<QVariantMap> message = tx.get(messagePath);
        // A message that is gone is neither counted nor followed further.
        if (!message)
            continue;
        const QString status = text(*message, QStringLiteral("status"));
        // A read message was necessarily delivered, so it adds to both counters: two messages
        // delivered and one read give delivered 3 and read 1.
        if (status == u"delivered" || status == u"read") {
            ++delivered;
            if (status == u"read")
                ++read;
        } else if (status == u"failed") {
            ++failed;
            if (failureRows < kCampaignFailureRows) {
                ++failureRows;
                // Splitting tenants/T/conversations/C/messages/M on the slashes puts C at index 3,
                // so this depends on the shape of the paths sendNextBatch builds.
                const QString conversationId = messagePath.section(QLatin1Char('/'), 3, 3);
                QString error = text(*message, QStringLiteral("error"));
                if (error.isEmpty())
                    error = QStringLiteral("Message refusé par WhatsApp.");
                failures << campaignFailureEntry(tx, tenantId, conversationId, error);
            }
        } else {
            onTheirWay << messagePath;
        }
    }
    // Without a newly settled message nothing is written or committed.
    if (delivered + failed > 0) {
        // sendNextBatch counted these messages as sent when it wrote them, so a failure learnt
        // later moves from one counter to the other: 10 sent with 2 failing become sent 8 and
        // failed 2.
        QVariantMap counts{{QStringLiteral("delivered"), FieldValue::increment(delivered)},
                           {QStringLiteral("read"), FieldValue::increment(read)},
                           {QStringLiteral("failed"), FieldValue::increment(failed)},
                           // A message that failed was never sent.
                           {QStringLiteral("sent"), FieldValue::increment(-failed)}};
        if (!failures.isEmpty())
            counts.insert(QStringLiteral("failedContacts"), FieldValue::arrayUnion(failures));
        tx.update(path, counts);
        tx.commit();
    }
    // The floor of 200 ms keeps the passes apart even when the configured delay is zero. Only the
    // undecided messages go on to the next pass.
    if (!onTheirWay.isEmpty() && attempt + 1 < kCampaignDeliveryChecks)
        campaignDeliveryCheck(env, tenantId, campaignId, onTheirWay, attempt + 1,
                              std::max(200, env->options().deliveredDelayMs));
}

void campaignDeliveryCheck(ServerEnvironment* env, QString tenantId, QString campaignId, QStringList paths,
                           int attempt, int delayMs)
{
    // The strings are captured by copy because the task runs after the caller has returned. env is
    // captured as a bare pointer, so the environment must outlive its scheduled tasks, and the
    // store is the one handed to the task when it runs.
    env->schedule(delayMs, [env, tenantId, campaignId, paths, attempt](Store& backend) {
        campaignDeliveryRun(env, backend, tenantId, campaignId, paths, attempt);
    });
}

} // namespace

int tzOffsetArgument(const QVariantMap& data)
{
    // Qt gives the offset in seconds, positive east of UTC, and the rest of the code wants
    // minutes: 7200 becomes 120. The server's own offset serves callers that send none.
    const int local = QDateTime::currentDateTime().offsetFromUtc() / 60;
    return int(args::integer(data, QStringLiteral("tzOffset"), local, -900, 900, QStringLiteral("Le décalage horaire")));
}

// Keeps the ASCII digits and drops the rest, so two spellings of a number compare equal: "+12
// 34-56 78" gives "12345678". Fewer than 8 digits give an empty string, which callers take as no
// number.
QString phoneDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits.size() >= 8 ? digits : QString();
}

namespace {

constexpr qint64 kAudienceDayMs = 86'400'000;
// Marks a missing date. Zero could not serve, being a real moment, the start of 1970.
constexpr qint64 kAudienceNoTime = std::numeric_limits<qint64>::min();

// A calendar day as a number (days since 1970-01-01), in the caller's
// calendar, without a date object per conversation.
qint64 audienceDayOf(qint64 ms, int tzOffsetMinutes)
{
    // Division in C++ rounds towards zero, so negative times need the second form to round down:
    // with no offset, -1 ms belongs to day -1, where a plain division would give day 0. With an
    // offset of 60, 23:30 UTC already falls on the next day.
    const qint64 local = ms + qint64(tzOffsetMinutes) * 60'000;
    return local >= 0 ? local / kAudienceDayMs : -((-local + kAudienceDayMs - 1) / kAudienceDayMs);
}

// What the audience's filters read of one conversation; its texts as
// numbers of its workspace's table of words.
struct AudienceCell {
    bool reachable = false; // neither blocked nor with an invalid number
    bool followUpActive = false;
    bool followUpBlocked = false;
    bool worker = false;
    bool hasEmail = false;
    // The numbers stay at -1 in a cell that is not reachable, because cellOf stops before filling
    // them.
    int assignedTo = -1;
    int stage = -1; // trimmed
    int city = -1;
    qint64 followUpDueAt = kAudienceNoTime;
    qint64 createdAt = kAudienceNoTime;
    qint64 lastAt = 0; // of its last message, for the order
};

// Every conversation of a workspace as the audience reads it.
struct AudienceTable {
    // cells and ids run in parallel and index is their inverse: the id at position n maps to n.
    // Every change must touch all three. Positions carry no meaning beyond that, since a removal
    // reorders them.
    std::vector<AudienceCell> cells;
    QStringList ids;                 // beside the cells
    QHash<QString, qsizetype> index; // id → cell
    QHash<QString, int> words;

    // Gives equal texts the same number, counting up from 0 as new ones come in. Numbers are not
    // taken back when a conversation goes, so those held by other cells stay valid. The empty text
    // gets a number too, which gives a reachable cell without a stage a usable one.
    int word(const QString& text)
    {
        const auto it = words.constFind(text);
        if (it != words.cend())
            return *it;
        const int n = int(words.size());
        words.insert(text, n);
        return n;
    }
    int known(const QString& text) const { return words.value(text, -2); } // -2: no cell has it

    // Not const, because reading a conversation may add words to the table. An unreachable
    // conversation returns early with the defaults, and the filter must test reachable before it
    // uses any other field.
    AudienceCell cellOf(const QString& id, const QVariantMap& data)
    {
        AudienceCell c;
        c.reachable = !flag(data, QStringLiteral("blocked")) && !flag(data, QStringLiteral("invalidPhone"));
        if (!c.reachable)
            return c;
        c.assignedTo = word(text(data, QStringLiteral("assignedTo")));
        c.stage = word(text(data, QStringLiteral("stage")).trimmed());
        c.city = word(text(data, QStringLiteral("city")));
        c.followUpActive = flag(data, QStringLiteral("followUpActive"));
        c.followUpBlocked = flag(data, QStringLiteral("followUpBlocked"));
        if (const std::optional<QDateTime> due = optionalDate(data, QStringLiteral("followUpDueAt")))
            c.followUpDueAt = due->toMSecsSinceEpoch();
        if (const std::optional<QDateTime> arrived = optionalDate(data, QStringLiteral("createdAt")))
            c.createdAt = arrived->toMSecsSinceEpoch();
        c.worker = flag(data, QStringLiteral("worker"));
        // Asks the recipient builder instead of the raw field, so the filter and the recipient
        // agree on what an email is.
        c.hasEmail = !campaignRecipientOf(id, data).email.isEmpty();
        // Without a last message the time is the start of 1970, which sorts the conversation
        // behind those with a later date.
        c.lastAt = asOptionalDate(data.value(QStringLiteral("lastMessageTime")))
                       .value_or(QDateTime::fromMSecsSinceEpoch(0))
                       .toMSecsSinceEpoch();
        return c;
    }

    // Adds, replaces or removes one conversation, depending on whether there is a document now and
    // whether the id is known. Removing an unknown id does nothing.
    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        const auto it = index.constFind(id);
        if (now) {
            // cellOf changes the words but not index, so the iterator found above is still valid
            // afterwards.
            AudienceCell cell = cellOf(id, *now);
            if (it != index.cend()) {
                cells[size_t(*it)] = cell;
                return;
            }
            // The position is the size before the cell is pushed, so this must come first.
            index.insert(id, qsizetype(cells.size()));
            cells.push_back(cell);
            ids.append(id);
            return;
        }
        if (it == index.cend())
            return;
        // The last cell takes the place of the one gone.
        const qsizetype at = *it;
        const qsizetype last = qsizetype(cells.size()) - 1;
        // The position was copied beforehand, as erasing ends the iterator's validity.
        index.erase(it);
        if (at != last) {
            // With ids A, B, C, removing A moves C to position 0, leaves C, B and sets C's index
            // to 0. This avoids shifting the cells and renumbering the ids behind the gap. When
            // the last one goes, there is nothing to move.
            cells[size_t(at)] = cells.back();
            ids[at] = ids.at(last);
            index[ids.at(at)] = at;
        }
        cells.pop_back();
        ids.removeLast();
    }
};

using AudienceBook = KeptBook<AudienceTable>;
// startAudienceBook registers the book under this name and selectAudience looks it up by it, so
// both must use the same one.
const QString kAudienceBookName = QStringLiteral("audienceBook");

// The filters of one query over a table, and what they counted.
class AudienceFilter {
public:
    // Keeps references to the query, the table and the numbers, which must outlive the filter. The
    // lost stages are only read here.
    AudienceFilter(const AudienceQuery& query, const AudienceTable& table, const QSet<QString>& numbers,
                   const QSet<QString>& lostStages, const QDateTime& now)
        : m_query(query), m_table(table), m_numbers(numbers),
          m_today(audienceDayOf(now.toMSecsSinceEpoch(), query.tzOffsetMinutes)),
          m_endOfToday((m_today + 1) * kAudienceDayMs - qint64(query.tzOffsetMinutes) * 60'000),
          m_ageBound(query.minDays || query.maxDays)
    {
        // One entry per known word, so that a cell's stage number is a direct index. The sizes are
        // fixed now: the table must be filled before the filter is built and must gain no words
        // while it is used. Stages the table does not know are skipped, as no cell can have them.
        m_asked.assign(size_t(table.words.size()), false);
        m_lost.assign(size_t(table.words.size()), false);
        for (const QString& stage : query.stages)
            if (const int w = table.known(stage); w >= 0)
                m_asked[size_t(w)] = true;
        for (const QString& stage : lostStages)
            if (const int w = table.known(stage); w >= 0)
                m_lost[size_t(w)] = true;
        // An owner no cell has becomes -2 and so matches nobody, while -1 goes with an empty query
        // field, for which admits skips the test.
        m_owner = query.ownerUid.isEmpty() ? -1 : table.known(query.ownerUid);
        m_city = query.city.isEmpty() ? -1 : table.known(query.city);
    }

    // Whether cell i gets the message; its age in days when known.
    bool admits(qsizetype i, Audience& audience, std::optional<int>& days) const
    {
        const AudienceCell& c = m_table.cells[size_t(i)];
        // Must stay first: an unreachable cell has stage -1, which would index outside the vectors
        // below.
        if (!c.reachable)
            return false;
        if (!m_query.ownerUid.isEmpty() && c.assignedTo != m_owner)
            return false;
        // The numbers are compared with the conversation ids, not with a phone field. An empty set
        // means no restriction.
        if (!m_numbers.isEmpty() && !m_numbers.contains(m_table.ids.at(i)))
            return false;
        // The order of the tests defines the counters. The total covers the reachable contacts
        // within the owner and the numbers, before the other filters.
        ++audience.total;
        const bool asked = m_asked[size_t(c.stage)];
        if (!m_query.stages.isEmpty() && !asked)
            return false;
        if (!m_query.city.isEmpty() && c.city != m_city)
            return false;
        if (m_query.followUpDue) {
            if (!c.followUpActive || c.followUpBlocked)
                return false;
            // The end of today is exclusive: a step due later today passes, one due at the coming
            // midnight does not.
            if (c.followUpDueAt == kAudienceNoTime || c.followUpDueAt >= m_endOfToday)
                return false;
        }
        // The caller reuses one variable for all cells, so the previous age has to be cleared. The
        // earlier returns leave it as it was, which is why it may be read only after a true
        // result.
        days.reset();
        // Calendar days in the caller's zone, not spans of 24 hours: an arrival at 23:59 yesterday
        // is 1 day old at 00:01 today.
        if (c.createdAt != kAudienceNoTime)
            days = int(m_today - audienceDayOf(c.createdAt, m_query.tzOffsetMinutes));
        if (m_ageBound) {
            // An unknown arrival date excludes a contact only when an age is asked for, and is
            // then counted apart so that the gap can be explained.
            if (!days) {
                ++audience.noDate;
                return false;
            }
            // Both bounds are inclusive: 3 to 7 admits ages 3 and 7.
            if ((m_query.minDays && *days < *m_query.minDays) || (m_query.maxDays && *days > *m_query.maxDays))
                return false;
        }
        ++audience.filtered;
        // A lost stage keeps its contacts out unless the query names that stage itself. From here
        // on the exclusions come off the filtered count: 10 filtered with 2 lost and 1 worker
        // leave net 7.
        if (m_lost[size_t(c.stage)] && !asked) {
            ++audience.lost;
            return false;
        }
        if (c.worker) {
            ++audience.workers;
            return false;
        }
        // Contacts dropped for want of an email have no counter of their own; they show as the
        // remaining gap between filtered and net.
        if (m_query.withEmailOnly && !c.hasEmail)
            return false;
        ++audience.net;
        return true;
    }

private:
    const AudienceQuery& m_query;
    const AudienceTable& m_table;
    const QSet<QString>& m_numbers;
    std::vector<bool> m_asked;
    std::vector<bool> m_lost;
    int m_owner = -1;
    int m_city = -1;
    // Has to stay declared before m_endOfToday, whose initialiser reads it: members are
    // initialised in the order of declaration.
    qint64 m_today;
    // The next local midnight as UTC milliseconds. With an offset of 60 that is 23:00 UTC.
    qint64 m_endOfToday;
    // True as soon as a bound is set, even to 0, so a minimum of 0 days still leaves out contacts
    // without a date.
    bool m_ageBound;
};

// The admitted cells, newest first as the application lists them, the
// identifiers' bytes (the store's order) breaking ties; only the first
// `first` of them in order (all: negative).
QList<qsizetype> audienceNewestFirst(const AudienceTable& table, QList<qsizetype> admitted, qsizetype first)
{
    QHash<qsizetype, QByteArray> bytes; // only for the ties met
    const auto before = [&](qsizetype a, qsizetype b) {
        const qint64 ta = table.cells[size_t(a)].lastAt;
        const qint64 tb = table.cells[size_t(b)].lastAt;
        if (ta != tb)
            return ta > tb;
        auto ia = bytes.find(a);
        if (ia == bytes.end())
            ia = bytes.insert(a, table.ids.at(a).toUtf8());
        auto ib = bytes.find(b);
        if (ib == bytes.end())
            ib = bytes.insert(b, table.ids.at(b).toUtf8());
        return *ia < *ib;
    };
    // Orders just the part that is wanted and drops the rest, which is cheaper than a full sort
    // when a few are taken from a large audience.
    if (first >= 0 && first < admitted.size()) {
        std::partial_sort(admitted.begin(), admitted.begin() + first, admitted.end(), before);
        admitted.resize(first);
    } else {
        std::sort(admitted.begin(), admitted.end(), before);
    }
    return admitted;
}

} // namespace

Recipient recipientOf(const QString& conversationId, const QVariantMap& conversation)
{
    return campaignRecipientOf(conversationId, conversation);
}

// Once the book is running, selectAudience can answer counts and ids from it; when it finds none,
// it lists the conversations itself.
void startAudienceBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    AudienceBook::start(env, kAudienceBookName, QStringLiteral("conversations"), out);
}

// The counts cover the full audience even when firstIds shortens the list that comes back. For a
// query by numbers the recipients keep the order of the numbers and firstIds plays no part.
Audience selectAudience(ServerTransaction& tx, const QString& tenantId, const AudienceQuery& query,
                        const QDateTime& now, AudienceDetail detail, const ServerEnvironment* env, qsizetype firstIds)
{
    Audience audience;
    const QString conversations = QStringLiteral("tenants/%1/conversations").arg(tenantId);

    QSet<QString> numbers;
    QStringList numberOrder;
    // The list keeps the order the set would lose. A number given twice in different spellings is
    // kept once, and entries without enough digits are dropped.
    for (const QString& phone : query.phones) {
        const QString digits = phoneDigits(phone);
        if (!digits.isEmpty() && !numbers.contains(digits)) {
            numbers.insert(digits);
            numberOrder << digits;
        }
    }

    if (query.fromNumbers) {
        // A file's numbers: conversations are made for the ones not known yet.
        QSet<QString> seen;
        for (const QString& digits : std::as_const(numberOrder)) {
            const QString id = conversationIdForPhone(digits);
            // Different digits may lead to the same conversation, hence the second set. An id with
            // a slash would make the path name another document.
            if (id.isEmpty() || id.contains(QLatin1Char('/')) || seen.contains(id))
                continue;
            seen.insert(id);
            const std::optional<QVariantMap> doc = tx.get(conversations + QLatin1Char('/') + id);
            if (doc) {
                if (flag(*doc, QStringLiteral("blocked")))
                    continue;
                if (!query.ownerUid.isEmpty() && text(*doc, QStringLiteral("assignedTo")) != query.ownerUid)
                    continue;
                audience.recipients << campaignRecipientOf(id, *doc);
            } else {
                // An unknown number belongs to nobody, so a query limited to one owner leaves it
                // out.
                if (!query.ownerUid.isEmpty())
                    continue;
                Recipient r;
                r.conversationId = id;
                r.phone = digits;
                audience.recipients << r;
            }
        }
        // No further filter applies here, so the three counts are equal: 5 distinct new numbers
        // plus 1 blocked contact give 5 for each.
        audience.total = audience.filtered = audience.net = audience.recipients.size();
        // Read already: the recipients stay beside their identifiers.
        if (detail == AudienceDetail::Ids) {
            for (const Recipient& r : std::as_const(audience.recipients)) {
                audience.ids << r.conversationId;
                audience.days << r.days;
            }
        }
        return audience;
    }

    const QSet<QString> lost = campaignLostStages(tx, tenantId);
    // The cells hold no names or phones, so full recipients need the documents themselves and
    // bypass the book.
    const std::shared_ptr<AudienceBook> book =
        env && detail != AudienceDetail::Recipients ? AudienceBook::find(*env, kAudienceBookName) : nullptr;
    std::optional<AudienceTable> read;
    QHash<QString, QVariantMap> docs; // of the recipients, when they are asked for
    if (!book) {
        read.emplace();
        for (const auto& doc : tx.list(conversations)) {
            read->move(doc.path, doc.data);
            if (detail == AudienceDetail::Recipients)
                docs.insert(doc.id, doc.data);
        }
    }
    // The table is used by reference: either the book, held by the shared pointer, or the local
    // copy must live until the end of the function.
    const AudienceTable& table = book ? book->of(tenantId, tx.store()) : *read;
    const AudienceFilter filter(query, table, numbers, lost, now);

    QList<qsizetype> admitted;
    QHash<qsizetype, std::optional<int>> ages;
    std::optional<int> days;
    for (qsizetype i = 0; i < qsizetype(table.cells.size()); ++i) {
        // admits has to run first even when only counts are wanted, since it is the call that
        // fills them.
        if (!filter.admits(i, audience, days) || detail == AudienceDetail::Counts)
            continue;
        admitted << i;
        // A cell without an age is simply absent, and looking it up later gives an empty optional,
        // so ids and days keep the same length.
        if (days)
            ages.insert(i, days);
    }
    if (detail == AudienceDetail::Counts)
        return audience;
    for (const qsizetype i : audienceNewestFirst(table, std::move(admitted), firstIds)) {
        const QString& id = table.ids.at(i);
        if (detail == AudienceDetail::Ids) {
            audience.ids << id;
            audience.days << ages.value(i);
        } else {
            Recipient r = campaignRecipientOf(id, docs.value(id));
            r.days = ages.value(i);
            audience.recipients << std::move(r);
        }
    }
    return audience;
}

QVariantMap templateMessage(const TemplateSend& send, const QString& campaignId)
{
    // A free text takes precedence: the template's fields are then ignored altogether.
    if (!send.freeText.isEmpty()) {
        QVariantMap message{{QStringLiteral("type"), QStringLiteral("text")},
                            {QStringLiteral("text"), send.freeText},
                            {QStringLiteral("agentName"), send.agentName}};
        if (!campaignId.isEmpty())
            message.insert(QStringLiteral("campaignId"), campaignId);
        return message;
    }
    // The language falls back to French, and the text to the template's name when no rendered body
    // is given.
    QVariantMap message{
        {QStringLiteral("type"), QStringLiteral("template")},
        {QStringLiteral("templateName"), send.templateName},
        {QStringLiteral("templateLang"), send.templateLang.isEmpty() ? QStringLiteral("fr") : send.templateLang},
        {QStringLiteral("text"),
         send.renderedBody.isEmpty() ? QStringLiteral("📋 ") + send.templateName : send.renderedBody},
        {QStringLiteral("agentName"), send.agentName},
    };
    if (!send.params.isEmpty())
        message.insert(QStringLiteral("templateParams"), send.params);
    if (!send.header.isEmpty())
        message.insert(QStringLiteral("templateHeader"), send.header);
    if (!send.footer.isEmpty())
        message.insert(QStringLiteral("templateFooter"), send.footer);
    if (!send.buttons.isEmpty())
        message.insert(QStringLiteral("templateButtons"), send.buttons);

    // What the platform needs to fill the template, in its own format.
    QVariantList components;
    if (!send.headerImageUrl.isEmpty()) {
        const QVariantMap image{{QStringLiteral("type"), QStringLiteral("image")},
                                {QStringLiteral("image"), QVariantMap{{QStringLiteral("link"), send.headerImageUrl}}}};
        components << QVariantMap{{QStringLiteral("type"), QStringLiteral("header")},
                                  {QStringLiteral("parameters"), QVariantList{image}}};
    }
    if (!send.params.isEmpty()) {
        QVariantList parameters;
        // The parameters are positional, so their order must follow that of the placeholders in
        // the template's body.
        for (const QString& p : send.params)
            parameters << QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), p}};
        components << QVariantMap{{QStringLiteral("type"), QStringLiteral("body")},
                                  {QStringLiteral("parameters"), parameters}};
    }
    // A template with neither a header image nor parameters goes out without this key.
    if (!components.isEmpty())
        message.insert(QStringLiteral("templateComponents"), components);
    if (!campaignId.isEmpty())
        message.insert(QStringLiteral("campaignId"), campaignId);
    return message;
}

QString campaignPath(const QString& tenantId, const QString& campaignId)
{
    return QStringLiteral("tenants/%1/campaigns/%2").arg(tenantId, campaignId);
}

QString campaignQueuePath(const QString& tenantId, const QString& campaignId)
{
    // The queue lives in a document of its own, so reading a campaign does not load its list of
    // ids.
    return campaignPath(tenantId, campaignId) + QStringLiteral("/queue/recipients");
}

void createCampaign(ServerTransaction& tx, const QString& tenantId, const QString& campaignId,
                    const CampaignStart& start, const QStringList& conversationIds)
{
    // The counters must exist as numbers from zero because later writes add to them. remaining
    // comes from the ids actually queued, while recipients is the figure the caller gives.
    tx.set(campaignPath(tenantId, campaignId),
           {{QStringLiteral("channel"), start.channel},
            {QStringLiteral("templateName"), start.templateName},
            {QStringLiteral("templateLang"), start.templateLang},
            {QStringLiteral("audience"), start.audience},
            {QStringLiteral("city"), start.city},
            {QStringLiteral("recipients"), start.recipients},
            {QStringLiteral("sent"), 0},
            {QStringLiteral("delivered"), 0},
            {QStringLiteral("read"), 0},
            {QStringLiteral("failed"), 0},
            {QStringLiteral("noDate"), start.noDate},
            {QStringLiteral("remaining"), qint64(conversationIds.size())},
            {QStringLiteral("failedContacts"), QVariantList()},
            {QStringLiteral("at"), FieldValue::serverTimestamp()},
            {QStringLiteral("byUid"), start.byUid},
            {QStringLiteral("byName"), start.byName},
            {QStringLiteral("source"), start.source}});
    // next is the index of the first id not handled yet.
    tx.set(campaignQueuePath(tenantId, campaignId),
           {{QStringLiteral("ids"), conversationIds}, {QStringLiteral("next"), 0}});
}

// Nothing is committed here: the caller's commit has to carry the messages, the counters and the
// queue's position together, or a batch could be repeated or lost.
BatchOutcome sendNextBatch(ServerTransaction& tx, const QString& tenantId, const QString& campaignId,
                           const TemplateSend& send, int count)
{
    BatchOutcome out;
    const QString path = campaignPath(tenantId, campaignId);
    const QString queuePath = campaignQueuePath(tenantId, campaignId);
    const QVariantMap queue = tx.get(queuePath).value_or(QVariantMap());
    const QStringList ids = stringList(queue, QStringLiteral("ids"));
    // Clamping keeps the position inside the list whatever is stored, and a missing queue gives an
    // empty batch.
    const int first = int(std::clamp<qint64>(integer(queue, QStringLiteral("next")), 0, ids.size()));
    // With 250 ids, next at 200 and a count of 100, the batch runs from 200 to 250 and leaves 0. A
    // negative count sends nothing, and the 64-bit sum cannot overflow.
    const int end = int(std::min<qint64>(ids.size(), qint64(first) + std::max(0, count)));
    qint64 failureRows = list(tx.get(path).value_or(QVariantMap()), QStringLiteral("failedContacts")).size();
    const QDateTime now = zerya::now().toUTC();
    // Built once, as the content is the same for every recipient of the batch.
    const QVariantMap message = templateMessage(send, campaignId);

    QVariantList failures;
    for (int i = first; i < end; ++i) {
        const QString conversationId = ids.at(i);
        const QString conversationPath = campaignConversationPath(tenantId, conversationId);
        // A refusal raised as HttpsError is recorded against its recipient and the batch goes on;
        // any other exception leaves the function.
        try {
            const QString messageId = writeOutgoingMessage(tx, tenantId, conversationId, message);
            out.messagePaths << conversationPath + QStringLiteral("/messages/") + messageId;
            ++out.queued;
            QVariantMap after;
            if (!send.tagWithStage.isEmpty()) {
                after.insert(QStringLiteral("stage"), send.tagWithStage);
                after.insert(QStringLiteral("stageAt"), FieldValue::serverTimestamp());
            }
            if (send.advanceFollowUp)
                after.insert(campaignFollowUpAdvance(tx.get(conversationPath).value_or(QVariantMap()), now));
            // The stage and the follow-up are gathered first so that one write carries both.
            if (!after.isEmpty())
                tx.merge(conversationPath, after);
        } catch (const HttpsError& e) {
            ++out.failed;
            if (failureRows < kCampaignFailureRows) {
                ++failureRows;
                failures << campaignFailureEntry(tx, tenantId, conversationId, e.message());
            }
        }
    }
    // The first two are added to what is stored, while remaining is set outright from the new
    // position. With 48 queued and 2 failed, sent grows by 48 and failed by 2.
    QVariantMap counts{{QStringLiteral("sent"), FieldValue::increment(qint64(out.queued))},
                       {QStringLiteral("failed"), FieldValue::increment(qint64(out.failed))},
                       {QStringLiteral("remaining"), qint64(ids.size() - end)}};
    if (!failures.isEmpty())
        counts.insert(QStringLiteral("failedContacts"), FieldValue::arrayUnion(failures));
    tx.update(path, counts);
    // Moves past failed recipients as well, so a later batch does not try them again.
    tx.update(queuePath, {{QStringLiteral("next"), end}});
    out.remaining = ids.size() - end;
    return out;
}

// Call it once the batch is committed: a check that does not find a message stops following it.
void followDelivery(ServerEnvironment& env, const QString& tenantId, const QString& campaignId,
                    const QStringList& messagePaths)
{
    if (messagePaths.isEmpty())
        return;
    const ServerOptions& options = env.options();
    // The first check waits for both configured delays plus a margin of 50 ms: delays of 100 and
    // 300 give 450.
    campaignDeliveryCheck(&env, tenantId, campaignId, messagePaths, 0,
                          options.sentDelayMs + options.deliveredDelayMs + 50);
}

QString describeAudience(const AudienceQuery& query)
{
    if (query.fromNumbers) {
        // Counts distinct usable numbers by the same digits rule as selectAudience. The audience
        // itself may be smaller, since blocked contacts are left out there.
        QSet<QString> numbers;
        for (const QString& phone : query.phones) {
            if (const QString digits = phoneDigits(phone); !digits.isEmpty())
                numbers.insert(digits);
        }
        return QStringLiteral("Fichier de %1 numéro(s)").arg(numbers.size());
    }
    QStringList parts;
    if (query.followUpDue)
        parts << QStringLiteral("Relances dues");
    if (query.stages.size() == 1) {
        parts << QStringLiteral("Étape « %1 »").arg(query.stages.first());
    } else if (!query.stages.isEmpty()) {
        QStringList quoted;
        for (const QString& s : query.stages)
            quoted << QStringLiteral("« %1 »").arg(s);
        parts << QStringLiteral("Étapes ") + quoted.join(QStringLiteral(", "));
    }
    if (query.minDays && query.maxDays)
        parts << QStringLiteral("arrivés il y a %1 à %2 j").arg(*query.minDays).arg(*query.maxDays);
    else if (query.minDays)
        parts << QStringLiteral("arrivés il y a au moins %1 j").arg(*query.minDays);
    else if (query.maxDays)
        parts << QStringLiteral("arrivés il y a au plus %1 j").arg(*query.maxDays);
    // With an age bound set, a single part can only be the age, which needs a subject in front: a
    // minimum of 3 days alone reads "Tous les contacts · arrivés il y a au moins 3 j".
    if (parts.isEmpty() || (parts.size() == 1 && (query.minDays || query.maxDays)))
        parts.prepend(QStringLiteral("Tous les contacts"));
    return parts.join(QStringLiteral(" · "));
}

} // namespace zerya::server::campaigns
