/*
 * Turns each debt action into a call of one named cloud function and its reply into a typed
 * result. Reads of the report share lire(), which decodes away from the UI thread, while changes
 * check the user's rights first and throw before anything is sent. facture() differs: it reads a
 * stored document directly. No debt is cached here, so asking again means calling again.
 */
#include "debts/data/debt_repository.h"

#include "base/background.h"
#include "base/errors.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "operations/data/operation_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

// An absent count becomes 0, so callers cannot tell it from a real zero.
int debtRepoWhole(const QVariantMap& m, const char* key)
{
    const std::optional<qint64> n = models::reading::truncatedNumber(m, QString::fromLatin1(key));
    return n ? static_cast<int>(*n) : 0;
}

double debtRepoReal(const QVariantMap& m, const char* key)
{
    return models::reading::number(m, QString::fromLatin1(key)).value_or(0);
}

} // namespace

// The user is held by value: rights are those known at construction, and a changed role needs a
// new repository. A null document store is accepted and resolved in facture().
DebtRepository::DebtRepository(std::optional<models::AppUser> user, CallableClient client,
                               std::shared_ptr<cloud::DocumentStore> documents)
    : m_user(std::move(user))
    , m_client(std::move(client))
    , m_documents(std::move(documents))
{
}

QString DebtRepository::refusGestion()
{
    return QStringLiteral("Vous n'avez pas le droit de gérer les dettes clients.");
}

QString DebtRepository::refusAdmin()
{
    return QStringLiteral("Seul un administrateur peut renoncer à une créance.");
}

// Called first by the changes that need the right to manage debts. They are coroutines, so the
// exception reaches their caller when the task is awaited.
void DebtRepository::exigerGestion() const
{
    // No user counts as a refusal, and must be tested first because the optional cannot be
    // dereferenced when empty.
    if (!m_user || !m_user->mayManageDebts())
        throw UserFacingError(refusGestion());
}

QCoro::Task<models::DebtReport> DebtRepository::fetch(QString conversationId) const
{
    // No rights check here: the report can be read without a user. An empty id is left out of the
    // request rather than sent as an empty string.
    QVariantMap args;
    if (!conversationId.isEmpty())
        args.insert(QStringLiteral("conversationId"), conversationId);
    co_return co_await lire(std::move(args));
}

QCoro::Task<models::DebtReport> DebtRepository::fetchPage(QString recherche, QString apres, int limite) const
{
    // The limit is sent as given, with no range check; empty search and cursor texts are left out.
    QVariantMap args{{QStringLiteral("limite"), limite}};
    if (!recherche.isEmpty())
        args.insert(QStringLiteral("recherche"), recherche);
    if (!apres.isEmpty())
        args.insert(QStringLiteral("apres"), apres);
    co_return co_await lire(std::move(args));
}

QCoro::Task<models::DebtReport> DebtRepository::lire(QVariantMap args) const
{
    QVariantMap result = co_await m_client.call(QStringLiteral("listDebts"), args);
    // A year of clients reads for a while, and its reply takes as long to
    // free: both off the UI thread, the reply held by the reader alone.
    auto decode = [result = std::move(result)]() mutable {
        models::DebtReport report = models::DebtReport::fromMap(result);
        // Frees the reply inside the background work. Left to the lambda's destructor, it would be
        // freed wherever the lambda is destroyed. This assignment is also why the lambda is
        // mutable.
        result = QVariantMap();
        return report;
    };
    co_return co_await inBackground(std::move(decode));
}

QCoro::Task<DebtSettlement> DebtRepository::encaisser(QString conversationId, QString devise,
                                                      models::PaymentMode mode, QString ordre, double montant,
                                                      QString cle) const
{
    // Stands before the arguments are built, so a refused user causes no call at all.
    exigerGestion();
    QVariantMap args{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("amount"), montant},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("mode"), mode.code},
        {QStringLiteral("modeLabel"), mode.label},
        {QStringLiteral("ordre"), ordre},
        {QStringLiteral("note"), QString()},
    };
    // Without a key, the request carries nothing that links a second try to the first.
    if (!cle.isEmpty())
        args.insert(QStringLiteral("settleId"), cle);
    const QVariantMap result = co_await m_client.call(QStringLiteral("settleClientDebt"), args);
    DebtSettlement settlement;
    // Elements that are not maps are skipped, so there may be fewer rows than elements in the
    // reply. A missing amount reads as 0 and a null id as empty text.
    for (const QVariant& element : models::reading::list(result, QStringLiteral("imputations"))) {
        if (!models::reading::isMap(element))
            continue;
        const QVariantMap m = element.toMap();
        const QVariant id = m.value(QStringLiteral("id"));
        settlement.imputations.append(
            {models::reading::isNull(id) ? QString() : id.toString(), debtRepoReal(m, "montant")});
    }
    // Only the length of the list is used; its elements are not inspected.
    settlement.soldees = static_cast<int>(models::reading::list(result, QStringLiteral("soldees")).size());
    co_return settlement;
}

QCoro::Task<DebtReminderCounts> DebtRepository::relancer(QString canal, QString conversationId, QString lang,
                                                         QString templateName) const
{
    exigerGestion();
    QVariantMap args;
    // Without a conversation id the request names no client.
    if (!conversationId.isEmpty())
        args.insert(QStringLiteral("conversationId"), conversationId);
    args.insert(QStringLiteral("template"), templateName);
    args.insert(QStringLiteral("lang"), lang);
    args.insert(QStringLiteral("canal"), canal);
    const QVariantMap result = co_await m_client.call(QStringLiteral("remindDebtors"), args);
    co_return DebtReminderCounts{debtRepoWhole(result, "whatsapp"), debtRepoWhole(result, "email")};
}

QCoro::Task<int> DebtRepository::annuler(QString conversationId, QString motif) const
{
    // Stricter than exigerGestion(): the right to manage debts is not enough to give one up, so
    // the administrator role is tested directly.
    if (!m_user || !m_user->isAdmin())
        throw UserFacingError(refusAdmin());
    const QVariantMap args{{QStringLiteral("conversationId"), conversationId}, {QStringLiteral("motif"), motif}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("cancelClientDebt"), args);
    co_return debtRepoWhole(result, "factures");
}

QCoro::Task<DebtTakeOver> DebtRepository::reprendre(QString conversationId, QDateTime date, QString devise,
                                                    std::optional<QDateTime> dueDate, QString invoiceNumber,
                                                    double du, double paye, QString libelle,
                                                    QList<DebtTakeOverLine> lines, QString note) const
{
    exigerGestion();
    // With no lines, an empty list is still sent, unlike the due date and the invoice number,
    // whose keys are left out when absent.
    QVariantList lignes;
    for (const DebtTakeOverLine& line : lines)
        lignes.append(QVariantMap{{QStringLiteral("name"), line.name},
                                  {QStringLiteral("pv"), line.pv},
                                  {QStringLiteral("qte"), line.qte},
                                  {QStringLiteral("devise"), line.devise}});
    QVariantMap args;
    args.insert(QStringLiteral("conversationId"), conversationId);
    args.insert(QStringLiteral("du"), du);
    args.insert(QStringLiteral("paye"), paye);
    args.insert(QStringLiteral("devise"), devise);
    // Milliseconds since the epoch name the same instant whatever the time zone of the device.
    args.insert(QStringLiteral("date"), date.toMSecsSinceEpoch());
    if (dueDate)
        args.insert(QStringLiteral("dueDate"), dueDate->toMSecsSinceEpoch());
    args.insert(QStringLiteral("lines"), lignes);
    args.insert(QStringLiteral("libelle"), libelle);
    args.insert(QStringLiteral("note"), note);
    if (!invoiceNumber.isEmpty())
        args.insert(QStringLiteral("invoiceNumber"), invoiceNumber);
    const QVariantMap result = co_await m_client.call(QStringLiteral("importClientDebt"), args);
    // The number returned is the one in the reply, not the argument, so a caller that passed none
    // can still learn it.
    const QVariant number = result.value(QStringLiteral("invoiceNumber"));
    co_return DebtTakeOver{models::reading::isNull(number) ? QString() : number.toString(),
                           debtRepoReal(result, "reste")};
}

QCoro::Task<std::optional<models::FieldOperation>> DebtRepository::facture(QString tenantId, QString id) const
{
    // Resolved at each call, an injected store taking precedence over the shared one. The local
    // shared_ptr lives in the coroutine frame and keeps the store alive across the await.
    const std::shared_ptr<cloud::DocumentStore> documents =
        m_documents ? m_documents : cloud::cloudServices().documents;
    const cloud::DocumentSnapshot snapshot =
        co_await services::safeGetDoc(documents->collection(cloudpath::operations(tenantId)).doc(id));
    // A missing document is an expected answer, not an error.
    if (!snapshot.exists)
        co_return std::nullopt;
    co_return models::FieldOperation::fromMap(snapshot.id, snapshot.data);
}

} // namespace zerya::data
