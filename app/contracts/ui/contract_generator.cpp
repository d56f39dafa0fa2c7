#include "contracts/ui/contract_generator.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/storage_media.h"
#include "common/services/document_numbers.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "contracts/data/contract_paths.h"
#include "contracts/data/pending_contracts.h"
#include "contracts/services/contract_link_message.h"
#include "contracts/services/contract_pdf.h"
#include "contracts/services/contract_variables.h"
#include "contracts/ui/contract_ui_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

QDialog* contractProgressDialog(QWidget* context)
{
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("contractGenerationProgress"));
    dialog->setModal(true);
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* row = new QHBoxLayout(dialog);
    row->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    row->addWidget(new ProgressRing(24, 3, dialog));
    row->addWidget(new QLabel(QStringLiteral("Génération du contrat…"), dialog));
    // Neither the back action nor a tap outside closes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

class ContractProgressGuard : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && !closing)
            return true;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
    bool closing = false;
};

// A new attempt: the number, the token and the filled body. Plain code, so
// that nothing of it lives in a coroutine's nested scopes.
data::PendingContract contractNewAttempt(const data::ContractRepository& repository,
                                             const models::ContractTemplate& chosen,
                                             const models::Conversation& conversation, const models::AppUser& user,
                                             const models::InvoiceSettings& invoice, const QString& city,
                                             const QDateTime& now)
{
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

struct ContractProduced {
    models::Contract contract;
    QByteArray pdf;
};

// Renders, uploads once, then writes the contract with its PDF; a failure
// keeps the attempt for the next try.
QCoro::Task<void> contractProduce(std::shared_ptr<ContractProduced> result,
                                 std::shared_ptr<const data::ContractRepository> repository,
                                 data::PendingContracts pending,
                                              models::ContractTemplate chosen, models::Conversation conversation,
                                              models::AppUser user, models::InvoiceSettings invoice,
                                              models::ContractSettings settings, QString city,
                                              ContractGeneratorDeps deps, QString tenantId)
{
    const QDateTime now = deps.now ? deps.now() : QDateTime::currentDateTime();
    ContractProduced& out = *result;
    data::PendingContract attempt =
        contractAttemptFor(pending, *repository, chosen, conversation, user, invoice, city, now);
    out.contract = attempt.contract;
    out.pdf = co_await services::ContractPdf::build(out.contract, attempt.filledJson, invoice, settings,
                                                    chosen.withHeader);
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
        pending.put(conversation.conversationId, chosen.id, attempt);
    }
    // Written once its PDF is stored: a contract is never offered for
    // signing without it.
    const QString id = co_await repository->createContract(out.contract);
    out.contract.id = id;
    pending.put(conversation.conversationId, chosen.id, std::nullopt);
}

} // namespace

QCoro::Task<QString> ContractGenerator::resolveCity(QWidget* context, models::Conversation conversation,
                                                    QString tenantId, models::AppUser user, ContractGeneratorDeps deps)
{
    QPointer<QWidget> screen(context);
    const QString current = conversation.city.value_or(QString()).trimmed();
    QList<models::City> cities;
    try {
        if (deps.fetchCities) {
            cities = co_await deps.fetchCities(tenantId);
        } else {
            const data::CityRepository repository(tenantId, deps.documents);
            cities = co_await repository.fetch();
        }
    } catch (...) {
        co_return current;
    }
    if (!user.isAdmin() && user.relationCities.isEmpty()) {
        QString own = current;
        if (own.isEmpty()) {
            const auto mine = std::find_if(cities.cbegin(), cities.cend(),
                                           [&user](const models::City& c) { return c.id == user.cityId; });
            if (mine != cities.cend())
                own = mine->name.trimmed();
        }
        co_return own;
    }
    if (cities.isEmpty() || !screen)
        co_return current;
    SheetBuilder builder = [cities, current](ZeryaSheet& sheet) -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("contractCitySheet"));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        auto* title = new QLabel(QStringLiteral("Succursale du contrat"), box);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        col->addWidget(title);
        auto* hint = new QLabel(
            QStringLiteral("Le client sera rattaché à cette succursale, et le contrat comptera dans son suivi."), box);
        hint->setWordWrap(true);
        setContractHint(hint);
        col->addWidget(hint);
        for (const models::City& city : cities) {
            const QString name = city.name.trimmed();
            auto* row =
                new ContractRow(QStringLiteral("contractCityChoice"), u"location_city", QColor(), name, QString(), box);
            if (name == current) {
                auto* mark = new QLabel(row);
                mark->setObjectName(QStringLiteral("contractCityCurrent"));
                mark->setPixmap(icons::pixmap(u"check", theme::brandRed(), 20));
                mark->setAttribute(Qt::WA_TransparentForMouseEvents);
                if (auto* h = qobject_cast<QHBoxLayout*>(row->layout()))
                    h->addWidget(mark);
            }
            QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, name] { sheet.pop(name); });
            col->addWidget(row);
        }
        auto* line = new QFrame(box);
        line->setFrameShape(QFrame::HLine);
        col->addWidget(line);
        auto* none =
            new ContractRow(QStringLiteral("contractCityNone"), u"block", QColor(), QStringLiteral("Sans succursale"),
                            QStringLiteral("Le contrat ne comptera dans aucun suivi de succursale."), box);
        QObject::connect(none, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(QString()); });
        col->addWidget(none);
        return box;
    };
    SheetOptions options;
    options.useSafeArea = true;
    const QVariant chosen = co_await showZeryaSheet(screen, builder, options);
    if (!chosen.isValid())
        co_return current;
    co_return chosen.toString();
}

QCoro::Task<std::optional<models::Contract>> ContractGenerator::generate(QWidget* context,
                                                                         models::Conversation conversation,
                                                                         QString tenantId,
                                                                         std::optional<models::AppUser> user,
                                                                         ContractGeneratorDeps deps)
{
    QPointer<QWidget> screen(context);
    // Messages go where the screen was, even once it is gone.
    QPointer<QWidget> messages(context ? context->window() : nullptr);
    const auto repository = std::make_shared<const data::ContractRepository>(tenantId, deps.documents);
    if (!user)
        co_return std::nullopt;

    QList<models::ContractTemplate> templates;
    models::ContractSettings settings;
    try {
        templates = co_await repository->fetchTemplates();
        settings = co_await repository->fetchSettings();
    } catch (...) {
        SnackBar::showMessage(messages, QStringLiteral("Modèles indisponibles : ") + errorText(std::current_exception()),
                              SnackKind::Failure);
        co_return std::nullopt;
    }
    endIfGone(screen);
    if (templates.isEmpty()) {
        SnackBar::showMessage(messages,
                              QStringLiteral("Aucun modèle de contrat. Un administrateur doit d'abord en rédiger dans "
                                             "Paramètres → Modèles de contrat."),
                              SnackKind::Info, 4000);
        co_return std::nullopt;
    }
    models::ContractTemplate chosen = templates.first();
    if (templates.size() > 1) {
        SheetBuilder builder = [templates](ZeryaSheet& sheet) -> QWidget* {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("contractTemplateSheet"));
            auto* col = new QVBoxLayout(box);
            col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
            auto* title = new QLabel(QStringLiteral("Choisir le modèle de contrat"), box);
            theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
            col->addWidget(title);
            for (int i = 0; i < templates.size(); ++i) {
                auto* row = new ContractRow(QStringLiteral("contractTemplateSheetChoice"), u"draw", QColor(),
                                            templates.at(i).name, QString(), box);
                QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.pop(i); });
                col->addWidget(row);
            }
            return box;
        };
        SheetOptions options;
        options.useSafeArea = true;
        const QVariant picked = co_await showZeryaSheet(screen, builder, options);
        endIfGone(screen);
        if (!picked.isValid())
            co_return std::nullopt;
        chosen = templates.value(picked.toInt(), templates.first());
    }

    const QString city = co_await resolveCity(screen, conversation, tenantId, *user, deps);
    endIfGone(screen);
    if (city != conversation.city.value_or(QString()).trimmed() && deps.updateCity) {
        const std::optional<QString> next = city.isEmpty() ? std::nullopt : std::optional<QString>(city);
        QCoro::connect(
            [](std::function<QCoro::Task<void>(QString, std::optional<QString>)> update, QString id,
               std::optional<QString> branch) -> QCoro::Task<void> {
                try {
                    co_await update(id, branch);
                } catch (...) {
                    zlog("[CONTRATS]", QStringLiteral("Succursale du client : ") + errorText(std::current_exception()));
                }
            }(deps.updateCity, conversation.conversationId, next),
            qApp, [] {});
    }

    QPointer<QDialog> progress = contractProgressDialog(screen);
    auto* guard = new ContractProgressGuard;
    guard->setParent(progress);
    progress->installEventFilter(guard);
    progress->show();
    const auto closeProgress = [progress, guard] {
        if (progress) {
            guard->closing = true;
            progress->close();
        }
    };

    const data::PendingContracts pending(tenantId);
    try {
        models::InvoiceSettings invoice;
        if (deps.fetchInvoice) {
            invoice = co_await deps.fetchInvoice(tenantId);
        } else {
            const data::CatalogRepository catalog(tenantId, deps.documents);
            invoice = co_await catalog.fetchInvoice();
        }
        const auto produced = std::make_shared<ContractProduced>();
        co_await contractProduce(produced, repository, pending, chosen, conversation, *user, invoice, settings, city, deps,
                                 tenantId);
        const ContractProduced& made = *produced;
        // Arguments made before the wait, not inside it.
        const QString fileName = services::contractPdfFileName(made.contract.number);
        const QByteArray bytes = made.pdf;
        const QString path = co_await services::ecrireTemporaire(bytes, fileName);
        closeProgress();
        if (screen) {
            if (deps.showPdf)
                co_await deps.showPdf(screen, path);
            else
                co_await services::montrerPdf(screen, path);
        }
        std::optional<models::Contract> result = made.contract;
        co_return result;
    } catch (...) {
        const QString failure = errorText(std::current_exception());
        closeProgress();
        SnackBar::showMessage(messages, QStringLiteral("Génération impossible : ") + failure, SnackKind::Failure);
    }
    co_return std::nullopt;
}

} // namespace zerya::ui
