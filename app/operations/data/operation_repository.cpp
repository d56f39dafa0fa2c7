/*
 * Registers sales and payments through server functions, and reads or watches the resulting
 * operations in the document store. A sale becomes one request map carrying its own key;
 * registerRequest calls the server with it or leaves it to the local queue, and outboxKinds
 * supplies the functions that send queued maps again unchanged. For sales and payments a network
 * failure leads to the queue, while any other error is thrown to the caller. Reads come as lists
 * with a limit, as whole periods built page by page on the thread pool, or as streams, where
 * several branch groups are merged into one value.
 */
#include "operations/data/operation_repository.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/ids.h"
#include "base/stream_background.h"
#include "base/timeout.h"
#include "common/cloud/network_service.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "common/services/document_numbers.h"
#include "operations/data/operation_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "store/daos/outbox_dao.h"


#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <exception>
#include <vector>

namespace zerya::data {

using cloud::FilterOp;

namespace {

// The functions of the direct calls and of their replays from the queue.
const QString kOpsFnRegisterOperation = QStringLiteral("registerOperation");
const QString kOpsFnRegisterPayment = QStringLiteral("registerPayment");

// A queued request sent again as it was queued; the reply is not needed.
QCoro::Task<void> opsRejouer(QString function, QVariantMap request)
{
    // A client of its own, so a replay needs no repository to be alive. The arguments are taken by
    // value because they must live in the coroutine's frame while the call is awaited.
    const CallableClient client;
    co_await client.call(std::move(function), std::move(request));
}

const QString& opsNiReseauNiFile()
{
    static const QString s = QStringLiteral("Vente non enregistrée : ni réseau, ni file locale disponible.");
    return s;
}

QList<models::FieldOperation> opsRead(const cloud::QuerySnapshot& snap)
{
    QList<models::FieldOperation> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::FieldOperation::fromMap(doc.id, doc.data);
    return out;
}

// Read newest first with a limit: a full page means older ones may be missing.
OperationsLues opsCapped(const cloud::QuerySnapshot& snap, int limit)
{
    OperationsLues out;
    out.operations = opsRead(snap);
    // With a limit of 500, 499 records leave the flag false and 500 set it, even if the store
    // holds no more than those. `changees` stays unset here; only opsCappedBetween fills it.
    out.tronque = out.operations.size() >= limit;
    return out;
}

// Adds to the capped list the ids that this snapshot added or modified. If A was added, B modified
// and C removed, `changees` is {A, B}; C is simply absent from the list. The set is present even
// when empty, which tells "nothing changed" apart from "not known".
OperationsLues opsCappedBetween(const cloud::QuerySnapshot& snap)
{
    OperationsLues out = opsCapped(snap, OperationRepository::kBetweenLimit);
    QSet<QString> changees;
    for (const cloud::DocumentChange& c : snap.docChanges)
        if (c.type != cloud::DocumentChangeType::Removed)
            changees.insert(c.doc.id);
    out.changees = std::move(changees);
    return out;
}

// Milliseconds since the epoch, so one second past it gives 1000. Without a date the result is a
// null value, and the request still carries the dueDate key.
QVariant opsDueDate(const std::optional<QDateTime>& dueDate)
{
    if (!dueDate)
        return QVariant();
    return dueDate->toMSecsSinceEpoch();
}

} // namespace

// A missing `file` is allowed: mettreEnFile then answers false, and a sale or payment that cannot
// reach the server ends in an error instead of being queued.
OperationRepository::OperationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                         CallableClient client, MiseEnFileArgent file)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
    , m_file(std::move(file))
{
}

// Pairs each queued kind with the server function of its direct call. The kinds must match those
// given to mettreEnFile, and the payload is sent as it was stored, so the key inside it is the one
// of the first attempt. The lambdas capture nothing and can outlive any repository.
QList<sync::OutboxKind> OperationRepository::outboxKinds()
{
    sync::OutboxKind sale;
    sale.kind = db::outbox_kind::registerOperation;
    sale.replay = [](sync::OutboxRequest request) {
        return opsRejouer(kOpsFnRegisterOperation, std::move(request.payload));
    };
    sync::OutboxKind payment;
    payment.kind = db::outbox_kind::registerPayment;
    payment.replay = [](sync::OutboxRequest request) {
        return opsRejouer(kOpsFnRegisterPayment, std::move(request.payload));
    };
    return {sale, payment};
}

// The sale's key: the current time in milliseconds written in base 36, then six random characters.
// For example 1700000000000 gives "LOYW3V28", followed by something like "K7QM2X". The time part
// keeps keys from different milliseconds apart; the random part separates those made within the
// same one.
QString OperationRepository::newIu()
{
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString iu = QString::number(zerya::now().toMSecsSinceEpoch(), 36).toUpper();
    QRandomGenerator* random = QRandomGenerator::system();
    // The alphabet holds exactly 32 characters, without I, O, 0 and 1, and bounded(32) yields 0 to
    // 31. Changing the alphabet's length means changing this bound too. Six draws give 32^6, about
    // a billion, suffixes.
    for (int i = 0; i < 6; ++i)
        iu += QLatin1Char(kAlphabet[random->bounded(32)]);
    return iu;
}

QString OperationRepository::newInvoiceNumber()
{
    return services::newDocumentNumber(QStringLiteral("F"));
}

// Turns a sale into the map sent to the server, and stored in the queue if need be. It holds plain
// values only. Calling it twice for one sale without options.iu would give two different keys, so
// the map has to be built once and reused for every attempt.
QVariantMap OperationRepository::registrationRequest(const models::ClientDetails& client,
                                                     const QString& conversationId, const QString& devise,
                                                     models::OperationKind kind,
                                                     const QList<models::OperationLine>& lines, double due,
                                                     double paid, const QString& receiptChannel,
                                                     const RegisterOptions& options) const
{
    QVariantList lineMaps;
    for (const models::OperationLine& line : lines)
        lineMaps << line.toMap();
    QVariantList payments;
    for (const VersementInitial& p : options.payments)
        payments << QVariantMap{{QStringLiteral("amount"), p.amount}, {QStringLiteral("devise"), p.devise}};

    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("kind"), models::toText(kind));
    args.insert(QStringLiteral("conversationId"), conversationId);
    args.insert(QStringLiteral("client"), client.toMap());
    args.insert(QStringLiteral("lines"), lineMaps);
    args.insert(QStringLiteral("devise"), devise);
    args.insert(QStringLiteral("paid"), paid);
    args.insert(QStringLiteral("due"), due);
    args.insert(QStringLiteral("dueDate"), opsDueDate(options.dueDate));
    args.insert(QStringLiteral("note"), options.note.value_or(QString()));
    args.insert(QStringLiteral("invoiceUrl"), QString());
    // Generated only when the caller brings none. A caller that already holds a number or a key,
    // from an earlier attempt for instance, must pass it in the options to keep it.
    args.insert(QStringLiteral("invoiceNumber"), options.invoiceNumber ? *options.invoiceNumber : newInvoiceNumber());
    args.insert(QStringLiteral("iu"), options.iu ? *options.iu : newIu());
    // Left out rather than sent empty, as is the stock city below; most other fields are sent even
    // when blank.
    if (!options.gatewayTransactionId.isEmpty())
        args.insert(QStringLiteral("gatewayTransactionId"), options.gatewayTransactionId);
    if (!options.stockCityId.isEmpty())
        args.insert(QStringLiteral("stockCityId"), options.stockCityId);
    args.insert(QStringLiteral("payments"), payments);
    args.insert(QStringLiteral("paymentMode"), options.paymentMode.code);
    args.insert(QStringLiteral("paymentModeLabel"), options.paymentMode.label);
    args.insert(QStringLiteral("remiseType"), models::toText(options.remiseType));
    args.insert(QStringLiteral("remiseValeur"), options.remiseValeur);
    args.insert(QStringLiteral("receiptChannel"), receiptChannel);
    args.insert(QStringLiteral("delivered"), options.delivered);
    args.insert(QStringLiteral("creerFiche"), options.creerFiche);
    args.insert(QStringLiteral("withInvoice"), options.avecFacture);
    return args;
}

QCoro::Task<QString> OperationRepository::registerOperation(models::ClientDetails client, QString conversationId,
                                                            QString devise, models::OperationKind kind,
                                                            QList<models::OperationLine> lines, double due,
                                                            double paid, QString receiptChannel,
                                                            RegisterOptions options) const
{
    // Built once: a replay from the queue carries this key and number.
    QVariantMap request =
        registrationRequest(client, conversationId, devise, kind, lines, due, paid, receiptChannel, options);
    const std::optional<qint64> attente = options.attenteMs;
    QCoro::Task<QString> sent = registerRequest(std::move(request), attente);
    const QString id = co_await std::move(sent);
    co_return id;
}

// Returns the server's id, or an empty string when the sale was left to the queue. Offline, it
// goes straight to the queue. Online, it may first be written there, then the server is called: an
// answer strikes the entry, a network failure releases it, and without an entry the failed request
// is queued now. A refusal by the server is thrown.
QCoro::Task<QString> OperationRepository::registerRequest(QVariantMap request, std::optional<qint64> attenteMs) const
{
    const QString kind = db::outbox_kind::registerOperation;
    // Known to be offline: no call is tried, and so no deadline is waited out. If the queue does
    // not take the sale either, this throws, since returning would tell the user that a lost sale
    // was kept.
    if (!services::NetworkService::instance().online()) {
        const bool queued = co_await mettreEnFile(kind, request);
        if (!queued)
            throw UserFacingError(opsNiReseauNiFile());
        co_return QString();
    }

    // In the queue before the call: killed in flight, the sale is sent again
    // with its key at the next start.
    std::optional<QString> tenue;
    // `tenue` stays unset when no writer is installed or when the writer gives back no entry; the
    // code below then queues the request only after a network failure.
    if (m_avantAppel) {
        QCoro::Task<std::optional<QString>> written = m_avantAppel.ecrire(kind, request);
        tenue = co_await std::move(written);
    }

    // Kept in a variable because C++ forbids co_await inside a catch handler, and both striking
    // the entry and queueing have to be awaited.
    std::exception_ptr failure;
    QString id;
    try {
        QCoro::Task<QVariantMap> call = m_client.call(kOpsFnRegisterOperation, request);
        QVariantMap reply;
        if (attenteMs)
            reply = co_await withDeadline(std::move(call), *attenteMs);
        else
            reply = co_await std::move(call);
        // A reply without an id gives an empty string, which callers also get for a queued sale.
        const QVariant answered = reply.value(QStringLiteral("id"));
        id = models::reading::isNull(answered) ? QString() : answered.toString();
    } catch (...) {
        failure = std::current_exception();
    }
    // A time-out is a network failure too (its text holds "deadline"); the
    // server may still record the first attempt, and recognises its key.
    const bool panne = failure && services::estPanneReseau(failure);
    // After a network failure the entry written before the call already stands for the sale, so it
    // is released and mettreEnFile is not called: queueing again would hold the same sale twice.
    if (tenue) {
        if (panne) {
            m_avantAppel.lacher(*tenue);
            co_return QString();
        }
        // The server has answered, by success or by refusal. The entry is struck before the
        // refusal is thrown below, otherwise a sale that the user sees refused would still be
        // waiting to be sent.
        QCoro::Task<void> struck = m_avantAppel.rayer(*tenue);
        co_await std::move(struck);
    }
    if (!failure)
        co_return id;
    if (!panne)
        std::rethrow_exception(failure);
    // Reached only after a network failure with no entry written beforehand. If the queue does not
    // take it, the original failure is thrown, so the caller sees the network error.
    const bool queued = co_await mettreEnFile(kind, request);
    if (!queued)
        std::rethrow_exception(failure);
    co_return QString();
}

// False means that the request is kept nowhere, either because no queue was given or because the
// queue refused it. Callers must turn that into an error.
QCoro::Task<bool> OperationRepository::mettreEnFile(QString kind, QVariantMap request) const
{
    if (!m_file)
        co_return false;
    QCoro::Task<bool> enqueue = m_file(std::move(kind), std::move(request));
    const bool queued = co_await std::move(enqueue);
    co_return queued;
}

QCoro::Task<QVariantMap> OperationRepository::appeler(QString name, QVariantMap args) const
{
    const QVariantMap reply = co_await m_client.call(std::move(name), std::move(args));
    co_return reply;
}

QCoro::Task<ReceiptDelivery> OperationRepository::sendReceipt(QString operationId, QString channel) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("operationId"), operationId);
    args.insert(QStringLiteral("channel"), channel);
    const QString function = QStringLiteral("sendOperationReceipt");
    const QVariantMap reply = co_await appeler(function, std::move(args));
    ReceiptDelivery delivery;
    const QVariant used = reply.value(QStringLiteral("channel"));
    // A reply that names no channel is read as WhatsApp, whatever channel was asked for.
    delivery.channel = models::reading::isNull(used) ? QStringLiteral("whatsapp") : used.toString();
    delivery.viaTemplate = models::reading::isTrue(reply.value(QStringLiteral("viaTemplate")));
    delivery.withInvoice = models::reading::isTrue(reply.value(QStringLiteral("withInvoice")));
    co_return delivery;
}

QCoro::Task<QVariantMap> OperationRepository::attachInvoice(QString operationId, QString invoiceUrl) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("operationId"), operationId);
    args.insert(QStringLiteral("invoiceUrl"), invoiceUrl);
    // Always sent as true, so attaching an invoice also asks the server to send it.
    args.insert(QStringLiteral("send"), true);
    const QString function = QStringLiteral("attachOperationInvoice");
    const QVariantMap reply = co_await appeler(function, std::move(args));
    co_return reply;
}

// True only when the server says that the operation is now settled. False covers two cases: the
// payment was recorded with a balance left, or the network failed and the payment is waiting in
// the queue. Unlike a sale, it is tried without looking at the connection first, and with no
// deadline of its own.
QCoro::Task<bool> OperationRepository::addPayment(QString devise, QString operationId, models::PaymentMode mode,
                                                  double amount, QString gatewayTransactionId) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("operationId"), operationId);
    args.insert(QStringLiteral("amount"), amount);
    args.insert(QStringLiteral("devise"), devise);
    args.insert(QStringLiteral("mode"), mode.code);
    args.insert(QStringLiteral("modeLabel"), mode.label);
    args.insert(QStringLiteral("note"), QString());
    // Drawn once, before the call. The queued copy is this same map, so a replay carries the same
    // payId as the attempt that may have reached the server.
    args.insert(QStringLiteral("payId"), newUuid());
    if (!gatewayTransactionId.isEmpty())
        args.insert(QStringLiteral("gatewayTransactionId"), gatewayTransactionId);

    std::exception_ptr failure;
    try {
        const QVariantMap reply = co_await m_client.call(kOpsFnRegisterPayment, args);
        co_return models::reading::isTrue(reply.value(QStringLiteral("settled")));
    } catch (...) {
        failure = std::current_exception();
    }
    // Success has already returned from inside the try, so `failure` is set here. Anything but a
    // network failure is the server's answer, and queueing it would only repeat the refusal.
    if (!services::estPanneReseau(failure))
        std::rethrow_exception(failure);
    const bool queued = co_await mettreEnFile(db::outbox_kind::registerPayment, args);
    if (!queued)
        std::rethrow_exception(failure);
    co_return false;
}

const QString& OperationRepository::texteReserveAdmin()
{
    static const QString s = QStringLiteral("Action réservée aux administrateurs.");
    return s;
}

// Must be the first step of the methods that need it, before any request or write. They are
// coroutines, so the exception reaches the caller when the task is awaited.
void OperationRepository::exigerAdministrateur() const
{
    // The buttons are hidden from others already; this keeps a stray call
    // from reaching the server on their behalf.
    if (!m_administrateur)
        throw UserFacingError(texteReserveAdmin());
}

QCoro::Task<void> OperationRepository::deleteOperation(QString operationId) const
{
    exigerAdministrateur();
    QVariantMap args{{QStringLiteral("tenantId"), m_tenantId}, {QStringLiteral("operationId"), operationId}};
    const QString function = QStringLiteral("deleteOperation");
    co_await appeler(function, std::move(args));
}

QCoro::Task<void> OperationRepository::markDelivered(QString operationId) const
{
    QVariantMap args{{QStringLiteral("tenantId"), m_tenantId}, {QStringLiteral("operationId"), operationId}};
    const QString function = QStringLiteral("markOperationDelivered");
    co_await appeler(function, std::move(args));
}

QCoro::Task<void> OperationRepository::updateCity(QString operationId, QString city) const
{
    exigerAdministrateur();
    // Written straight to the document, not through a server function. doc() refuses an id holding
    // "/", and the merge below touches no field but the city.
    const cloud::DocumentReference ref = m_documents->collection(cloudpath::operations(m_tenantId)).doc(operationId);
    QVariantMap data{{QStringLiteral("city"), city.trimmed()}};
    co_await ref.set(std::move(data), true);
}

// Returns two answers in this order: cash, then crm. A reply holding only "cash": true gives
// (true, false), so the caller can report a push done in part.
QCoro::Task<std::pair<bool, bool>> OperationRepository::pushToCrm(QString operationId, bool partialAllowed,
                                                                  QString cashCity, int paymentModeCode) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("operationId"), operationId);
    args.insert(QStringLiteral("paymentMode"), paymentModeCode);
    if (partialAllowed)
        args.insert(QStringLiteral("allowPartial"), true);
    // A blank drawer city is not sent at all, so the server sees a missing key rather than an
    // empty name.
    if (const QString drawer = cashCity.trimmed(); !drawer.isEmpty())
        args.insert(QStringLiteral("cashCity"), drawer);
    const QString function = QStringLiteral("syncOperationToCrm");
    const QVariantMap reply = co_await appeler(function, std::move(args));
    // Only a plain yes counts: a reply that says nothing of a part has not
    // done it, and the user must not be told otherwise.
    const auto done = [&reply](const QString& key) { return models::reading::isTrue(reply.value(key)); };
    co_return std::make_pair(done(QStringLiteral("cash")), done(QStringLiteral("crm")));
}

QCoro::Task<void> OperationRepository::unsyncFromCrm(QString operationId) const
{
    exigerAdministrateur();
    QVariantMap args{{QStringLiteral("tenantId"), m_tenantId}, {QStringLiteral("operationId"), operationId}};
    const QString function = QStringLiteral("unsyncOperationFromCrm");
    co_await appeler(function, std::move(args));
}

// Reads ---------------------------------------------------------------------------------

QCoro::Task<OperationsLues> OperationRepository::fetchForAgent(QString uid, QDateTime from, QDateTime to) const
{
    // Newest first before the limit: a busy agent's recent sales are the
    // ones a report must not lose.
    const cloud::Query q = m_documents->collection(cloudpath::operations(m_tenantId))
                               .where(QStringLiteral("userUid"), FilterOp::Equal, uid)
                               .where(QStringLiteral("createdAt"), FilterOp::GreaterOrEqual, from.toUTC())
                               .where(QStringLiteral("createdAt"), FilterOp::LessOrEqual, to.toUTC())
                               .orderBy(QStringLiteral("createdAt"), true)
                               .limit(kAgentLimit);
    const cloud::QuerySnapshot snap = co_await services::safeGet(q);
    co_return opsCapped(snap, kAgentLimit);
}

QCoro::Task<QList<models::FieldOperation>> OperationRepository::fetchUnsettled(QString conversationId,
                                                                              int limit) const
{
    // An empty QVariant asks for records whose settledAt is null. No order is requested, so when
    // more than `limit` match, nothing here decides which of them come back, and the plain list
    // carries no flag for it.
    const cloud::Query q = m_documents->collection(cloudpath::operations(m_tenantId))
                               .where(QStringLiteral("conversationId"), FilterOp::Equal, conversationId)
                               .where(QStringLiteral("settledAt"), FilterOp::Equal, QVariant())
                               .limit(limit);
    const cloud::QuerySnapshot snap = co_await services::safeGet(q);
    co_return opsRead(snap);
}

// Reads the whole period without a cap, oldest first. Unset branches mean the entire collection,
// whereas a list with no usable name gives an empty result without any read, so a user with no
// branch does not see everyone's records.
QCoro::Task<OperationsLues> OperationRepository::fetchPeriod(QDateTime from, QDateTime to,
                                                           std::optional<QStringList> branches) const
{
    // Every name as stored and trimmed: records carry the name as typed.
    QStringList names;
    if (branches) {
        // " Oran " gives the two names " Oran " and "Oran"; "Oran" gives just one. Names stay
        // distinct, so no name lands in two chunks below and the pages are joined without removing
        // duplicates.
        for (const QString& b : *branches)
            for (const QString& n : {b, b.trimmed()})
                if (!n.isEmpty() && !names.contains(n))
                    names << n;
        if (names.isEmpty())
            co_return OperationsLues{};
    }
    QList<cloud::Query> queries;
    const cloud::Query all = m_documents->collection(cloudpath::operations(m_tenantId));
    if (!branches)
        queries << all;
    // An In filter takes at most kBranchChunk names, so longer lists become several queries. When
    // branches is unset, names is empty and this loop does not run.
    for (qsizetype i = 0; i < names.size(); i += kBranchChunk) {
        const QStringList chunk = names.mid(i, kBranchChunk);
        queries << all.where(QStringLiteral("city"), FilterOp::In, QVariant(QVariantList(chunk.begin(), chunk.end())));
    }
    // Pages kept apart and joined on the thread pool: a year's records
    // moved and freed on the UI thread page after page would hold it.
    std::vector<QList<models::FieldOperation>> pages;
    for (const cloud::Query& scope : queries) {
        const cloud::Query base = periodPages(scope, from, to);
        QCoro::Task<cloud::QuerySnapshot> asked = services::safeGet(base);
        for (;;) {
            cloud::QuerySnapshot snap = co_await std::move(asked);
            // Decides both whether another page is requested and whether the loop goes on. The two
            // must agree: `asked` has just been moved from and may be awaited again only after
            // being given a new task. A period that ends exactly on a full page costs one more,
            // empty, read.
            const bool full = snap.size() >= kPeriodPage;
            // The next page is asked before this one is read: the store finds
            // it while the thread pool builds these records.
            if (full)
                asked = services::safeGet(base.startAfterDocument(snap.docs.last()));
            // Records are built off the UI thread: a busy year is thousands of them.
            auto work = [snap = std::move(snap)] { return opsRead(snap); };
            // The snapshot was moved into the work, so its last document, the cursor of the next
            // page, had to be taken before. Awaiting each page here keeps the pages in query
            // order.
            pages.push_back(co_await inBackground(std::move(work)));
            if (!full)
                break;
        }
    }
    // One query already comes back in date order. Several are each in order, but their
    // concatenation is not, so only then is a sort needed.
    const bool merged = queries.size() > 1;
    // Mutable because the lambda empties the pages it captured.
    auto join = [pages = std::move(pages), merged]() mutable {
        OperationsLues out;
        qsizetype total = 0;
        for (const QList<models::FieldOperation>& page : pages)
            total += page.size();
        out.operations.reserve(total);
        // Each page is dropped as soon as it is appended, so the memory of all pages is not held
        // until the end.
        for (QList<models::FieldOperation>& page : pages) {
            out.operations.append(std::move(page));
            page = {};
        }
        if (merged)
            std::stable_sort(out.operations.begin(), out.operations.end(),
                             [](const models::FieldOperation& a, const models::FieldOperation& b) {
                                 // Oldest first, to match the order of a single query; records
                                 // with equal dates keep the order in which they were read.
                                 return a.createdAt < b.createdAt;
                             });
        return out;
    };
    co_return co_await inBackground(std::move(join));
}

// One page of a scope. fetchPeriod continues from the last document of a page, so this order and
// this limit must stay the same from page to page, and the limit must be the kPeriodPage that it
// compares sizes with.
cloud::Query OperationRepository::periodPages(const cloud::Query& scope, const QDateTime& from, const QDateTime& to)
{
    // Ascending: a range on createdAt comes back in that order anyway.
    return scope.where(QStringLiteral("createdAt"), FilterOp::GreaterOrEqual, from.toUTC())
        .where(QStringLiteral("createdAt"), FilterOp::LessOrEqual, to.toUTC())
        .orderBy(QStringLiteral("createdAt"))
        .limit(kPeriodPage);
}

// Strictly after `since`: a record created at that very instant is left out. The newest come first
// up to the limit, and the plain list does not tell whether older ones were cut.
Stream<QList<models::FieldOperation>> OperationRepository::watchSince(const QDateTime& since) const
{
    const cloud::Query q = m_documents->collection(cloudpath::operations(m_tenantId))
                               .where(QStringLiteral("createdAt"), FilterOp::Greater, since.toUTC())
                               .orderBy(QStringLiteral("createdAt"), true)
                               .limit(kWatchSinceLimit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&opsRead);
}

namespace {
// The 500 newest of [from, to].
cloud::Query opsBetweenQuery(cloud::DocumentStore& documents, const QString& tenantId, const QDateTime& from,
                             const QDateTime& to)
{
    return documents.collection(cloudpath::operations(tenantId))
        .where(QStringLiteral("createdAt"), FilterOp::GreaterOrEqual, from.toUTC())
        .where(QStringLiteral("createdAt"), FilterOp::LessOrEqual, to.toUTC())
        .orderBy(QStringLiteral("createdAt"), true)
        .limit(OperationRepository::kBetweenLimit);
}
} // namespace

Stream<OperationsLues> OperationRepository::watchBetween(const QDateTime& from, const QDateTime& to) const
{
    return services::SafeQuerySnapshots::safeSnapshots(opsBetweenQuery(*m_documents, m_tenantId, from, to))
        .map(&opsCappedBetween);
}

// Same query and same result as watchBetween, but the records are built away from the calling
// thread.
Stream<OperationsLues> OperationRepository::watchBetweenOffThread(const QDateTime& from, const QDateTime& to) const
{
    return mapInBackground(
        services::SafeQuerySnapshots::safeSnapshots(opsBetweenQuery(*m_documents, m_tenantId, from, to)),
        &opsCappedBetween);
}

namespace {

// The newest first over every group's list, the 500 newest kept.
OperationsLues opsMergedBetween(const QList<std::optional<OperationsLues>>& parts)
{
    // Every part must hold a value: the caller merges only once all groups have answered, and
    // `part->` is not checked here.
    OperationsLues out;
    QSet<QString> seen;
    out.changees = QSet<QString>();
    for (const std::optional<OperationsLues>& part : parts) {
        // One part without a change set makes the merged set unset for good, since the branch
        // below no longer applies once it was reset. A partial set would pass changed records off
        // as unchanged.
        if (!part->changees)
            out.changees.reset();
        else if (out.changees)
            out.changees->unite(*part->changees);
        out.tronque = out.tronque || part->tronque;
        // An id present in two groups is kept once, from the earlier part in the list.
        for (const models::FieldOperation& op : part->operations)
            if (!seen.contains(op.id)) {
                seen.insert(op.id);
                out.operations << op;
            }
    }
    std::stable_sort(out.operations.begin(), out.operations.end(),
                     [](const models::FieldOperation& a, const models::FieldOperation& b) {
                         return a.createdAt > b.createdAt;
                     });
    // Two groups of 400 and 300 records make 700: the 500 newest stay and the flag is set, though
    // neither group was cut by itself. The sort has to come first, or the cut would drop recent
    // records.
    if (out.operations.size() > OperationRepository::kBetweenLimit) {
        out.operations.resize(OperationRepository::kBetweenLimit);
        out.tronque = true;
    }
    return out;
}

// Shared by the callbacks of one merged stream. `latest` has one slot per group, in the order of
// the groups, and a slot stays empty until its group has answered.
struct OpsMergeState {
    std::vector<Subscription> upstream;
    QList<std::optional<OperationsLues>> latest;
};

} // namespace

// The same range limited to some branches. Their names are split into chunks with one live query
// each, and the latest value of every chunk is merged whenever one of them changes. Each query has
// the full limit, because the newest 500 overall could all belong to a single chunk.
Stream<OperationsLues> OperationRepository::watchBetween(const QDateTime& from, const QDateTime& to,
                                                         const QStringList& branches) const
{
    QStringList names;
    for (const QString& b : branches) {
        // As stored, and trimmed: records carry the name as typed.
        for (const QString& n : {b, b.trimmed()})
            if (!n.isEmpty() && !names.contains(n))
                names << n;
    }
    // With no usable name the stream gives one empty value; it must not fall back to the overload
    // without branches, which covers them all.
    if (names.isEmpty())
        return streamOf(OperationsLues{});
    QList<Stream<OperationsLues>> parts;
    for (qsizetype i = 0; i < names.size(); i += kBranchChunk) {
        const QStringList chunk = names.mid(i, kBranchChunk);
        const cloud::Query q = m_documents->collection(cloudpath::operations(m_tenantId))
                                   .where(QStringLiteral("city"), FilterOp::In, QVariant(QVariantList(chunk.begin(), chunk.end())))
                                   .where(QStringLiteral("createdAt"), FilterOp::GreaterOrEqual, from.toUTC())
                                   .where(QStringLiteral("createdAt"), FilterOp::LessOrEqual, to.toUTC())
                                   .orderBy(QStringLiteral("createdAt"), true)
                                   .limit(kBetweenLimit);
        parts << services::SafeQuerySnapshots::safeSnapshots(q).map(&opsCappedBetween);
    }
    // A single chunk is already sorted, capped and carries its own changes, so no merging is
    // needed.
    if (parts.size() == 1)
        return parts.first();
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto state = std::make_shared<OpsMergeState>();
    // The core owns the onListen closure, so a strong pointer captured there would make the core
    // keep itself alive.
    std::weak_ptr<zerya::detail::StreamCore> weak = core;
    core->onListen = [weak, state, parts] {
        // Every new listen starts from empty slots, so values left by an earlier listen are not
        // mixed with fresh ones.
        state->latest = QList<std::optional<OperationsLues>>(parts.size());
        state->upstream.clear();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            state->upstream.push_back(parts.at(i).listen(
                [weak, state, i](const OperationsLues& lues) {
                    state->latest[i] = lues;
                    // Nothing is posted until each group has given a value, so a listener does not
                    // take the first group's records for the whole. With two groups, the first
                    // answer only fills its slot and the second brings the first merged value.
                    const bool all = std::all_of(state->latest.begin(), state->latest.end(),
                                                 [](const auto& p) { return p.has_value(); });
                    if (auto c = weak.lock(); c && all) {
                        // Merged before the change sets are cleared. If group 1 later changes
                        // record x, the next value names x alone, although group 2's list is
                        // merged in again.
                        const OperationsLues merged = opsMergedBetween(state->latest);
                        // Their changes are told: the next value names only its own.
                        for (std::optional<OperationsLues>& part : state->latest)
                            if (part->changees)
                                part->changees->clear();
                        c->post(zerya::detail::dataVisit<OperationsLues>(merged));
                    }
                },
                [weak](std::exception_ptr e) {
                    // An error from any one group is passed on to the listener; the subscriptions
                    // of the other groups are left running.
                    if (auto c = weak.lock())
                        c->postError(std::move(e));
                }));
        }
    };
    // Stops every group's query and drops the subscriptions, so that a later listen starts with
    // new ones.
    core->onCancel = [state] {
        for (Subscription& s : state->upstream)
            s.cancel();
        state->upstream.clear();
    };
    return Stream<OperationsLues>(core);
}

} // namespace zerya::data
