/*
 * A form for choosing a channel and a template, previewing the message and sending the reminder.
 * The constructor builds the widgets once and schedules charger, which reads the templates and
 * keeps the usable ones; after that, handlers change the state and call redessiner, which alone
 * decides what is shown, checked and enabled. envoyer relies on that, taking the send button's
 * enabled state as its permission to go on. The sheet closes with true once sent and false on
 * cancel, and stays open with the error when sending fails.
 */
#include "debts/ui/debt_reminder_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "debts/data/debt_repository.h"
#include "templates/data/template_repository.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Two decimals with a point and no thousands separator, whatever the system language: 1234.5 gives
// "1234.50".
QString reminderFixed(double value)
{
    return QString::number(value, 'f', 2);
}

// The object name is optional, so labels that need no lookup stay unnamed.
QLabel* reminderGrey(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

} // namespace

// Two variables are required because a reminder supplies two values, the client's name and the
// detail of the debt, as apercu fills them. The order is kept, and charger preselects the first
// one.
QList<models::WhatsAppTemplate> DebtReminderSheet::utilisables(const QList<models::WhatsAppTemplate>& all)
{
    QList<models::WhatsAppTemplate> kept;
    for (const models::WhatsAppTemplate& t : all)
        if (t.isApproved() && t.variableCount() == 2)
            kept.append(t);
    return kept;
}

// Fills the template's body on the device for display; the result is not passed to the sending
// call. No template gives an empty string, which hides the preview in redessiner.
QString DebtReminderSheet::apercu(const std::optional<models::WhatsAppTemplate>& chosen,
                                  const std::optional<models::Debtor>& debtor)
{
    if (!chosen)
        return {};
    QStringList values;
    if (debtor) {
        QStringList parts;
        // One part per currency, joined with " ; " so that amounts in different currencies are not
        // added together. Two invoices with 150 due, 50 paid and 100 left in USD read "2
        // facture(s) en attente. USD : total du 150.00, paye 50.00, reste 100.00."
        for (const QString& code : debtor->devises())
            parts.append(code + QStringLiteral(" : total du ") + reminderFixed(debtor->du.value(code))
                         + QStringLiteral(", paye ") + reminderFixed(debtor->paye.value(code))
                         + QStringLiteral(", reste ") + reminderFixed(debtor->reste.value(code)));
        values = {debtor->nom(), QString::number(debtor->factures.size()) + QStringLiteral(" facture(s) en attente. ")
                                     + parts.join(QStringLiteral(" ; ")) + QLatin1Char('.')};
    } else {
        // Without a single debtor there are no figures to quote, so neutral wording stands in for
        // both variables.
        values = {QStringLiteral("le client"), QStringLiteral("Le détail chiffré de sa situation, par devise.")};
    }
    return models::WhatsAppTemplate::fillVariables(chosen->bodyText(), values);
}

// The title, debtor and modules are read here from m_deps, since the deps parameter has already
// been moved from. The send button gets no text of its own: the redessiner call near the end
// writes it, and needs every widget to exist by then.
DebtReminderSheet::DebtReminderSheet(Deps deps, ZeryaSheet* sheet, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("debtReminderSheet"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(m_deps.title, this);
    title->setObjectName(QStringLiteral("reminderTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(reminderGrey(m_deps.debtor ? QStringLiteral("Le message portera le détail de sa situation.")
                                                 : QStringLiteral("Un message part à chacun, avec SES chiffres à lui."),
                                   this));
    layout->addWidget(reminderGrey(QStringLiteral("Par quel canal"), this));
    // Unknown modules count as WhatsApp on and e-mail off, so the e-mail chip needs modules that
    // say so explicitly.
    const bool whatsapp = !m_deps.modules || m_deps.modules->whatsapp;
    const bool email = m_deps.modules && m_deps.modules->email;
    auto* chips = new QHBoxLayout;
    const auto addChip = [&](const QString& label, const QString& canal) {
        auto* chip = new QPushButton(label, this);
        chip->setObjectName(QStringLiteral("reminderChannel_") + canal);
        chip->setCheckable(true);
        // The property lets redessiner find the chip's channel again. It must hold the same key as
        // the click handler, or the chosen chip would not appear checked.
        chip->setProperty("canal", canal);
        connect(chip, &QPushButton::clicked, this, [this, canal] { choisirCanal(canal); });
        m_chips.append(chip);
        chips->addWidget(chip);
    };
    if (whatsapp)
        addChip(QStringLiteral("WhatsApp"), QStringLiteral("whatsapp"));
    if (email)
        addChip(QStringLiteral("E-mail"), QStringLiteral("email"));
    // Offering both makes sense only when both channels can be used; with one of them off, this
    // chip is left out.
    if (whatsapp && email)
        addChip(QStringLiteral("Les deux"), QStringLiteral("les_deux"));
    chips->addStretch();
    layout->addLayout(chips);
    m_emailNote = reminderGrey(QStringLiteral("L'e-mail porte le détail FACTURE PAR FACTURE — ce qu'un message "
                                              "WhatsApp ne peut pas contenir."),
                               this, "reminderEmailNote");
    layout->addWidget(m_emailNote);

    m_templateBlock = new QWidget(this);
    auto* block = new QVBoxLayout(m_templateBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(reminderGrey(QStringLiteral("Modèle approuvé"), m_templateBlock));
    m_loadingLabel = reminderGrey(QStringLiteral("Chargement…"), m_templateBlock);
    block->addWidget(m_loadingLabel);
    m_none = new QLabel(QStringLiteral("Aucun modèle approuvé à deux variables. Créez-en un dans Paramètres → Modèles "
                                       "WhatsApp : la première variable reçoit le nom du client, la seconde le détail "
                                       "de sa dette. L'approbation de Meta prend quelques heures."),
                        m_templateBlock);
    m_none->setObjectName(QStringLiteral("reminderNoTemplate"));
    m_none->setWordWrap(true);
    m_none->setStyleSheet(QStringLiteral("background: %1; padding: %2px; border-radius: %3px;")
                              .arg(theme::css(theme::cautionAmber(0.12)))
                              .arg(theme::space::s)
                              .arg(theme::radius::s));
    block->addWidget(m_none);
    // Retry after a failed read. The flags and the error are reset and drawn before charger
    // starts, so the failure panel gives way to the loading text. charger does not clear an old
    // error itself when it succeeds.
    auto again = [this] {
        m_loading = true;
        m_templatesFailed = false;
        m_error.clear();
        redessiner();
        charger();
    };
    m_templatesFailure = loadFailure(templatesUnreadableText(), again, QStringLiteral("reminderTemplatesFailure"),
                                     m_templateBlock);
    block->addWidget(m_templatesFailure);
    m_choice = new QComboBox(m_templateBlock);
    m_choice->setObjectName(QStringLiteral("reminderTemplate"));
    // The activated signal comes from a choice by the user, not from charger clearing and
    // refilling the box, so m_template is not overwritten during a reload. The index fits
    // m_templates because charger adds the items in that list's order.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_templates.size())
            m_template = m_templates.at(index);
        redessiner();
    });
    block->addWidget(m_choice);
    m_preview = new QLabel(m_templateBlock);
    m_preview->setObjectName(QStringLiteral("reminderPreview"));
    m_preview->setWordWrap(true);
    QColor previewFill = theme::successGreen();
    previewFill.setAlpha(30);
    m_preview->setStyleSheet(QStringLiteral("background: %1; padding: %2px; border-radius: %3px;")
                                 .arg(theme::css(previewFill))
                                 .arg(theme::space::s)
                                 .arg(theme::radius::s));
    block->addWidget(m_preview);
    layout->addWidget(m_templateBlock);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("reminderError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    layout->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("reminderCancel"));
    theme::ZeryaTheme::makeOutlined(m_cancel);
    // Cancelling closes with an explicit false, which show returns as such, unlike a sheet that
    // closes without a value.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->pop(false);
    });
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("reminderSend"));
    theme::ZeryaTheme::makeFilled(m_send);
    connect(m_send, &QPushButton::clicked, this, [this] { envoyer(); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_send, 2);
    layout->addLayout(buttons);
    layout->addStretch();
    redessiner();
    // The first read waits until control returns to the event loop, after construction has
    // finished. With this as context, the call is dropped if the sheet is destroyed first.
    QTimer::singleShot(0, this, [this] { charger(); });
}

// Reads the templates through the function given in Deps, or from the repository when there is
// none. The list, the selection and the combo box are refreshed together, then drawn once.
QCoro::Task<void> DebtReminderSheet::charger()
{
    // Kept as a local of the coroutine, so it outlives the await for a listing task that still
    // uses it.
    const data::TemplateRepository repository;
    QCoro::Task<QList<models::WhatsAppTemplate>> listing =
        m_deps.listTemplates ? m_deps.listTemplates() : repository.list();
    const Attempt<QList<models::WhatsAppTemplate>> all = co_await attempt(this, std::move(listing));
    if (all) {
        m_templates = utilisables(*all);
        // The first usable template is selected. This agrees with the combo box, which makes its
        // first item current when filled from empty. With no usable template the selection is
        // cleared, which keeps the WhatsApp channels from being sent.
        m_template = m_templates.isEmpty() ? std::nullopt : std::optional(m_templates.first());
    } else {
        m_error = failureText(all.error());
        // A separate flag, because an empty list alone would also mean that the workspace has no
        // suitable template, and the user would be told to create one.
        m_templatesFailed = true;
    }
    m_loading = false;
    m_choice->clear();
    for (const models::WhatsAppTemplate& t : m_templates)
        m_choice->addItem(t.name() + QStringLiteral(" (") + t.language() + QLatin1Char(')'));
    redessiner();
}

// The chips are disabled while sending, but this method is public, so the test also covers direct
// calls. It keeps the channel on screen equal to the one being sent.
void DebtReminderSheet::choisirCanal(const QString& canal)
{
    if (m_sending)
        return;
    m_canal = canal;
    redessiner();
}

// Brings the widgets in line with the state and changes none of that state, so it can be called
// again at no risk of a second effect.
void DebtReminderSheet::redessiner()
{
    for (QPushButton* chip : m_chips) {
        // A checkable button toggles itself on click. Setting the state from m_canal makes the
        // chips exclusive without a button group, and clicking the chosen chip again leaves it
        // checked.
        chip->setChecked(chip->property("canal").toString() == m_canal);
        chip->setEnabled(!m_sending);
    }
    m_emailNote->setVisible(m_canal != QStringLiteral("whatsapp"));
    // Hiding the block hides what it contains, whatever the visibility set on its children below.
    // For "les_deux" both the e-mail note and this block are shown.
    m_templateBlock->setVisible(m_canal != QStringLiteral("email"));
    m_loadingLabel->setVisible(m_loading);
    m_none->setVisible(!m_loading && m_templates.isEmpty() && !m_templatesFailed);
    m_templatesFailure->setVisible(!m_loading && m_templatesFailed);
    m_choice->setVisible(!m_loading && !m_templates.isEmpty());
    m_choice->setEnabled(!m_sending);
    const QString preview = apercu(m_template, m_deps.debtor);
    m_preview->setText(QStringLiteral("Ce que le client lira\n") + preview);
    m_preview->setVisible(!preview.isEmpty());
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_cancel->setEnabled(!m_sending);
    // While sending, the text is a placeholder. Otherwise a count of 0 or 1 gives the single
    // wording, and 3 gives "Relancer les 3".
    m_send->setText(m_sending                ? QStringLiteral("…")
                    : m_deps.count < 2       ? QStringLiteral("Envoyer la relance")
                                             : QStringLiteral("Relancer les ") + QString::number(m_deps.count));
    // E-mail alone needs no template. "whatsapp" and "les_deux" do, so both stay disabled while
    // the templates load, after a failed first read, or when none is usable.
    m_send->setEnabled(!m_sending && (m_canal == QStringLiteral("email") || m_template.has_value()));
}

// Sends the reminder, asking for confirmation first when two or more clients are concerned. The
// enabled test stops a second call while one is being sent, since m_sending disables the button
// through redessiner.
QCoro::Task<void> DebtReminderSheet::envoyer()
{
    if (!m_send->isEnabled())
        co_return;
    if (m_deps.count >= 2) {
        QDialog* dialog = alertDialog(this, QStringLiteral("reminderConfirm"),
                                      QStringLiteral("Relancer ") + QString::number(m_deps.count)
                                          + QStringLiteral(" client(s) ?"));
        auto* box = qobject_cast<QVBoxLayout*>(dialog->layout());
        if (box)
            box->addWidget(new QLabel(QStringLiteral("Chacun recevra SES propres chiffres. Le message part tout de "
                                                     "suite, vers de vrais clients."),
                                      dialog));
        auto* actions = new QHBoxLayout;
        actions->addStretch();
        QPushButton* no = addDialogAction(actions, dialog, QStringLiteral("reminderConfirmCancel"),
                                          QStringLiteral("Annuler"));
        QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
        QPushButton* ok = addDialogAction(actions, dialog, QStringLiteral("reminderConfirmSend"),
                                          QStringLiteral("Envoyer"));
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        if (box)
            box->addLayout(actions);
        const int answer = co_await guarded(this, runAlertDialog(dialog));
        // Any other ending of the dialog leaves the sheet as it was: m_sending is not set yet, so
        // nothing has to be restored.
        if (answer != QDialog::Accepted)
            co_return;
    }
    // Set and drawn before the await, so that the chips, the template list and both buttons are
    // locked while the cloud call runs.
    m_sending = true;
    m_error.clear();
    redessiner();
    const data::DebtRepository repository(m_deps.user, m_deps.client);
    // Used as they stand when no template is selected, which the enabled test allows for e-mail
    // alone: language "fr" and an empty template name.
    QString lang = QStringLiteral("fr");
    QString name;
    if (m_template) {
        lang = m_template->language();
        name = m_template->name();
    }
    const Attempt<data::DebtReminderCounts> counts =
        co_await attempt(this, repository.relancer(m_canal, m_deps.conversationId, lang, name));
    if (!counts) {
        // Sending is unlocked before the redraw, so the button comes back next to the error and
        // the user can try again with the same choices. On success the flag stays set, and the
        // button remains disabled while the sheet closes.
        m_sending = false;
        m_error = failureText(counts.error());
        redessiner();
        co_return;
    }
    // Over the screen below: the sheet is closing.
    SnackBar::showMessage(m_sheet && m_sheet->parentWidget() ? m_sheet->parentWidget() : this,
                          QString::number(counts->whatsapp) + QStringLiteral(" WhatsApp, ")
                              + QString::number(counts->email) + QStringLiteral(" e-mail."),
                          SnackKind::Success, 5000);
    // Closing comes last, after the counts have been shown and the sheet's parent has been used.
    if (m_sheet)
        m_sheet->pop(true);
}

// Returns true when the reminder was sent, false on cancel, and nothing when the sheet closed
// without a value.
QCoro::Task<std::optional<bool>> DebtReminderSheet::show(QWidget* context, Deps deps)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.heightRange = std::pair{0.5, 0.95};
    // Copies of the builder share one Deps through the pointer instead of duplicating the debtor
    // and the functions. Each sheet built from it still receives its own copy.
    auto shared = std::make_shared<Deps>(std::move(deps));
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [shared](ZeryaSheet& sheet) -> QWidget* {
        return new DebtReminderSheet(*shared, &sheet);
    };
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toBool();
}

} // namespace zerya::ui
