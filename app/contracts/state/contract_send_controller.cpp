/*
 * Carries out the actions on one contract's signing link and PDF files. openPdf(), sendEmail() and
 * sendWhatsapp() wrap their work in a lambda and pass it to run(), which holds the busy flag and
 * turns an exception into the failed() signal. So an action refuses by throwing, with a
 * ContractException when its text should reach the user unprefixed. approvedTemplates() stays
 * outside run(): it neither sets nor checks the flag and returns its failure as text.
 */
#include "contracts/state/contract_send_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/services/file_export.h"
#include "common/cloud/http_get.h"
#include "contracts/services/contract_link_message.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/storage.h"
#include "templates/data/template_repository.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace zerya::state {

namespace {

// Throws on an address that is not a web one and on any status but 200, so an error page is not
// taken for a PDF.
QCoro::Task<QByteArray> contractSendHttpGet(QString url)
{
    const QUrl parsed(url);
    if (!services::isWebAddress(parsed))
        throw models::ContractException(QStringLiteral("Adresse du PDF invalide."));
    const services::HttpAnswer answer = co_await services::httpGet(parsed, 30000);
    if (answer.status != 200)
        throw models::ContractException(QStringLiteral("PDF illisible (HTTP ") + QString::number(answer.status) +
                                        QStringLiteral(")."));
    co_return answer.body;
}

// What a failed action says: a contract's own refusal as it is, anything else prefixed.
QString actionFailure(const std::exception_ptr& error)
{
    // Rethrown because the type behind an exception_ptr can only be told apart by catching it.
    try {
        std::rethrow_exception(error);
    } catch (const models::ContractException& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Échec : ") + errorText(error);
    }
}

} // namespace

// The link is worked out once, from m_deps since `deps` has been moved from; m_deps must stay
// declared before m_link. The repository is dereferenced here, so it may not be null.
ContractSendController::ContractSendController(ContractSendDeps deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_link(m_deps.repository->signUrl(m_deps.contract))
{
}

ContractSendController::~ContractSendController() = default;

// Takes the action by value: a lambda coroutine reads its captures from the lambda object, and
// this copy keeps that object alive while the action is suspended.
QCoro::Task<void> ContractSendController::run(std::function<QCoro::Task<void>()> action)
{
    // A call made while another action runs is dropped without a signal or an error, so a double
    // click sends one message.
    if (m_busy)
        co_return;
    m_busy = true;
    emit busyChanged();
    auto acting = action();
    const Attempt<void> done = co_await attempt(this, std::move(acting));
    if (!done)
        emit failed(actionFailure(done.error()));
    // Cleared after failed(), and sent() is emitted inside the action, so a slot called directly
    // by either signal still sees busy() true and an action it starts would be dropped.
    m_busy = false;
    emit busyChanged();
}

QCoro::Task<QByteArray> ContractSendController::download(QString url) const
{
    if (m_deps.download)
        co_return co_await m_deps.download(url);
    // Our own storage's files are read through the storage client.
    const auto storage = cloud::hasCloudApp() ? cloud::cloudServices().storage : nullptr;
    // A storage address that starts with "http" is fetched by the plain web GET below, as is any
    // address when no cloud app exists.
    if (storage && services::estUrlDeStockage(url) && !url.startsWith(QLatin1String("http"))) {
        const QString path = storage->pathFromUrl(url);
        co_return co_await storage->getData(path, 100 * 1024 * 1024);
    }
    co_return co_await contractSendHttpGet(url);
}

QCoro::Task<void> ContractSendController::openPdf(QString url, QString suffix, Viewer show)
{
    const QPointer<ContractSendController> self(this);
    const QString fileName = services::contractPdfFileName(m_deps.contract.number, suffix);
    // Named first: a lambda made inside the awaited call is destroyed twice
    // by the compiler's coroutine code.
    const std::function<QCoro::Task<void>()> action = [this, url, fileName, show, self]() -> QCoro::Task<void> {
        const QByteArray bytes = co_await download(url);
        const QString path = co_await services::ecrireTemporaire(bytes, fileName);
        // Checked after the waits, during which the controller may have been destroyed, and before
        // the viewer is opened.
        endIfGone(self);
        // The viewer's answer is not used; awaiting it is what keeps run() busy.
        co_await show(path);
    };
    co_await run(action);
}

QCoro::Task<void> ContractSendController::sendEmail(QString text, QString to)
{
    const QPointer<ContractSendController> self(this);
    // Named first: a lambda made inside the awaited call is destroyed twice
    // by the compiler's coroutine code.
    const std::function<QCoro::Task<void>()> action = [this, text, to, self]() -> QCoro::Task<void> {
        const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
        co_await repository->sendContractEmail(m_deps.contract.id, text, to);
        endIfGone(self);
        emit sent(QStringLiteral("Lien de signature envoyé par e-mail ✅"));
    };
    co_await run(action);
}

QCoro::Task<void> ContractSendController::sendWhatsapp(std::optional<models::WhatsAppTemplate> chosen,
                                                     QString text)
{
    const QPointer<ContractSendController> self(this);
    // Named first: a lambda made inside the awaited call is destroyed twice
    // by the compiler's coroutine code.
    const std::function<QCoro::Task<void>()> action = [this, chosen, text, self]() -> QCoro::Task<void> {
        // Copied before the first wait, so the steps up to the final signal do not read the
        // controller's members.
        const models::Contract contract = m_deps.contract;
        const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
        const QString agent = m_deps.agentName;
        const QString link = m_link;
        if (contract.conversationId.isEmpty())
            throw models::ContractException(QStringLiteral("Ce contrat n'est rattaché à aucune conversation."));
        const qint64 windowEnd = co_await repository->conversationWindowEnd(contract.conversationId);
        // Concerns free text alone; a chosen template passes whatever the window. The end itself
        // is already closed: with an end of 5000 ms, 4999 is accepted and 5000 refused.
        if (!chosen && QDateTime::currentMSecsSinceEpoch() >= windowEnd)
            throw models::ContractException(
                QStringLiteral("Ce client n'a pas écrit depuis 24 h : utilisez « WhatsApp — via un modèle » pour lui "
                               "porter le lien."));
        const QVariantMap message = chosen ? services::contractTemplateMessage(contract, *chosen, link, agent)
                                           : services::contractFreeTextMessage(contract, text, link, agent);
        // A throw here skips markSent(), so a contract whose message was not posted is not marked.
        co_await repository->postLinkMessage(contract.conversationId, message, contract.number);
        // Posted and marked even if the sheet is closed meanwhile.
        co_await repository->markSent(contract.id);
        endIfGone(self);
        emit sent(QStringLiteral("Lien de signature envoyé sur WhatsApp ✅"));
    };
    co_await run(action);
}

QCoro::Task<QList<models::WhatsAppTemplate>>
approvedWhatsAppTemplates(std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> list)
{
    QList<models::WhatsAppTemplate> all;
    if (list) {
        all = co_await list();
    } else {
        const data::TemplateRepository templates;
        all = co_await templates.list();
    }
    QList<models::WhatsAppTemplate> approved;
    // The status is compared in upper case, so "approved" and "Approved" pass as well.
    for (const models::WhatsAppTemplate& t : std::as_const(all))
        if (t.status().toUpper() == QLatin1String("APPROVED"))
            approved << t;
    // Templates with the same name keep the order of the list. The comparison is case-sensitive:
    // "Zeta" comes before "alpha".
    std::stable_sort(approved.begin(), approved.end(),
                     [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) {
                         return a.name() < b.name();
                     });
    co_return approved;
}

QCoro::Task<ContractSendController::Templates> ContractSendController::approvedTemplates()
{
    auto listing = approvedWhatsAppTemplates(m_deps.listTemplates);
    const Attempt<QList<models::WhatsAppTemplate>> approved = co_await attempt(this, std::move(listing));
    if (!approved)
        co_return Templates{{}, QStringLiteral("Liste des modèles indisponible : ") + errorText(approved.error())};
    // An empty result gets a text as well, so an empty `failure` means there is at least one
    // template to offer.
    if (approved->isEmpty())
        co_return Templates{{}, QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp.")};
    co_return Templates{*approved, QString()};
}

} // namespace zerya::state
