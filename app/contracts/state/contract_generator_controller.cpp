/*
 * Gathers what a contract needs, then produces it so that a failed try can be taken up again.
 * templates() and branch() supply the choices, and make() takes the chosen ones: it reads the
 * invoice settings, has contractProduce() render, upload and write the contract, then puts the PDF
 * in a temporary file. The attempt is stored under its conversation and template before rendering,
 * stored again once uploaded, and dropped after the contract is written. Failures of the awaited
 * steps come back as text in the returned struct. moveClient() runs apart from all this and only
 * logs its failure.
 */
#include "contracts/state/contract_generator_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/storage_media.h"
#include "common/services/document_numbers.h"
#include "common/services/file_export.h"
#include "contacts/city_repository.h"
#include "contracts/data/contract_paths.h"
#include "contracts/data/pending_contracts.h"
#include "contracts/services/contract_link_message.h"
#include "contracts/services/contract_pdf.h"
#include "contracts/services/contract_variables.h"

#include <QCoreApplication>

#include <algorithm>

namespace zerya::state {

namespace {

// A new attempt: the number, the token and the filled body. Plain code, so
// that nothing of it lives in a coroutine's nested scopes.
data::PendingContract contractNewAttempt(const data::ContractRepository& repository,
                                         const models::ContractTemplate& chosen,
                                         const models::Conversation& conversation, const models::AppUser& user,
                                         const models::InvoiceSettings& invoice, const QString& city,
                                         const QDateTime& now)
{
    // The number has to exist before the body is filled, since it is the value of {numero}. The
    // same `now` gives the number, the creation time and the {date} text, so the three agree even
    // when the work runs past midnight.
    models::Contract c;
    c.id = repository.reserveContractId();
    c.number = services::newDocumentNumber(QStringLiteral("CT"), now);
    c.templateName = chosen.name;
    c.conversationId = conversation.conversationId;
    c.clientName = services::contractClientName(conversation);
    c.clientPhone = conversation.phone;
    c.clientEmail = conversation.business.email;
    c.city = city;
    c.status = models::Contract::kSent;
    c.signToken = models::Contract::newToken();
    c.byName = user.displayName;
    c.byUid = user.uid;
    c.createdAt = now;
    data::PendingContract attempt;
    attempt.filledJson = services::fillContractDelta(
        chosen.deltaJson, services::contractVariableValues(conversation, invoice, c.number, now.date()));
    attempt.contract = c;
    return attempt;
}

// Gives the attempt to work on: the stored one when an earlier try stopped, else a new one, stored
// before anything is rendered or uploaded. A resumed attempt keeps its id, number, signing token
// and filled body; the template, client, city and time passed in then play no part in it.
data::PendingContract contractAttemptFor(const data::PendingContracts& pending,
                                         const data::ContractRepository& repository,
                                         const models::ContractTemplate& chosen,
                                         const models::Conversation& conversation, const models::AppUser& user,
                                         const models::InvoiceSettings& invoice, const QString& city,
                                         const QDateTime& now)
{
    if (std::optional<data::PendingContract> stopped = pending.find(conversation.conversationId, chosen.id))
        return *stopped;
    data::PendingContract attempt = contractNewAttempt(repository, chosen, conversation, user, invoice, city, now);
    pending.put(conversation.conversationId, chosen.id, attempt);
    return attempt;
}

// What contractProduce() hands back to make(). It is filled step by step, so it counts as complete
// only when the task has ended without an error.
struct ContractProduced {
    models::Contract contract;
    QByteArray pdf;
};

// Renders, uploads once, then writes the contract with its PDF; a failure
// keeps the attempt for the next try.
QCoro::Task<void> contractProduce(std::shared_ptr<ContractProduced> result,
                                  std::shared_ptr<const data::ContractRepository> repository,
                                  data::PendingContracts pending, models::ContractTemplate chosen,
                                  models::Conversation conversation, models::AppUser user,
                                  models::InvoiceSettings invoice, models::ContractSettings settings, QString city,
                                  ContractGeneratorControllerDeps deps, QString tenantId)
{
    // Parameters are taken by value because a coroutine keeps its own copies across waits, where
    // references to the caller's objects could dangle. It uses no controller member, only what it
    // was given.
    const QDateTime now = deps.now ? deps.now() : QDateTime::currentDateTime();
    ContractProduced& out = *result;
    data::PendingContract attempt =
        contractAttemptFor(pending, *repository, chosen, conversation, user, invoice, city, now);
    out.contract = attempt.contract;
    // Rendered on a resumed attempt too: make() needs the bytes for its temporary file even when
    // the upload is already done.
    out.pdf = co_await services::ContractPdf::build(out.contract, attempt.filledJson, invoice, settings,
                                                    chosen.withHeader);
    // An empty address means the PDF has not been uploaded yet. If the upload worked but
    // createContract() then threw, the next try finds the address in the stored attempt, skips
    // this block and goes straight to the write.
    if (out.contract.pdfUrl.isEmpty()) {
        const QString fileName = services::contractPdfFileName(out.contract.number);
        const QString folder = cloudpath::kContractsStorageFolder;
        const QString type = QStringLiteral("application/pdf");
        QString url;
        if (deps.upload)
            url = co_await deps.upload(out.pdf, fileName, folder, type, tenantId);
        else
            url = co_await services::uploadConfigMedia(out.pdf, fileName, folder, type, tenantId);
        out.contract.pdfUrl = url;
        attempt.contract.pdfUrl = url;
        // Stored right after the upload and before the write, since a failure between the two
        // would otherwise lose the address and cause a second upload.
        pending.put(conversation.conversationId, chosen.id, attempt);
    }
    // Written once its PDF is stored: a contract is never offered for
    // signing without it.
    const QString id = co_await repository->createContract(out.contract);
    out.contract.id = id;
    // Reached only once the contract is written; a throw from any earlier step leaves the attempt
    // in place. From here the next contract for this conversation and template starts with a new
    // id, number and token.
    pending.put(conversation.conversationId, chosen.id, std::nullopt);
}

// Swallows any failure after logging it, because moveClient() does not wait for the task and
// nobody else could receive the exception. The arguments are copies, so they outlive the caller's
// conversation.
QCoro::Task<void> contractMoveClient(std::function<QCoro::Task<void>(QString, std::optional<QString>)> update,
                                     QString id, std::optional<QString> branch)
{
    try {
        co_await update(id, branch);
    } catch (...) {
        zlog("[CONTRATS]", QStringLiteral("Succursale du client : ") + errorText(std::current_exception()));
    }
}

} // namespace

// The repository is built from the members, as the parameters have been moved from by then. This
// relies on m_tenantId and m_deps being declared before m_repository: members are initialised in
// declaration order.
ContractGeneratorController::ContractGeneratorController(QString tenantId, ContractGeneratorControllerDeps deps,
                                                         QObject* parent)
    : QObject(parent),
      m_tenantId(std::move(tenantId)),
      m_deps(std::move(deps)),
      m_repository(std::make_shared<const data::ContractRepository>(m_tenantId, m_deps.documents))
{
}

ContractGeneratorController::~ContractGeneratorController() = default;

QCoro::Task<ContractGeneratorController::Templates> ContractGeneratorController::templates()
{
    // A copy of the pointer held by the coroutine keeps the repository alive during both reads,
    // whatever happens to the controller's own.
    const std::shared_ptr<const data::ContractRepository> repository = m_repository;
    auto fetchingTemplates = repository->fetchTemplates();
    const Attempt<QList<models::ContractTemplate>> list = co_await attempt(this, std::move(fetchingTemplates));
    if (!list)
        co_return Templates{{}, {}, QStringLiteral("Modèles indisponibles : ") + errorText(list.error()), QString()};
    auto fetchingSettings = repository->fetchSettings();
    const Attempt<models::ContractSettings> settings = co_await attempt(this, std::move(fetchingSettings));
    if (!settings)
        co_return Templates{{}, {}, QStringLiteral("Modèles indisponibles : ") + errorText(settings.error()),
                            QString()};
    // No template is a notice, not a failure, and the settings that were read are still returned
    // with it.
    if (list->isEmpty())
        co_return Templates{{},
                            *settings,
                            QString(),
                            QStringLiteral("Aucun modèle de contrat. Un administrateur doit d'abord en rédiger dans "
                                           "Paramètres → Modèles de contrat.")};
    co_return Templates{*list, *settings, QString(), QString()};
}

QCoro::Task<QList<models::City>> ContractGeneratorController::fetchCities() const
{
    if (m_deps.fetchCities)
        co_return co_await m_deps.fetchCities(m_tenantId);
    // Lives in this coroutine's frame, so it outlasts the awaited fetch; returning the task
    // without awaiting it would destroy the repository too early.
    const data::CityRepository repository(m_tenantId, m_deps.documents);
    co_return co_await repository.fetch();
}

QCoro::Task<ContractGeneratorController::Branch> ContractGeneratorController::branch(models::Conversation conversation,
                                                                                     models::AppUser user)
{
    const QString current = conversation.city.value_or(QString()).trimmed();
    auto fetching = fetchCities();
    const Attempt<QList<models::City>> read = co_await attempt(this, std::move(fetching));
    // Without the list there is nothing to choose from, so the branch is settled on the client's
    // current one, which may be empty.
    if (!read)
        co_return Branch{current, {}, current};
    const QList<models::City>& cities = *read;
    // An agent without branches of his own counts for his client's, else for his own.
    if (!user.isAdmin() && user.relationCities.isEmpty()) {
        // Example: a client in "Goma" settles on "Goma"; a client without a city settles on the
        // city whose id is the user's cityId. If no city has that id the result is an empty
        // string, which still means settled, unlike std::nullopt below.
        QString own = current;
        if (own.isEmpty()) {
            const auto mine = std::find_if(cities.cbegin(), cities.cend(),
                                           [&user](const models::City& c) { return c.id == user.cityId; });
            if (mine != cities.cend())
                own = mine->name.trimmed();
        }
        co_return Branch{current, cities, own};
    }
    // Administrators and users with branches of their own choose freely.
    co_return Branch{current, cities, std::nullopt};
}

void ContractGeneratorController::moveClient(const models::Conversation& conversation, const QString& city)
{
    // The client's city is trimmed here as in branch(), so surrounding spaces alone do not count
    // as a move.
    if (city == conversation.city.value_or(QString()).trimmed() || !m_deps.updateCity)
        return;
    // An empty choice is passed on as no branch at all, not as a branch with an empty name.
    const std::optional<QString> next = city.isEmpty() ? std::nullopt : std::optional<QString>(city);
    // The application's: the move goes on whatever becomes of the generation.
    QCoro::connect(contractMoveClient(m_deps.updateCity, conversation.conversationId, next), qApp, [] {});
}

QCoro::Task<models::InvoiceSettings> ContractGeneratorController::fetchInvoice() const
{
    if (m_deps.fetchInvoice)
        co_return co_await m_deps.fetchInvoice(m_tenantId);
    const data::CatalogRepository catalog(m_tenantId, m_deps.documents);
    co_return co_await catalog.fetchInvoice();
}

QCoro::Task<ContractGeneratorController::Made> ContractGeneratorController::make(models::ContractTemplate chosen,
                                                                                 models::Conversation conversation,
                                                                                 models::AppUser user,
                                                                                 models::ContractSettings settings,
                                                                                 QString city)
{
    // Everything the later steps need is copied into locals before the first wait, so that they do
    // not read the controller's members afterwards.
    const data::PendingContracts pending(m_tenantId);
    const std::shared_ptr<const data::ContractRepository> repository = m_repository;
    const ContractGeneratorControllerDeps deps = m_deps;
    const QString tenantId = m_tenantId;
    auto reading = fetchInvoice();
    const Attempt<models::InvoiceSettings> invoice = co_await attempt(this, std::move(reading));
    // Stops before contractProduce() starts, so no id is reserved and no attempt is stored.
    if (!invoice)
        co_return Made{std::nullopt, QString(), errorText(invoice.error())};
    // Shared between this coroutine and contractProduce(), so the object exists for as long as
    // either of them can still use it.
    const auto produced = std::make_shared<ContractProduced>();
    auto producing =
        contractProduce(produced, repository, pending, chosen, conversation, user, *invoice, settings, city, deps,
                        tenantId);
    const Attempt<void> done = co_await attempt(this, std::move(producing));
    if (!done)
        co_return Made{std::nullopt, QString(), errorText(done.error())};
    // Arguments made before the wait, not inside it.
    const QString fileName = services::contractPdfFileName(produced->contract.number);
    const QByteArray bytes = produced->pdf;
    auto writing = services::ecrireTemporaire(bytes, fileName);
    const Attempt<QString> path = co_await attempt(this, std::move(writing));
    if (!path)
        co_return Made{std::nullopt, QString(), errorText(path.error())};
    // The contract returned carries the PDF address and the id given by createContract(), not just
    // what the attempt started with.
    co_return Made{produced->contract, *path, QString()};
}

} // namespace zerya::state
