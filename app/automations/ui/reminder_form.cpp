/*
 * Builds the sheet in which a user schedules a follow-up for one conversation, as a manual
 * reminder, an e-mail or a WhatsApp message. State lives in the members (channel, due time, chosen
 * template, busy flags, error). Handlers change it and then call refresh(), which sets the widgets
 * again from that state. Choosing WhatsApp starts loading the templates, and choosing a template
 * creates one input per variable. save() gathers the inputs into a draft and saveDraft() awaits
 * the repository, then closes the sheet with true or shows the refusal and leaves the form open.
 * Outside calls such as the template list and the pickers go through Services, so a caller can
 * replace them.
 */
#include "automations/ui/reminder_form.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/tenant_controller.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/time_picker.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::ReminderChannel;

constexpr int kReminderFormMargin = 18;
// Serves twice: as the time of the proposed due date, and as the time used when the clock picker
// is dismissed after a day was chosen.
const QTime kReminderDefaultClock(9, 0);

// The text becomes the suffix of the radio and help label object names, so a change in
// models::toText() also renames those widgets.
QString reminderChannelKey(ReminderChannel channel)
{
    return models::toText(channel);
}

// The address is used for the e-mail channel only. It may be empty here, because the texts of all
// channels are built up front and refresh() hides the e-mail entry when there is no address.
QString reminderChannelDescription(ReminderChannel channel, const QString& email)
{
    switch (channel) {
    case ReminderChannel::Whatsapp:
        return QStringLiteral(
            "Message libre dans les 24 h suivant le dernier message du client, ou modèle approuvé à tout moment.");
    case ReminderChannel::Email:
        return QStringLiteral("Le message part seul vers ") + email + QStringLiteral(".");
    case ReminderChannel::Manual:
        // Manual leaves the switch to reach the final return, which also gives the function a
        // result for a value outside the enumerators.
        break;
    }
    return QStringLiteral("Zerya vous rappelle à l'heure dite. Vous cochez ensuite « fait » ou « pas fait ».");
}

QLabel* reminderHint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

// A text editor sized for between `minLines` and `maxLines` lines.
QPlainTextEdit* reminderLinesEditor(const QString& objectName, int minLines, int maxLines, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(objectName);
    // Tab moves to the next field instead of inserting a tab character, so the form can be filled
    // in from the keyboard.
    edit->setTabChangesFocus(true);
    // Heights follow the font. With a line spacing of 17 px, an editor for 2 to 3 lines may be 50
    // to 67 px high; longer text scrolls.
    const int line = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(minLines * line + 16);
    edit->setMaximumHeight(maxLines * line + 16);
    return edit;
}

// The refusal the template service gave, or what went wrong otherwise.
QString reminderTemplatesFailure(const std::exception_ptr& error)
{
    // An exception_ptr can't be inspected directly, so it is rethrown to sort it by type. The
    // specific handler must stay before the catch-all, or its own message would never be used.
    try {
        std::rethrow_exception(error);
    } catch (const data::TemplateException& e) {
        return e.message();
    } catch (...) {
        return errorText(std::current_exception());
    }
}

} // namespace

// Callers may take this set and replace single entries, since the form reaches the template list
// and both pickers only through it.
ReminderForm::Services ReminderForm::defaultServices()
{
    Services s;
    // The lambda is itself a coroutine. It captures nothing, and the repository is a local in its
    // frame, so both stay valid while list() is suspended.
    s.listTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        const data::TemplateRepository templates;
        co_return co_await templates.list();
    };
    s.pickDay = [](QWidget* parent, QDate initial, QDate first, QDate last) {
        return pickDate(parent, QStringLiteral("Échéance"), initial, first, last);
    };
    s.pickClock = &pickTime;
    return s;
}

// Resolves once the sheet has closed: true after a successful save, false for any other way of
// closing. The tenant pointer may be null; otherwise it is kept as a raw pointer and must outlive
// the sheet.
QCoro::Task<bool> ReminderForm::show(QWidget* context, data::ReminderRepository repository,
                                     models::Conversation conversation, state::TenantController* tenant,
                                     Services services)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.useSafeArea = true;
    // The builder owns its captures and hands copies to the form. It isn't mutable, so it can run
    // more than once with the same values.
    auto builder = [repository = std::move(repository), conversation = std::move(conversation), tenant,
                    services = std::move(services)](ZeryaSheet& sheet) -> QWidget* {
        return new ReminderForm(repository, conversation, tenant, services, &sheet);
    };
    const QVariant result = co_await showZeryaSheet(context, std::move(builder), options);
    // The type is tested first because QVariant::toBool() also converts other types: a non-empty
    // string such as "x" would count as true.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

QDateTime ReminderForm::defaultDue(const QDateTime& now)
{
    // Only the date is kept from the shifted moment. Opened on 10 March at 22:15 local time, the
    // form proposes 11 March at 09:00.
    return QDateTime(now.toLocalTime().addSecs(24 * 3600).date(), kReminderDefaultClock);
}

QString ReminderForm::formatDue(const QDateTime& at)
{
    return models::dateAHeureTexte(at);
}

// The due date is computed once, on opening, and doesn't move while the form stays open. All
// widgets must exist before the refresh() at the end, because it touches them without null checks.
ReminderForm::ReminderForm(data::ReminderRepository repository, models::Conversation conversation,
                           state::TenantController* tenant, Services services, QWidget* parent)
    : QWidget(parent),
      m_repository(std::move(repository)),
      m_conversation(std::move(conversation)),
      m_tenant(tenant),
      m_services(std::move(services)),
      m_due(defaultDue(zerya::now()))
{
    setObjectName(QStringLiteral("reminderForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kReminderFormMargin, 0, kReminderFormMargin, kReminderFormMargin);
    column->setSpacing(theme::space::s);

    auto* title = new QLabel(QStringLiteral("Relancer ") + m_conversation.contactName, this);
    title->setObjectName(QStringLiteral("reminderTitle"));
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(theme::text::title);
    title->setFont(bold);
    column->addWidget(title);

    const QString email = m_conversation.business.email.trimmed();
    // Entries are created for every channel, offered or not, in the order of kReminderChannels.
    // refresh() pairs button i with kReminderChannels[i], so the lists must keep the same order
    // and length.
    for (const ReminderChannel channel : models::kReminderChannels) {
        // Each radio has its own parent, so Qt's automatic exclusivity, which works among
        // siblings, doesn't link them. refresh() is what keeps a single one ticked.
        auto* entry = new QWidget(this);
        auto* lay = new QVBoxLayout(entry);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        auto* radio = new QRadioButton(models::channelLabel(channel), entry);
        radio->setObjectName(QStringLiteral("reminderChannel_") + reminderChannelKey(channel));
        lay->addWidget(radio);
        auto* description = reminderHint(reminderChannelDescription(channel, email), entry);
        description->setObjectName(QStringLiteral("reminderChannelHelp_") + reminderChannelKey(channel));
        description->setContentsMargins(theme::space::xl + theme::space::xxs, 0, 0, 0); // under the radio's text
        lay->addWidget(description);
        // clicked is emitted for user action and not by setChecked(), so the ticks set in
        // refresh() don't call setChannel() again.
        connect(radio, &QRadioButton::clicked, this, [this, channel] { setChannel(channel); });
        m_channelButtons << radio;
        m_channelEntries << entry;
        column->addWidget(entry);
    }

    auto* dueRow = new TapFrame(this);
    dueRow->setObjectName(QStringLiteral("reminderDue"));
    dueRow->setCursor(Qt::PointingHandCursor);
    auto* dueLay = new QHBoxLayout(dueRow);
    dueLay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* dueIcon = new QLabel(dueRow);
    theme::ZeryaTheme::follow(
        dueIcon, [dueIcon] { icons::setGlyph(dueIcon, u"event", theme::ZeryaTheme::current().onSurface, 20); });
    dueLay->addWidget(dueIcon);
    auto* dueTitle = new QLabel(QStringLiteral("Échéance"), dueRow);
    dueLay->addWidget(dueTitle, 1);
    m_dueText = new QLabel(dueRow);
    m_dueText->setObjectName(QStringLiteral("reminderDueText"));
    dueLay->addWidget(m_dueText);
    // The labels let mouse events through to the row, so a click on the icon or the text counts as
    // a tap on the whole line.
    for (QLabel* part : {dueIcon, dueTitle, m_dueText})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    dueRow->onTap = [this] { pickDue(); };
    column->addWidget(dueRow);

    // Each group of fields sits in its own box, so refresh() can hide the label and the input
    // together. Hiding keeps the typed text, which is back when the user returns to that channel.
    m_noteBox = new QWidget(this);
    {
        auto* lay = new QVBoxLayout(m_noteBox);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(new QLabel(QStringLiteral("Ce qu'il faut faire"), m_noteBox));
        m_note = reminderLinesEditor(QStringLiteral("reminderNote"), 2, 3, m_noteBox);
        m_note->setPlaceholderText(QStringLiteral("Rappeler pour la proposition, repasser au dépôt…"));
        lay->addWidget(m_note);
    }
    column->addWidget(m_noteBox);

    m_subjectBox = new QWidget(this);
    {
        auto* lay = new QVBoxLayout(m_subjectBox);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(new QLabel(QStringLiteral("Objet"), m_subjectBox));
        m_subject = new QLineEdit(m_subjectBox);
        m_subject->setObjectName(QStringLiteral("reminderSubject"));
        lay->addWidget(m_subject);
    }
    column->addWidget(m_subjectBox);

    m_templatePart = buildTemplatePart(this);
    column->addWidget(m_templatePart);

    m_bodyBox = new QWidget(this);
    {
        auto* lay = new QVBoxLayout(m_bodyBox);
        lay->setContentsMargins(0, 0, 0, 0);
        m_bodyLabel = new QLabel(m_bodyBox);
        m_bodyLabel->setObjectName(QStringLiteral("reminderBodyLabel"));
        lay->addWidget(m_bodyLabel);
        m_body = reminderLinesEditor(QStringLiteral("reminderBody"), 3, 6, m_bodyBox);
        lay->addWidget(m_body);
        m_bodyHelp = reminderHint(QString(), m_bodyBox);
        m_bodyHelp->setObjectName(QStringLiteral("reminderBodyHelp"));
        lay->addWidget(m_bodyHelp);
    }
    column->addWidget(m_bodyBox);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("reminderError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    column->addWidget(m_errorLabel);

    auto* saveRow = new QHBoxLayout;
    m_saveButton = new QPushButton(this);
    m_saveButton->setObjectName(QStringLiteral("reminderSave"));
    theme::ZeryaTheme::makeFilled(m_saveButton);
    theme::ZeryaTheme::follow(m_saveButton, [save = m_saveButton] {
        save->setIcon(icons::icon(u"alarm", theme::ZeryaTheme::current().onPrimary, 18));
    });
    saveRow->addWidget(m_saveButton, 1);
    m_savingRing = new ProgressRing(16, 2, this);
    m_savingRing->setObjectName(QStringLiteral("reminderSaving"));
    saveRow->addWidget(m_savingRing);
    column->addLayout(saveRow);
    column->addStretch(1);
    connect(m_saveButton, &QPushButton::clicked, this, &ReminderForm::save);

    // A change in the tenant can add or withdraw channels while the form is open, so it triggers a
    // full refresh.
    if (m_tenant)
        connect(m_tenant, &state::TenantController::changed, this, &ReminderForm::refresh);
    refresh();
}

ReminderForm::~ReminderForm() = default;

// Stacks the permanent notice over three areas: loading row, error text and template choice.
// refreshTemplatePart() shows exactly one of the three at a time.
QWidget* ReminderForm::buildTemplatePart(QWidget* parent)
{
    auto* part = new QWidget(parent);
    part->setObjectName(QStringLiteral("reminderTemplatePart"));
    auto* lay = new QVBoxLayout(part);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);

    QColor amber = SnackBar::colorFor(SnackKind::Partial);
    amber.setAlphaF(0.12);
    auto* notice = new QWidget(part);
    notice->setObjectName(QStringLiteral("reminderTemplateNotice"));
    notice->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the tint and rounded corners to the notice itself; a bare declaration
    // would also be inherited by its child labels.
    notice->setStyleSheet(QStringLiteral("#reminderTemplateNotice { background: %1; border-radius: %2px; }")
                              .arg(theme::css(amber))
                              .arg(theme::radius::m));
    auto* noticeLay = new QHBoxLayout(notice);
    noticeLay->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    auto* infoIcon = new QLabel(notice);
    theme::ZeryaTheme::follow(infoIcon, [infoIcon] {
        icons::setGlyph(infoIcon, u"info_outline", theme::ZeryaTheme::current().onSurface, 18);
    });
    noticeLay->addWidget(infoIcon, 0, Qt::AlignTop);
    auto* noticeText = new QLabel(
        QStringLiteral("Hors des 24 h suivant le dernier message du client, seul un modèle approuvé peut partir."),
        notice);
    noticeText->setWordWrap(true);
    noticeLay->addWidget(noticeText, 1);
    lay->addWidget(notice);

    m_templatesLoadingRow = new QWidget(part);
    m_templatesLoadingRow->setObjectName(QStringLiteral("reminderTemplatesLoading"));
    {
        auto* row = new QHBoxLayout(m_templatesLoadingRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new ProgressRing(16, 2, m_templatesLoadingRow));
        row->addWidget(new QLabel(QStringLiteral("Chargement des modèles…"), m_templatesLoadingRow), 1);
    }
    lay->addWidget(m_templatesLoadingRow);

    m_templatesErrorLabel = new QLabel(part);
    m_templatesErrorLabel->setObjectName(QStringLiteral("reminderTemplatesError"));
    m_templatesErrorLabel->setWordWrap(true);
    m_templatesErrorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    lay->addWidget(m_templatesErrorLabel);

    m_templateChoice = new QWidget(part);
    {
        auto* choice = new QVBoxLayout(m_templateChoice);
        choice->setContentsMargins(0, 0, 0, 0);
        choice->addWidget(new QLabel(QStringLiteral("Modèle approuvé (recommandé hors 24 h)"), m_templateChoice));
        m_templateCombo = new DropDown(m_templateChoice);
        m_templateCombo->setObjectName(QStringLiteral("reminderTemplate"));
        // Width is derived from 20 characters instead of the longest entry, so a long template
        // name can't widen the sheet.
        m_templateCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_templateCombo->setMinimumContentsLength(20);
        choice->addWidget(m_templateCombo);
        m_templatePreview = reminderHint(QString(), m_templateChoice);
        m_templatePreview->setObjectName(QStringLiteral("reminderTemplatePreview"));
        choice->addWidget(m_templatePreview);
        // Stays empty until selectTemplate() adds one input per template variable.
        m_paramsLayout = new QVBoxLayout;
        m_paramsLayout->setContentsMargins(0, 0, 0, 0);
        choice->addLayout(m_paramsLayout);
    }
    lay->addWidget(m_templateChoice);
    // activated comes from a user's choice only, so filling the list in loadTemplates() selects
    // nothing. Entry 0 is the free message, which shifts templates by one: with two templates,
    // index 2 gives m_templates[1], while 0 or 3 gives none.
    connect(m_templateCombo, &QComboBox::activated, this, [this](int index) {
        if (index <= 0 || index > m_templates.size())
            selectTemplate(std::nullopt);
        else
            selectTemplate(m_templates.at(index - 1));
    });
    return part;
}

// Manual is always offered. E-mail needs a known tenant with the module on and a non-blank
// address. WhatsApp is withheld only when a known tenant has the module off, so with no tenant the
// result is Manual and Whatsapp.
QList<ReminderChannel> ReminderForm::offeredChannels() const
{
    const std::optional<models::Tenant> tenant = m_tenant ? m_tenant->tenant() : std::nullopt;
    QList<ReminderChannel> offered{ReminderChannel::Manual};
    if (tenant && tenant->modules.email && !m_conversation.business.email.trimmed().isEmpty())
        offered << ReminderChannel::Email;
    if (!tenant || tenant->modules.whatsapp)
        offered << ReminderChannel::Whatsapp;
    return offered;
}

void ReminderForm::setChannel(ReminderChannel channel)
{
    // Set before the load starts, because a load that ends without suspending calls refresh() at
    // once and must see the new channel.
    m_channel = channel;
    // Requested on each click on WhatsApp; loadTemplates() itself returns early when a load is
    // running or has succeeded, so a click after a failure tries again.
    if (channel == ReminderChannel::Whatsapp)
        QCoro::connect(loadTemplates(), this, [] {});
    refresh();
}

// Can be called at any time after construction and may be repeated: it derives the display from
// the members and leaves typed text alone.
void ReminderForm::refresh()
{
    const QList<ReminderChannel> offered = offeredChannels();
    // A channel withdrawn by a tenant change can't stay selected. If Email was chosen and its
    // module is switched off, the form falls back to Manual before the ticks and boxes are
    // updated.
    if (!offered.contains(m_channel))
        m_channel = ReminderChannel::Manual;
    for (int i = 0; i < m_channelButtons.size(); ++i) {
        const ReminderChannel channel = models::kReminderChannels[i];
        m_channelEntries[i]->setVisible(offered.contains(channel));
        m_channelButtons[i]->setChecked(channel == m_channel);
    }
    m_dueText->setText(formatDue(m_due));

    m_noteBox->setVisible(m_channel == ReminderChannel::Manual);
    m_subjectBox->setVisible(m_channel == ReminderChannel::Email);
    m_templatePart->setVisible(m_channel == ReminderChannel::Whatsapp);
    m_bodyBox->setVisible(m_channel != ReminderChannel::Manual);
    // The labels follow the selection even when another channel is shown.
    if (m_selected) {
        m_bodyLabel->setText(QStringLiteral("Note interne (facultatif)"));
        m_bodyHelp->setText(
            QStringLiteral("Le contact reçoit le modèle. Ce texte ne sert que d'aperçu dans la conversation."));
    } else {
        m_bodyLabel->setText(QStringLiteral("Message"));
        m_bodyHelp->setText(QStringLiteral("{nom}, {entreprise} et {agent} sont remplacés au moment de l'envoi."));
    }
    refreshTemplatePart();

    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_saveButton->setText(m_saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Programmer"));
    m_saveButton->setEnabled(!m_saving);
    m_savingRing->setVisible(m_saving);
}

void ReminderForm::refreshTemplatePart()
{
    m_templatesLoadingRow->setVisible(m_templatesLoading);
    // An error counts only once loading is over. When this is true m_templatesError holds a value,
    // which makes the dereference below valid.
    const bool failed = !m_templatesLoading && m_templatesError.has_value();
    m_templatesErrorLabel->setVisible(failed);
    m_templatesErrorLabel->setText(failed ? QStringLiteral("Modèles indisponibles : ") + *m_templatesError : QString());
    m_templateChoice->setVisible(!m_templatesLoading && !failed);
    m_templatePreview->setVisible(m_selected.has_value());
    refreshPreview();
}

// Runs on every keystroke in a variable field, so it updates only the preview label. Values are
// passed in field order, exactly as typed; save() trims them later.
void ReminderForm::refreshPreview()
{
    if (!m_selected) {
        m_templatePreview->clear();
        return;
    }
    QStringList values;
    for (const QLineEdit* field : std::as_const(m_paramFields))
        values << field->text();
    m_templatePreview->setText(m_selected->renderBody(values));
}

// A successful load is kept for the life of the form. After a failure m_templatesLoaded stays
// false, which is what permits another try.
QCoro::Task<void> ReminderForm::loadTemplates()
{
    if (m_templatesLoading || m_templatesLoaded)
        co_return;
    // Raised before the first suspension, so a second click during the wait stops at the guard
    // above instead of starting a parallel load.
    m_templatesLoading = true;
    m_templatesError.reset();
    refreshTemplatePart();
    // A lambda coroutine reads its captures through its closure object, so the callable must
    // outlive the call. This copy lives in the coroutine's own frame and doesn't depend on
    // m_services.
    const auto list = m_services.listTemplates;
    const Attempt<QList<models::WhatsAppTemplate>> loaded = co_await attempt(this, list());
    if (!loaded) {
        m_templatesError = reminderTemplatesFailure(loaded.error());
    } else {
        m_templates.clear();
        // Only approved templates are kept, whatever the case of the status: "approved" passes,
        // "PENDING" is dropped. The combo is then filled in the same order, which the index
        // arithmetic in the activated handler relies on.
        for (const models::WhatsAppTemplate& t : std::as_const(*loaded)) {
            if (t.status().toUpper() == u"APPROVED")
                m_templates << t;
        }
        m_templatesLoaded = true;
        m_templateCombo->clear();
        m_templateCombo->addItem(QStringLiteral("Aucun — message libre"));
        for (const models::WhatsAppTemplate& t : std::as_const(m_templates))
            m_templateCombo->addItem(t.name() + QStringLiteral(" (") + t.language() + QStringLiteral(")"));
    }
    // Must be cleared before refresh(), which would otherwise keep showing the loading row.
    m_templatesLoading = false;
    refresh();
}

// Replaces the template and its inputs together, so m_paramFields has one field per variable of
// m_selected. Values typed earlier are dropped, even when the same template is chosen again; none
// leaves no fields.
void ReminderForm::selectTemplate(std::optional<models::WhatsAppTemplate> chosen)
{
    // deleteLater() acts only when control returns to the event loop, so the old fields are first
    // taken out of the layout and hidden. Otherwise they would show beside the new ones for a
    // moment.
    for (QLineEdit* field : std::as_const(m_paramFields)) {
        m_paramsLayout->removeWidget(field);
        field->hide();
        field->deleteLater();
    }
    m_paramFields.clear();
    m_selected = std::move(chosen);
    const int count = m_selected ? m_selected->variableCount() : 0;
    for (int i = 0; i < count; ++i) {
        auto* field = new QLineEdit(m_templateChoice);
        // Numbering starts at 1 like the template placeholders: two variables give reminderParam1
        // with {{1}} and reminderParam2 with {{2}}.
        field->setObjectName(QStringLiteral("reminderParam%1").arg(i + 1));
        field->setPlaceholderText(QStringLiteral("Variable {{%1}}").arg(i + 1));
        field->setToolTip(field->placeholderText());
        connect(field, &QLineEdit::textChanged, this, &ReminderForm::refreshPreview);
        m_paramsLayout->addWidget(field);
        m_paramFields << field;
    }
    // A full refresh, because the choice also changes the label and help of the body field, from
    // message to internal note or back.
    refresh();
}

QCoro::Task<void> ReminderForm::pickDue()
{
    // The pickers are modal: the form may be closed while one is open.
    QPointer<ReminderForm> self(this);
    const QDateTime now = zerya::now().toLocalTime();
    // Selectable days run from yesterday to 730 days ahead. On 10 March 2025 that is 9 March 2025
    // to 10 March 2027.
    const std::optional<QDate> day = m_services.pickDay(this, m_due.date(), now.addSecs(-24 * 3600).date(),
                                                        now.addDays(730).date());
    endIfGone(self);
    // Dismissing the day picker keeps the current due date and skips the clock.
    if (!day)
        co_return;
    const std::optional<QTime> clock = m_services.pickClock(this, QTime(m_due.time().hour(), m_due.time().minute()));
    endIfGone(self);
    // Dismissing the clock still applies the chosen day. With a due date of 11 March 14:30,
    // picking 15 March and closing the clock gives 15 March 09:00.
    m_due = QDateTime(*day, clock.value_or(kReminderDefaultClock));
    refresh();
}

// Checks no field itself: a refusal comes back from the repository as a ReminderException, handled
// in saveDraft().
void ReminderForm::save()
{
    if (m_saving)
        return;
    // Set before the coroutine starts, so a second click returns at the guard; refresh() also
    // disables the button.
    m_saving = true;
    m_error.clear();
    refresh();
    // A template stays selected when the user moves to another channel, so the channel is tested
    // too; otherwise an e-mail draft would carry the template's name and values.
    const bool withTemplate = m_channel == ReminderChannel::Whatsapp && m_selected;
    data::ReminderDraft draft;
    draft.conversationId = m_conversation.conversationId;
    draft.channel = m_channel;
    draft.due = m_due;
    // Subject, body and note are read whatever the channel, so text typed in a box that is now
    // hidden goes into the draft as well.
    draft.subject = m_subject->text().trimmed();
    draft.body = m_body->toPlainText().trimmed();
    draft.note = m_note->toPlainText().trimmed();
    if (withTemplate) {
        draft.templateName = m_selected->name();
        draft.templateLang = m_selected->language();
        // Empty fields are added too, because position identifies the variable: "Ana" and a blank
        // give two values, not one.
        for (const QLineEdit* field : std::as_const(m_paramFields))
            draft.templateParams << field->text().trimmed();
    }
    QCoro::connect(saveDraft(std::move(draft)), this, [] {});
}

QCoro::Task<void> ReminderForm::saveDraft(data::ReminderDraft draft)
{
    // The local copy keeps the repository object alive in this coroutine's frame while save() is
    // suspended.
    const data::ReminderRepository repository = m_repository;
    QString id;
    std::optional<QString> failure;
    try {
        id = co_await guarded(this, repository.save(std::move(draft)));
    } catch (const data::ReminderException& e) {
        failure = e.message();
    }
    // Cleared before either outcome is drawn, so a refusal leaves the button enabled and the typed
    // text ready for another attempt.
    m_saving = false;
    if (failure) {
        m_error = *failure;
        refresh();
        co_return;
    }
    refresh();
    // Listeners get the id before the sheet is asked to close. Outside a sheet, this signal is the
    // only report of success.
    emit saved(id);
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop(true);
}

} // namespace zerya::ui
