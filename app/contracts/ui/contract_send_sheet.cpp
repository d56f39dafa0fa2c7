/*
 * Builds the panel that sends a contract's signing link or opens its PDF files, and the sheet that
 * holds it. The contract's state is read once, at construction, to decide which controls exist:
 * the sending ones need an unsigned contract with a stored PDF, the signed file's row a signed
 * one. Clicks start coroutines that hand the work to the controller, whose signals come back to
 * the panel: a change of busy redraws it, a failure shows a message, a sending closes the sheet.
 * Sending through a template first asks for one in a second sheet.
 */
#include "contracts/ui/contract_send_sheet.h"

#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "contracts/services/contract_link_message.h"
#include "contracts/ui/contract_ui_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The colour is given as a function of the theme rather than as a fixed value, so it is worked out
// from the theme's own data.
QFrame* contractSendDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    theme::ZeryaTheme::styleWith(
        line, [](const theme::ThemeData& t) { return QStringLiteral("color:%1;").arg(theme::css(t.divider)); });
    return line;
}

} // namespace

ContractSendPanel::ContractSendPanel(ContractSendDeps deps, QWidget* parent)
    : QWidget(parent), m_controller(new state::ContractSendController(std::move(deps), this))
{
    setObjectName(QStringLiteral("contractSendSheet"));
    // Both refer to what the controller holds; it is a child of this panel, so they stay valid
    // throughout the construction.
    const models::Contract& c = m_controller->contract();
    const QString& link = m_controller->link();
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
        // The date is optional: without it the line goes straight from "Signé" to the remark on
        // the signed file.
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
    // Three cases: a signed contract gets neither warning nor sending controls, an unsigned one
    // whose address is empty or only spaces gets the warning, and an unsigned one with an address
    // gets the controls below.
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
        // The message starts with the link in it and stays editable; what is sent is the field's
        // content at the time of sending, not this first text.
        m_text = new QPlainTextEdit(services::contractLinkText(c.number, link), this);
        m_text->setObjectName(QStringLiteral("contractSendText"));
        // Room for three lines plus 16 pixels: with a line spacing of 17, the field is 67 pixels
        // high. A longer message scrolls.
        m_text->setFixedHeight(QFontMetrics(m_text->font()).lineSpacing() * 3 + 16);
        col->addWidget(m_text);
        m_controls << m_text;

        auto* free = new ContractRow(QStringLiteral("contractSendWhatsappFree"), u"chat", theme::successGreen(),
                                     QStringLiteral("WhatsApp — message libre"),
                                     QStringLiteral("Fenêtre de 24 h requise — le cas du technicien en livraison."), this);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. Its outcome comes back through the controller's signals.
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
        // Filled with the client's stored address, but the sending reads the field, so a
        // correction typed here is the one used.
        m_email = new QLineEdit(c.clientEmail, this);
        m_email->setObjectName(QStringLiteral("contractSendEmailField"));
        // A hint for on-screen keyboards: it does not check what is typed.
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
        // The row is built with an empty subtitle, so its label is shown and filled here with the
        // link.
        copy->subtitleLabel()->setVisible(true);
        copy->subtitleLabel()->setWordWrap(false);
        setContractHint(copy->subtitleLabel(), theme::text::caption);
        copy->subtitleLabel()->setText(link);
        copy->subtitleLabel()->setMinimumWidth(0);
        // With this policy and no minimum width, a long link does not widen the sheet: the label
        // takes the width it is given and cuts the rest.
        copy->subtitleLabel()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        connect(copy, &QPushButton::clicked, this, [this] { copyLink(); });
        col->addWidget(copy);
        // Everything listed here is disabled while the controller is busy. The rows that open a
        // file stay out of the list, because they also depend on their address.
        m_controls << free << viaTemplate << m_email << email << copy;
    }

    m_openPdf = new ContractRow(QStringLiteral("contractSendOpenPdf"), u"picture_as_pdf", QColor(),
                                QStringLiteral("Ouvrir le contrat (non signé)"), QString(), this);
    // The contract is read again at the click rather than captured, so the address is the one the
    // controller holds then.
    connect(m_openPdf, &QPushButton::clicked, this, [this] { openPdf(m_controller->contract().pdfUrl, QString()); });
    col->addWidget(m_openPdf);
    if (c.isSigned()) {
        m_openSigned = new ContractRow(QStringLiteral("contractSendOpenSigned"), u"verified", theme::successGreen(),
                                       QStringLiteral("Ouvrir le contrat SIGNÉ"), QString(), this);
        // The suffix goes with the signed file's address; the unsigned row passes none.
        connect(m_openSigned, &QPushButton::clicked, this,
                [this] { openPdf(m_controller->contract().signedPdfUrl, QStringLiteral("_signe")); });
        col->addWidget(m_openSigned);
    }
    m_spinner = new ProgressRing(18, 2, this);
    m_spinner->setObjectName(QStringLiteral("contractSendBusy"));
    col->addWidget(m_spinner, 0, Qt::AlignHCenter);
    using zerya::state::ContractSendController;
    // Connected once the widgets exist, since the slot uses the spinner and the PDF row without
    // testing them.
    connect(m_controller, &ContractSendController::busyChanged, this, &ContractSendPanel::redraw);
    connect(m_controller, &ContractSendController::failed, this,
            [this](const QString& text) { SnackBar::showMessage(this, text, SnackKind::Failure); });
    connect(m_controller, &ContractSendController::sent, this, &ContractSendPanel::closeWith);
    // Sets the first state: without this call the spinner would show, and the file rows would be
    // enabled even with no address, until the first change of busy.
    redraw();
}

ContractSendPanel::~ContractSendPanel() = default;

// Brings the controls in line with the controller. It works out the whole state each time, so it
// can be called at any moment after the construction.
void ContractSendPanel::redraw()
{
    const bool busy = m_controller->busy();
    const models::Contract& c = m_controller->contract();
    for (QWidget* control : std::as_const(m_controls))
        control->setEnabled(!busy);
    m_openPdf->setEnabled(!busy && !c.pdfUrl.isEmpty());
    // This row exists only for a signed contract, hence the test.
    if (m_openSigned)
        m_openSigned->setEnabled(!busy && !c.signedPdfUrl.isEmpty());
    m_spinner->setVisible(busy);
}

void ContractSendPanel::closeWith(const QString& success)
{
    // Said over the screen under the sheet, which stays once the sheet is gone.
    ZeryaSheet* sheet = ZeryaSheet::of(this);
    // Outside a sheet, or in one without a parent, the message is shown over the panel itself.
    QWidget* over = sheet && sheet->parentWidget() ? sheet->parentWidget() : this;
    SnackBar::showMessage(over, success, SnackKind::Success);
    // Popped last, after the message has been placed: the sheet holds this panel.
    if (sheet)
        sheet->pop(true);
}

QCoro::Task<void> ContractSendPanel::openPdf(QString url, QString suffix)
{
    // Shown over this panel, which lives as long as its controller.
    state::ContractSendController::Viewer show = [this](QString path) { return services::montrerPdf(this, path); };
    // The viewer is passed as a function, so the controller decides when there is a path to show
    // and needs no widget of its own.
    co_await m_controller->openPdf(std::move(url), std::move(suffix), std::move(show));
}

QCoro::Task<void> ContractSendPanel::sendEmail()
{
    // Both fields exist only when the contract can be signed; otherwise empty strings go to the
    // controller. Spaces around the text and the address are dropped.
    const QString text = m_text ? m_text->toPlainText().trimmed() : QString();
    const QString to = m_email ? m_email->text().trimmed() : QString();
    co_await m_controller->sendEmail(text, to);
}

void ContractSendPanel::copyLink()
{
    // Copies the link alone, without the message around it. It does not go through the controller,
    // so the sheet stays open and other ways of sending remain at hand.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_controller->link());
    SnackBar::showMessage(this, QStringLiteral("Lien copié ✅"), SnackKind::Success);
}

QCoro::Task<void> ContractSendPanel::sendWhatsapp(bool withTemplate)
{
    // Tested before the template sheet is opened, so that nobody is asked to choose for a sending
    // that cannot start.
    if (m_controller->busy())
        co_return;
    // Left empty it means a free message. A template choice that was given up must therefore
    // return below, or it would be sent as free text.
    std::optional<models::WhatsAppTemplate> chosen;
    if (withTemplate) {
        chosen = co_await pickTemplate();
        if (!chosen)
            co_return;
    }
    // Read after the choice of template, so it is the field's content at that moment.
    const QString text = m_text ? m_text->toPlainText() : QString();
    co_await m_controller->sendWhatsapp(std::move(chosen), text);
}

// Lists the approved templates, lets the user pick one and gives it back; none when the listing
// failed, the sheet was dismissed or the answer does not fit the list.
QCoro::Task<std::optional<models::WhatsAppTemplate>> ContractSendPanel::pickTemplate()
{
    const state::ContractSendController::Templates templates = co_await m_controller->approvedTemplates();
    if (!templates.failure.isEmpty()) {
        SnackBar::showMessage(this, templates.failure, SnackKind::Failure);
        co_return std::nullopt;
    }
    // One copy serves both the builder and the check of the answer, so a position means the same
    // template in both.
    const QList<models::WhatsAppTemplate> approved = templates.approved;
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
    // The answer is awaited on behalf of this panel, over which the sheet is shown.
    const QVariant chosen = co_await guarded(this, std::move(picking));
    if (!chosen.isValid())
        co_return std::nullopt;
    const int index = chosen.toInt();
    // The answer is checked again before it is used, whatever the rows allowed: with 3 templates
    // only 0, 1 and 2 pass, and only if that template carries the link.
    if (index < 0 || index >= approved.size() || !services::contractTemplateCarriesLink(approved.at(index)))
        co_return std::nullopt;
    co_return approved.at(index);
}

QCoro::Task<void> ContractSendSheet::show(QWidget* context, ContractSendDeps deps)
{
    // The dependencies are captured by copy, since the builder must not rely on this function's
    // parameters. The panel is created without a parent and handed to the sheet.
    SheetBuilder builder = [deps](ZeryaSheet&) -> QWidget* { return new ContractSendPanel(deps); };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // Waits until the sheet is closed. The value is true after a sending, but callers are told
    // nothing of it: the panel has already shown the message.
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
