#include "contracts/ui/contract_send_sheet.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/models/date_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "contracts/services/contract_link_message.h"
#include "contracts/ui/contract_ui_parts.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/storage.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

QFrame* contractSendDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    theme::ZeryaTheme::styleWith(
        line, [](const theme::ThemeData& t) { return QStringLiteral("color:%1;").arg(theme::css(t.divider)); });
    return line;
}

QCoro::Task<QByteArray> contractSendHttpGet(QString url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        throw models::ContractException(QStringLiteral("Adresse du PDF invalide."));
    auto network = std::make_shared<QNetworkAccessManager>();
    QNetworkRequest request(parsed);
    request.setTransferTimeout(30000);
    QPointer<QNetworkReply> reply = network->get(request);
    auto done = std::make_shared<Completion>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->finish(); });
    QObject::connect(reply, &QObject::destroyed, [done] { done->finish(); });
    co_await Completion::wait(done);
    if (!reply)
        throw std::runtime_error("requête interrompue");
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    if (status.toInt() != 200)
        throw models::ContractException(QStringLiteral("PDF illisible (HTTP ") + QString::number(status.toInt()) +
                                        QStringLiteral(")."));
    co_return reply->readAll();
}

// What a failed action says: a contract's own refusal as it is, anything else prefixed.
QString actionFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const models::ContractException& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Échec : ") + errorText(error);
    }
}

} // namespace

ContractSendPanel::ContractSendPanel(ContractSendDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("contractSendSheet"));
    const models::Contract& c = m_deps.contract;
    m_link = m_deps.repository->signUrl(c);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    col->setSpacing(theme::space::s);
    auto* title = new QLabel(c.number + QStringLiteral(" — ") + c.clientName, this);
    title->setObjectName(QStringLiteral("contractSendTitle"));
    title->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    col->addWidget(title);

    QString state;
    if (c.isSigned()) {
        state = QStringLiteral("Signé");
        if (c.signedAt)
            state += QStringLiteral(" le ") + models::dateTexte(*c.signedAt);
        state += QStringLiteral(" — le fichier signé fait foi.");
    } else {
        state = QStringLiteral("En attente de signature — le lien reste actif tant que le client n'a pas signé, et "
                               "ne sert qu'UNE fois.");
    }
    auto* stateLine = new QLabel(state, this);
    stateLine->setObjectName(QStringLiteral("contractSendState"));
    stateLine->setWordWrap(true);
    setContractHint(stateLine);
    col->addWidget(stateLine);

    // Without its PDF the client would sign a contract nobody can read.
    const bool canSign = !c.isSigned() && !c.pdfUrl.trimmed().isEmpty();
    if (!c.isSigned() && !canSign) {
        auto* missing = new QLabel(QStringLiteral("Le PDF de ce contrat n'a pas été enregistré : générez-le de "
                                                  "nouveau avant d'envoyer le lien de signature."),
                                   this);
        missing->setObjectName(QStringLiteral("contractSendNoPdf"));
        missing->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(missing, theme::TextRole::error);
        col->addWidget(missing);
    }
    if (canSign) {
        auto* textLabel = new QLabel(QStringLiteral("Message d'accompagnement (le lien est dedans)"), this);
        setContractHint(textLabel);
        col->addWidget(textLabel);
        m_text = new QPlainTextEdit(services::contractLinkText(c.number, m_link), this);
        m_text->setObjectName(QStringLiteral("contractSendText"));
        m_text->setFixedHeight(QFontMetrics(m_text->font()).lineSpacing() * 3 + 16);
        col->addWidget(m_text);
        m_controls << m_text;

        auto* free = new ContractRow(QStringLiteral("contractSendWhatsappFree"), u"chat", theme::successGreen(),
                                     QStringLiteral("WhatsApp — message libre"),
                                     QStringLiteral("Fenêtre de 24 h requise — le cas du technicien en livraison."), this);
        connect(free, &QPushButton::clicked, this, [this] { sendWhatsapp(false); });
        col->addWidget(free);
        auto* viaTemplate = new ContractRow(QStringLiteral("contractSendWhatsappTemplate"), u"chat",
                                           theme::investmentTeal(), QStringLiteral("WhatsApp — via un modèle approuvé"),
                                           QStringLiteral("Hors fenêtre : le lien remplit la variable."), this);
        connect(viaTemplate, &QPushButton::clicked, this, [this] { sendWhatsapp(true); });
        col->addWidget(viaTemplate);
        col->addWidget(contractSendDivider(this));

        auto* emailLabel = new QLabel(QStringLiteral("E-mail du client"), this);
        setContractHint(emailLabel);
        col->addWidget(emailLabel);
        m_email = new QLineEdit(c.clientEmail, this);
        m_email->setObjectName(QStringLiteral("contractSendEmailField"));
        m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        col->addWidget(m_email);
        auto* email = new ContractRow(QStringLiteral("contractSendEmail"), u"alternate_email", theme::infoBlue(),
                                      QStringLiteral("Envoyer par e-mail"),
                                      QStringLiteral("Le lien + le contrat PDF en pièce jointe."), this);
        connect(email, &QPushButton::clicked, this, [this] { sendEmail(); });
        col->addWidget(email);
        col->addWidget(contractSendDivider(this));

        auto* copy = new ContractRow(QStringLiteral("contractSendCopy"), u"link", theme::brandRed(),
                                     QStringLiteral("Copier le lien de signature"), QString(), this);
        copy->subtitleLabel()->setVisible(true);
        copy->subtitleLabel()->setWordWrap(false);
        setContractHint(copy->subtitleLabel(), theme::text::caption);
        copy->subtitleLabel()->setText(m_link);
        copy->subtitleLabel()->setMinimumWidth(0);
        copy->subtitleLabel()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        connect(copy, &QPushButton::clicked, this, [this] { copyLink(); });
        col->addWidget(copy);
        m_controls << free << viaTemplate << m_email << email << copy;
    }

    m_openPdf = new ContractRow(QStringLiteral("contractSendOpenPdf"), u"picture_as_pdf", QColor(),
                                QStringLiteral("Ouvrir le contrat (non signé)"), QString(), this);
    connect(m_openPdf, &QPushButton::clicked, this, [this] { openPdf(m_deps.contract.pdfUrl, QString()); });
    col->addWidget(m_openPdf);
    if (c.isSigned()) {
        m_openSigned = new ContractRow(QStringLiteral("contractSendOpenSigned"), u"verified", theme::successGreen(),
                                       QStringLiteral("Ouvrir le contrat SIGNÉ"), QString(), this);
        connect(m_openSigned, &QPushButton::clicked, this,
                [this] { openPdf(m_deps.contract.signedPdfUrl, QStringLiteral("_signe")); });
        col->addWidget(m_openSigned);
    }
    m_spinner = new ProgressRing(18, 2, this);
    m_spinner->setObjectName(QStringLiteral("contractSendBusy"));
    col->addWidget(m_spinner, 0, Qt::AlignHCenter);
    redraw();
}

ContractSendPanel::~ContractSendPanel() = default;

void ContractSendPanel::redraw()
{
    for (QWidget* control : std::as_const(m_controls))
        control->setEnabled(!m_busy);
    m_openPdf->setEnabled(!m_busy && !m_deps.contract.pdfUrl.isEmpty());
    if (m_openSigned)
        m_openSigned->setEnabled(!m_busy && !m_deps.contract.signedPdfUrl.isEmpty());
    m_spinner->setVisible(m_busy);
}

void ContractSendPanel::closeWith(const QString& success)
{
    // Said over the screen under the sheet, which stays once the sheet is gone.
    ZeryaSheet* sheet = ZeryaSheet::of(this);
    QWidget* over = sheet && sheet->parentWidget() ? sheet->parentWidget() : this;
    SnackBar::showMessage(over, success, SnackKind::Success);
    if (sheet)
        sheet->pop(true);
}

QCoro::Task<void> ContractSendPanel::run(std::function<QCoro::Task<void>()> action)
{
    if (m_busy)
        co_return;
    m_busy = true;
    redraw();
    auto acting = action();
    const Attempt<void> done = co_await attempt(this, std::move(acting));
    if (!done)
        SnackBar::showMessage(this, actionFailure(done.error()), SnackKind::Failure);
    m_busy = false;
    redraw();
}

QCoro::Task<QByteArray> ContractSendPanel::download(QString url) const
{
    if (m_deps.download)
        co_return co_await m_deps.download(url);
    // Our own storage's files are read through the storage client.
    const auto storage = cloud::hasCloudApp() ? cloud::cloudServices().storage : nullptr;
    if (storage && services::estUrlDeStockage(url) && !url.startsWith(QLatin1String("http"))) {
        const QString path = storage->pathFromUrl(url);
        co_return co_await storage->getData(path, 100 * 1024 * 1024);
    }
    co_return co_await contractSendHttpGet(url);
}

QCoro::Task<void> ContractSendPanel::openPdf(QString url, QString suffix)
{
    QPointer<ContractSendPanel> self(this);
    const QString fileName = services::contractPdfFileName(m_deps.contract.number, suffix);
    // Named first: a lambda made inside the awaited call is destroyed twice
    // by the compiler's coroutine code.
    const std::function<QCoro::Task<void>()> action = [this, url, fileName, self]() -> QCoro::Task<void> {
        const QByteArray bytes = co_await download(url);
        const QString path = co_await services::ecrireTemporaire(bytes, fileName);
        endIfGone(self);
        co_await services::montrerPdf(self, path);
    };
    co_await run(action);
}

QCoro::Task<void> ContractSendPanel::sendEmail()
{
    const QString text = m_text ? m_text->toPlainText().trimmed() : QString();
    const QString to = m_email ? m_email->text().trimmed() : QString();
    const QPointer<ContractSendPanel> self(this);
    // Named first: a lambda made inside the awaited call is destroyed twice
    // by the compiler's coroutine code.
    const std::function<QCoro::Task<void>()> action = [this, text, to, self]() -> QCoro::Task<void> {
        const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
        co_await repository->sendContractEmail(m_deps.contract.id, text, to);
        endIfGone(self);
        closeWith(QStringLiteral("Lien de signature envoyé par e-mail ✅"));
    };
    co_await run(action);
}

void ContractSendPanel::copyLink()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_link);
    SnackBar::showMessage(this, QStringLiteral("Lien copié ✅"), SnackKind::Success);
}

QCoro::Task<void> ContractSendPanel::sendWhatsapp(bool withTemplate)
{
    if (m_busy)
        co_return;
    std::optional<models::WhatsAppTemplate> chosen;
    if (withTemplate) {
        chosen = co_await pickTemplate();
        if (!chosen)
            co_return;
    }
    const QString text = m_text ? m_text->toPlainText() : QString();
    const QPointer<ContractSendPanel> self(this);
    // Named first: a lambda made inside the awaited call is destroyed twice
    // by the compiler's coroutine code.
    const std::function<QCoro::Task<void>()> action = [this, chosen, text, self]() -> QCoro::Task<void> {
        const models::Contract contract = m_deps.contract;
        const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
        const QString agent = m_deps.agentName;
        const QString link = m_link;
        if (contract.conversationId.isEmpty())
            throw models::ContractException(QStringLiteral("Ce contrat n'est rattaché à aucune conversation."));
        const qint64 windowEnd = co_await repository->conversationWindowEnd(contract.conversationId);
        if (!chosen && QDateTime::currentMSecsSinceEpoch() >= windowEnd)
            throw models::ContractException(
                QStringLiteral("Ce client n'a pas écrit depuis 24 h : utilisez « WhatsApp — via un modèle » pour lui "
                               "porter le lien."));
        const QVariantMap message = chosen ? services::contractTemplateMessage(contract, *chosen, link, agent)
                                           : services::contractFreeTextMessage(contract, text, link, agent);
        co_await repository->postLinkMessage(contract.conversationId, message, contract.number);
        // Posted and marked even if the sheet is closed meanwhile.
        co_await repository->markSent(contract.id);
        endIfGone(self);
        closeWith(QStringLiteral("Lien de signature envoyé sur WhatsApp ✅"));
    };
    co_await run(action);
}

QCoro::Task<std::optional<models::WhatsAppTemplate>> ContractSendPanel::pickTemplate()
{
    const QPointer<ContractSendPanel> self(this);
    QList<models::WhatsAppTemplate> approved;
    std::optional<QString> failure;
    try {
        QList<models::WhatsAppTemplate> all;
        if (m_deps.listTemplates) {
            all = co_await m_deps.listTemplates();
        } else {
            const data::TemplateRepository templates;
            all = co_await templates.list();
        }
        for (const models::WhatsAppTemplate& t : std::as_const(all))
            if (t.status().toUpper() == QLatin1String("APPROVED"))
                approved << t;
        std::stable_sort(approved.begin(), approved.end(),
                         [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) {
                             return a.name() < b.name();
                         });
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    endIfGone(self);
    if (failure) {
        SnackBar::showMessage(this, QStringLiteral("Liste des modèles indisponible : ") + *failure, SnackKind::Failure);
        co_return std::nullopt;
    }
    if (approved.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."),
                              SnackKind::Failure);
        co_return std::nullopt;
    }
    SheetBuilder builder = [approved](ZeryaSheet& sheet) -> QWidget* {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("contractTemplatePicker"));
        auto* col = new QVBoxLayout(list);
        col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        auto* title = new QLabel(QStringLiteral("Choisir le modèle approuvé"), list);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        col->addWidget(title);
        for (int i = 0; i < approved.size(); ++i) {
            const models::WhatsAppTemplate& t = approved.at(i);
            auto* row = new ContractRow(QStringLiteral("contractTemplateChoice"), u"description", QColor(), t.name(),
                                        t.language() + QStringLiteral(" · ") + services::contractTemplateHint(t), list);
            setContractHint(row->subtitleLabel());
            // A template that cannot carry the link would send the client
            // nothing to sign: it cannot be chosen.
            row->setEnabled(services::contractTemplateCarriesLink(t));
            QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.pop(i); });
            col->addWidget(row);
        }
        return list;
    };
    SheetOptions options;
    options.useSafeArea = true;
    auto picking = showZeryaSheet(this, builder, options);
    const QVariant chosen = co_await guarded(this, std::move(picking));
    if (!chosen.isValid())
        co_return std::nullopt;
    const int index = chosen.toInt();
    if (index < 0 || index >= approved.size() || !services::contractTemplateCarriesLink(approved.at(index)))
        co_return std::nullopt;
    co_return approved.at(index);
}

QCoro::Task<void> ContractSendSheet::show(QWidget* context, ContractSendDeps deps)
{
    SheetBuilder builder = [deps](ZeryaSheet&) -> QWidget* { return new ContractSendPanel(deps); };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
