/*
 * Builds the sheet that shows one contact and lets a permitted user edit it. The show() helper
 * finds the tenant and open() puts a ContactSheet in a modal sheet, then hands back the updated
 * conversation, or nothing if it closed without a save. The widget builds a read-only pane and a
 * form once, and refresh() decides which of them is visible from the current user's rights. Plain
 * text lives in the fields until newDetails() reads it, while sector, branch, stage and switches
 * are mirrored in members as the user picks them. On save, submit() gathers both into a record for
 * the controller, then calls onSaved, which closes the sheet.
 */
#include "contacts/ui/contact_sheet.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/text.h"
#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "contacts/state/contact_sheet_controller.h"
#include "contacts/ui/contact_details_block.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/contact_conversations.h"
#include "session/section_registry.h"
#include "session/sheets.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

using models::ClientDetails;
using models::Conversation;

namespace {

// Shortest digit count treated as a usable phone number. It decides whether a header chip appears,
// when a fallback number is taken, and whether an edited WhatsApp number asks for a migration in
// submit().
constexpr int kMinPhoneDigits = 8;
constexpr int kSheetFailureMs = 7000;
// Label of the branch list's first entry. It is display text only: refreshChoices() gives that
// entry an empty string as data, so this wording never reaches m_city.
const QString kSheetNoBranch = QStringLiteral("— Aucune —");
// The digits are appended directly to this prefix, because wa.me links take the number as bare
// digits without a plus sign or spaces.
const QString kClickToChatHost = QStringLiteral("https://wa.me/");
// The chips' own colours.

QString sheetDigits(const QString& text)
{
    return asciiDigitsOf(text);
}

QLabel* sheetFieldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::caption);
    return l;
}

// A label above its field.
QWidget* sheetLabelled(const QString& label, QWidget* field, QWidget* parent)
{
    // Adding the field to the layout reparents it to this box, so the parent a field was created
    // with is only temporary. Callers can still reach the box's layout to append an error line or
    // a hint under the field.
    auto* box = new QWidget(parent);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::xxs);
    lay->addWidget(sheetFieldLabel(label, box));
    lay->addWidget(field);
    return box;
}

QLineEdit* sheetLineField(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(objectName);
    return e;
}

QLabel* sheetShadedBox(const QString& objectName, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setWordWrap(true);
    // Plain text matters here because the stage note is free text: without it, Qt could detect
    // markup in a note and render it instead of showing it as typed.
    l->setTextFormat(Qt::PlainText);
    // The style is given as a function of the look rather than a finished string, since the fill
    // colour comes from the theme data.
    theme::ZeryaTheme::styleWith(l, [](const theme::ThemeData& t) {
        return QStringLiteral("background: %1; border-radius: %2px; padding: %3px;")
            .arg(theme::css(t.inputFill))
            .arg(theme::radius::m)
            .arg(theme::space::m);
    });
    return l;
}

// A switch with its title and the line under it.
QWidget* sheetSwitchRow(const QString& title, QLabel* line, QCheckBox* toggle, QWidget* parent)
{
    // Takes over both the line and the toggle by reparenting them to the row, so a caller may pass
    // a label created without a parent. The stretch of 1 on the texts pushes the switch to the
    // right edge.
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new QLabel(title, row));
    line->setParent(row);
    line->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
    texts->addWidget(line);
    lay->addLayout(texts, 1);
    toggle->setParent(row);
    lay->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

QPushButton* sheetChip(const QString& objectName, const QString& text, QStringView icon, const QColor& colour,
                  QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setIcon(icons::icon(icon, colour, 16));
    b->setCursor(Qt::PointingHandCursor);
    // The colour fills %1 twice, once for the text and once for the border, so four arguments
    // cover five places. They must stay in the order colour, radius, vertical padding, horizontal
    // padding.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; "
                                    "padding: %3px %4px; background: transparent; }")
                         .arg(theme::css(colour))
                         .arg(theme::radius::pill)
                         .arg(theme::space::xs)
                         .arg(theme::space::m));
    return b;
}

// Gives pickDate the exact signature of the Services::pickDate hook, so that both
// defaultServices() and the constructor can use it as the default.
std::optional<QDate> sheetDatePicker(QWidget* parent, QString title, QDate initial, QDate first, QDate last)
{
    return pickDate(parent, title, initial, first, last);
}

// A red snack bar with a close cross, the way every failed write of the
// sheet is told.
void showSheetFailure(QWidget* context, const QString& text)
{
    // A null context is ignored. Callers pass a QPointer that becomes null once its widget is
    // destroyed, so a late failure is then dropped instead of touching a dead widget.
    if (context)
        SnackBar::showMessage(context, text, SnackKind::Failure, kSheetFailureMs, true);
}

// Reads a field's date: ISO day, or an ISO date-time.
std::optional<QDate> readFieldDate(const QString& text)
{
    // Blank text and text that parses neither way both give nullopt, which endDateRange() turns
    // into today. The date-time parse is only a fallback, and it keeps the day as written without
    // converting time zones.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate).date();
    return d.isValid() ? std::optional(d) : std::nullopt;
}

} // namespace

// Static helpers ---------------------------------------------------------------

ContactSheet::DateRange ContactSheet::endDateRange(const QString& fieldText, const QDate& today)
{
    // The range runs from 1 January five years back to 1 January six years ahead. With today in
    // 2030 that is 1 January 2025 to 1 January 2036, and a stored day in 2019 would open the
    // picker on 1 January 2025. The first day always precedes the last, which std::clamp requires.
    DateRange r;
    r.first = QDate(today.year() - 5, 1, 1);
    r.last = QDate(today.year() + 6, 1, 1);
    // A stored date outside the range opens at the range's nearest end.
    r.initial = std::clamp(readFieldDate(fieldText).value_or(today), r.first, r.last);
    return r;
}

QString ContactSheet::amountText(const std::optional<double>& amount)
{
    // An absent amount becomes an empty field, not a zero, so that amountOf() can turn the
    // untouched field back into an absent amount.
    return amount ? models::texteDeSaisie(*amount) : QString();
}

std::optional<double> ContactSheet::amountOf(const QString& text)
{
    // Reading has three outcomes folded into two: an empty text and an unreadable one both return
    // nullopt, and only a text that was read properly yields a value. The caller cannot tell the
    // first two apart.
    const models::MontantSaisi lu = models::lireMontantSaisi(text);
    if (lu.vide || !lu.ok())
        return std::nullopt;
    return lu.valeur;
}

ContactSheet::Services ContactSheet::defaultServices(state::AppContext app)
{
    Services s;
    // The lambda below holds a QPointer rather than the raw pointer, so once the controller is
    // destroyed the hook reports nobody signed in instead of reading freed memory.
    QPointer<state::AuthController> auth(app.auth);
    s.user = [auth]() -> std::optional<models::AppUser> { return auth ? auth->user() : std::nullopt; };
    // Without a cloud app the id stays empty, and the constructor then treats no tenant as the
    // operator's own.
    s.operatorTenantId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    s.pickDate = sheetDatePicker;
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return s;
}

// Resolves the tenant from the signed-in user and fills in the default services before handing
// over to open(). With no user, or a user whose tenant id is empty, it returns nullopt without
// showing anything. The conversation is taken by value because a coroutine's reference parameters
// could dangle once it suspends.
QCoro::Task<std::optional<Conversation>> ContactSheet::show(QWidget* context, state::AppContext app,
                                                           Conversation conversation)
{
    const std::optional<models::AppUser> user = app.auth ? app.auth->user() : std::nullopt;
    const QString tenantId = user ? user->tenantId : QString();
    if (tenantId.isEmpty())
        co_return std::nullopt;
    Services services = defaultServices(app);
    co_return co_await open(context, app, std::move(conversation), tenantId, std::move(services));
}

QCoro::Task<std::optional<Conversation>> ContactSheet::open(QWidget* context, state::AppContext app,
                                                           Conversation conversation, QString tenantId,
                                                           Services services)
{
    // Shared between this coroutine and the onSaved callback created in the builder. It starts
    // empty and is only written on a save, so closing the sheet any other way returns nullopt.
    auto result = std::make_shared<std::optional<Conversation>>();
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.heightRange = std::pair{0.50, 0.95};
    // Measured here and captured as a plain number, so the builder does not need the context
    // again. It is 0 without a context, and the sheet then keeps its own initial height; a window
    // 800 high asks for 680.
    const int windowHeight = context && context->window() ? context->window()->height() : 0;
    // Becomes the widget's m_messenger, over which save results are shown. A weak pointer is
    // needed because nothing here keeps the opener alive while the sheet is open.
    QPointer<QWidget> messenger(context);
    SheetBuilder builder = [=](ZeryaSheet& sheet) -> QWidget* {
        if (windowHeight > 0)
            sheet.setInitialHeight(int(windowHeight * 0.85));
        auto* content = new ContactSheet(app, conversation, tenantId, services, messenger);
        QPointer<ZeryaSheet> s(&sheet);
        // The result is stored before the sheet is popped, because popping ends the wait below and
        // the coroutine then reads the result. The sheet is held weakly in case it is already gone
        // when the save completes.
        content->onSaved = [result, s](const Conversation& updated) {
            *result = updated;
            if (s)
                s->pop(true);
        };
        return content;
    };
    co_await showZeryaSheet(context, builder, options);
    co_return *result;
}

// The sheet ----------------------------------------------------------------

ContactSheet::ContactSheet(state::AppContext app, Conversation conversation, QString tenantId, Services services,
                           QWidget* messenger, QWidget* parent)
    : QWidget(parent), m_app(app), m_conversation(std::move(conversation)), m_tenantId(std::move(tenantId)),
      m_services(std::move(services)), m_messenger(messenger)
{
    setObjectName(QStringLiteral("contactSheet"));
    // Missing hooks are replaced here, so the rest of the class calls them without checking. The
    // user hook defaults to nobody signed in, which makes refresh() show the read-only pane.
    if (!m_services.user)
        m_services.user = [] { return std::optional<models::AppUser>(); };
    if (!m_services.pickDate)
        m_services.pickDate = sheetDatePicker;
    if (!m_services.openUrl)
        m_services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The emptiness test comes first so that an unset operator id cannot match an empty tenant id
    // and reveal the operator-only section.
    m_homeTenant = !m_services.operatorTenantId.isEmpty() && m_tenantId == m_services.operatorTenantId;

    const Conversation& c = m_conversation;
    // Working copies of what the user changes through lists, the stage picker and switches.
    // m_conversation itself stays as it was opened, and submit() compares against it to find out
    // whether the branch or the team flag changed.
    m_secteur = c.business.secteur;
    m_city = c.city.value_or(QString());
    m_stage = c.stage.value_or(QString());
    m_stageNote = c.stageNote;
    m_isWorker = c.isWorker;
    m_hasBrevlo = c.business.hasBrevlo;
    // Stored as an opt-out but shown as an opt-in, so the value is inverted here and inverted back
    // in newDetails().
    m_digest = !c.business.digestOptOut;
    m_controleur = new state::ContactSheetController(m_tenantId, m_services.documents,
                                                     session::contactConversations(m_app), this);
    // Connected before the two lists are requested at the end of the constructor, so that their
    // arrival refills the combo boxes through refresh().
    connect(m_controleur, &state::ContactSheetController::listesChanged, this, &ContactSheet::refresh);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The header sits outside the scroll area, so the name, the close button and the chips stay in
    // view while the body scrolls.
    auto* head = new QWidget(this);
    buildHeader(head);
    outer->addWidget(head);
    auto* scroll = new FittingScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, theme::space::xl);
    lay->setSpacing(theme::space::m);
    // Both panes are built whatever the user's rights are, because those rights can change while
    // the sheet is open. Switching is then just a matter of visibility, and text already typed in
    // the form is not lost.
    m_readOnly = buildReadOnly();
    m_readOnly->setParent(body);
    lay->addWidget(m_readOnly);
    m_form = buildForm();
    m_form->setParent(body);
    lay->addWidget(m_form);
    lay->addWidget(new ContactDetailsBlock(m_conversation, body));
    lay->addStretch(1);
    // From here on refresh() may run. It dereferences widgets from both panes, so it returns at
    // once while this flag is still false.
    m_built = true;

    // A change in the session can grant or remove editing rights, so the visible pane is decided
    // again each time the controller reports one.
    if (m_app.auth)
        connect(m_app.auth, &state::AuthController::changed, this, &ContactSheet::refresh);
    refresh();
    // The stage icons and the date button are drawn in colours of the look.
    theme::ZeryaTheme::follow(this, [this] {
        refreshStageFields();
        refreshDateButton();
    });
    // Both loads are started without waiting, so the sheet opens at once with just the stored
    // sector and branch on offer until the lists arrive.
    QCoro::connect(m_controleur->chargerSecteurs(), this, [] {});
    QCoro::connect(m_controleur->chargerSuccursales(), this, [] {});
}

ContactSheet::~ContactSheet() = default;

void ContactSheet::buildHeader(QWidget* head)
{
    const Conversation& c = m_conversation;
    // From the stored numbers, not the ones being edited.
    QString whatsapp = sheetDigits(c.business.telWhatsapp);
    // The conversation id stands in when the stored WhatsApp number is too short. A stored "0812"
    // has 4 digits, below the minimum of 8, so the id's digits are used instead.
    if (whatsapp.size() < kMinPhoneDigits)
        whatsapp = sheetDigits(c.conversationId);
    QString call = sheetDigits(c.business.telAppel);
    // Must come after the WhatsApp number is settled, since it falls back on that result. The call
    // chip can therefore end up dialling the digits of the conversation id when neither stored
    // number is long enough.
    if (call.size() < kMinPhoneDigits)
        call = whatsapp;
    const QString email = c.business.email.trimmed();

    auto* lay = new QVBoxLayout(head);
    lay->setContentsMargins(theme::space::xl, theme::space::m, theme::space::s, 0);
    lay->setSpacing(theme::space::s);
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString name = c.contactName.trimmed();
    // Only a name that is blank after trimming gets the generic title; otherwise the name is shown
    // as stored.
    auto* title = new QLabel(name.isEmpty() ? QStringLiteral("Fiche du contact") : c.contactName, head);
    title->setObjectName(QStringLiteral("contactSheetTitle"));
    title->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    // An ignored horizontal size hint lets a long name be cut off by the header's width instead of
    // forcing the whole sheet to grow wider.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    auto* phone = new QLabel(c.phone, head);
    phone->setObjectName(QStringLiteral("contactSheetPhone"));
    theme::ZeryaTheme::setTextRole(phone, theme::TextRole::hint);
    texts->addWidget(phone);
    top->addLayout(texts, 1);
    auto* close = new QToolButton(head);
    close->setObjectName(QStringLiteral("contactSheetClose"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Fermer"));
    theme::ZeryaTheme::follow(close, [close] {
        close->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().onSurface, 22));
    });
    connect(close, &QToolButton::clicked, this, [this] { ZeryaSheet::dropFocusAndPop(this); });
    top->addWidget(close, 0, Qt::AlignTop);
    lay->addLayout(top);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(theme::space::s);
    // Each chip exists only if it has something to act on. The number is captured by value, so the
    // chip keeps the stored number while the form's fields are being edited.
    if (whatsapp.size() >= kMinPhoneDigits) {
        QPushButton* b = sheetChip(QStringLiteral("chipWhatsapp"), QStringLiteral("WhatsApp"), u"chat",
                                   theme::whatsappGreen(), head);
        connect(b, &QPushButton::clicked, this, [this, whatsapp] { openLink(QUrl(kClickToChatHost + whatsapp)); });
        chips->addWidget(b);
    }
    if (call.size() >= kMinPhoneDigits) {
        QPushButton* b = sheetChip(QStringLiteral("chipCall"), QStringLiteral("Appeler"), u"phone", theme::callBlue(),
                                   head);
        connect(b, &QPushButton::clicked, this, [this, call] { openLink(QUrl(QStringLiteral("tel:+") + call)); });
        chips->addWidget(b);
    }
    // The presence of an at sign is the whole test; the address is not validated further before
    // the chip is offered.
    if (email.contains(u'@')) {
        QPushButton* b = sheetChip(QStringLiteral("chipEmail"), QStringLiteral("E-mail"), u"alternate_email",
                                   theme::emailBrown(), head);
        connect(b, &QPushButton::clicked, this, [this, email] { writeEmail(email); });
        chips->addWidget(b);
    }
    chips->addStretch(1);
    lay->addLayout(chips);
    lay->addWidget(theme::ZeryaTheme::divider(head));
}

// Creates a button that looks like a field and opens the stage picker. It is built twice: in the
// read-only pane with immediate true, where a choice is written at once, and in the form with
// immediate false, where it waits for the save. The flag also gives the two buttons different
// object names.
QWidget* ContactSheet::stageField(bool immediate, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::xxs);
    lay->addWidget(sheetFieldLabel(QStringLiteral("Étape de vente"), box));
    auto* button = new QPushButton(box);
    button->setObjectName(immediate ? QStringLiteral("stageFieldImmediate") : QStringLiteral("stageField"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::xs);
    row->setSpacing(theme::space::s);
    auto* icon = new QLabel(button);
    auto* text = new QLabel(button);
    text->setObjectName(QStringLiteral("stageText"));
    text->setTextFormat(Qt::PlainText);
    auto* arrow = new QLabel(button);
    theme::ZeryaTheme::follow(arrow, [arrow] {
        icons::setGlyph(arrow, u"chevron_right", theme::ZeryaTheme::current().hint, 20);
    });
    row->addWidget(icon);
    row->addWidget(text, 1);
    row->addWidget(arrow);
    // The labels cover the button's surface, so they are made transparent to the mouse for clicks
    // and hover to land on the button itself.
    for (QLabel* l : {icon, text, arrow})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(button);
    // Registering the icon and text lets refreshStageFields() repaint both copies from the same
    // m_stage, so the two panes cannot show different stages.
    m_stageFields << StageFieldParts{icon, text};
    connect(button, &QPushButton::clicked, this, [this, immediate] { QCoro::connect(pickStage(immediate), this, [] {}); });
    return box;
}

void ContactSheet::refreshStageFields()
{
    const theme::ThemeData& look = theme::ZeryaTheme::current();
    // An empty m_stage means the contact is outside the pipeline, and it is shown in muted, normal
    // weight. Both branches set weight and text role, because the same label is reused when the
    // stage changes in either direction.
    for (const StageFieldParts& f : m_stageFields) {
        if (m_stage.isEmpty()) {
            f.text->setText(QStringLiteral("Hors pipeline"));
            icons::setGlyph(f.icon, u"radio_button_unchecked", look.hint, 18);
            f.text->setStyleSheet(QStringLiteral("font-weight: normal;"));
            theme::ZeryaTheme::setTextRole(f.text, theme::TextRole::muted);
        } else {
            f.text->setText(m_stage);
            icons::setGlyph(f.icon, u"timeline", theme::brandRed(), 18);
            f.text->setStyleSheet(QStringLiteral("font-weight: bold;"));
            theme::ZeryaTheme::setTextRole(f.text, theme::TextRole::body);
        }
    }
    // Trimming makes a note of spaces count as no note, which hides the box. With stage "Devis"
    // and note "rappeler", the text reads "ℹ️ Observation (Devis) : rappeler"; without a stage the
    // parentheses are dropped.
    const QString note = m_stageNote.value_or(QString()).trimmed();
    if (m_noteBox) {
        m_noteBox->setVisible(!note.isEmpty());
        m_noteBox->setText(QStringLiteral("ℹ️ ")
                           + (m_stage.isEmpty() ? QStringLiteral("Observation")
                                                : QStringLiteral("Observation (") + m_stage + u')')
                           + QStringLiteral(" : ") + note);
    }
}

QWidget* ContactSheet::buildReadOnly()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("contactReadOnly"));
    auto* lay = new QVBoxLayout(pane);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::m);
    QLabel* lock = sheetShadedBox(QStringLiteral("readOnlyNotice"), pane);
    lock->setText(QStringLiteral("🔒 Lecture seule — la modification des fiches est une tâche que l'administrateur attribue."));
    lay->addWidget(lock);
    // Lives inside the read-only pane, so it is never on screen together with the form's own stage
    // button. refresh() hides it separately when the user may not set stages.
    m_stageSetter = stageField(true, pane);
    lay->addWidget(m_stageSetter);
    return pane;
}

QWidget* ContactSheet::buildForm()
{
    const Conversation& c = m_conversation;
    const ClientDetails& d = c.business;
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("contactForm"));
    auto* lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::m);

    m_noteBox = sheetShadedBox(QStringLiteral("stageNoteBox"), form);
    lay->addWidget(m_noteBox);

    m_name = sheetLineField(QStringLiteral("contactName"), c.contactName, form);
    auto* nameBox = sheetLabelled(QStringLiteral("Nom du contact"), m_name, form);
    m_nameError = reservedFieldError(QStringLiteral("contactNameError"), nameBox);
    nameBox->layout()->addWidget(m_nameError);
    // The condition is the same non-blank test that submit() applies. The two need to agree, or
    // the error could vanish while saving is still refused.
    clearFieldErrorOnceValid(m_name, m_nameError, [](const QString& text) { return !text.trimmed().isEmpty(); });
    lay->addWidget(nameBox);

    m_entreprise = sheetLineField(QStringLiteral("contactEntreprise"), d.entreprise, form);
    m_entreprise->setPlaceholderText(QStringLiteral("ex. Établissements Mukendi"));
    lay->addWidget(sheetLabelled(QStringLiteral("Nom de l'entreprise"), m_entreprise, form));

    m_secteurBox = new QComboBox(form);
    m_secteurBox->setObjectName(QStringLiteral("contactSecteur"));
    // The activated signal comes only from the user's choice, not from code changing the index.
    // With currentIndexChanged, clearing and refilling the list in refreshChoices() would
    // overwrite m_secteur.
    connect(m_secteurBox, &QComboBox::activated, this, [this](int index) {
        m_secteur = index >= 0 ? m_secteurBox->itemText(index) : QString();
    });
    lay->addWidget(sheetLabelled(QStringLiteral("Secteur d'activité"), m_secteurBox, form));
    lay->addWidget(sheetHint(QStringLiteral("Décide de l'explication adaptée à envoyer. La liste se règle dans "
                                            "Paramètres → Secteurs d'activité."),
                             form));

    lay->addWidget(stageField(false, form));

    m_cityBox = new QComboBox(form);
    m_cityBox->setObjectName(QStringLiteral("contactCity"));
    connect(m_cityBox, &QComboBox::activated, this, [this](int index) {
        // Reads the entry's data rather than its text, so choosing the "no branch" entry yields an
        // empty m_city instead of its label.
        m_city = index >= 0 ? m_cityBox->itemData(index).toString() : QString();
    });
    lay->addWidget(sheetLabelled(QStringLiteral("Succursale"), m_cityBox, form));

    auto* phones = new QHBoxLayout;
    m_telAppel = sheetLineField(QStringLiteral("contactTelAppel"), d.telAppel, form);
    m_telAppel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // With no WhatsApp number stored, the field starts with the conversation's phone. newDetails()
    // reads whatever is in the field, so an untouched save records that phone as the WhatsApp
    // number.
    m_telWhatsapp = sheetLineField(QStringLiteral("contactTelWhatsapp"), d.telWhatsapp.isEmpty() ? c.phone : d.telWhatsapp, form);
    m_telWhatsapp->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phones->addWidget(sheetLabelled(QStringLiteral("Téléphone d'appel"), m_telAppel, form));
    phones->addWidget(sheetLabelled(QStringLiteral("WhatsApp"), m_telWhatsapp, form));
    lay->addLayout(phones);

    m_email = sheetLineField(QStringLiteral("contactEmail"), d.email, form);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    lay->addWidget(sheetLabelled(QStringLiteral("Email"), m_email, form));

    m_adresse = new QPlainTextEdit(d.adresse, form);
    m_adresse->setObjectName(QStringLiteral("contactAdresse"));
    // Lets Tab move on to the next field instead of inserting a tab character in the address.
    m_adresse->setTabChangesFocus(true);
    m_adresse->setFixedHeight(m_adresse->fontMetrics().lineSpacing() * 2 + 16);
    lay->addWidget(sheetLabelled(QStringLiteral("Adresse"), m_adresse, form));

    m_rccm = sheetLineField(QStringLiteral("contactRccm"), d.rccm, form);
    lay->addWidget(sheetLabelled(QStringLiteral("RCCM (registre du commerce)"), m_rccm, form));

    auto* ids = new QHBoxLayout;
    m_idNat = sheetLineField(QStringLiteral("contactIdNat"), d.idNat, form);
    m_numImpot = sheetLineField(QStringLiteral("contactNumImpot"), d.numImpot, form);
    ids->addWidget(sheetLabelled(QStringLiteral("Id. national"), m_idNat, form));
    ids->addWidget(sheetLabelled(QStringLiteral("Numéro impôt"), m_numImpot, form));
    lay->addLayout(ids);

    m_workerSwitch = new ToggleSwitch(form);
    m_workerSwitch->setObjectName(QStringLiteral("workerSwitch"));
    m_workerSwitch->setChecked(m_isWorker);
    connect(m_workerSwitch, &QCheckBox::toggled, this, [this](bool on) { m_isWorker = on; });
    lay->addWidget(sheetSwitchRow(QStringLiteral("👷 Membre de l'équipe"),
                             new QLabel(QStringLiteral("Exclu des campagnes et relances")), m_workerSwitch, form));

    // Fields the operator's own workspace alone shows; elsewhere they keep
    // their starting values.
    m_idmClient = sheetLineField(QStringLiteral("contactIdmClient"), d.idmClient, form);
    m_finAbonnement = sheetLineField(QStringLiteral("contactFinAbonnement"), d.finAbonnement, form);
    m_montantAbo = sheetLineField(QStringLiteral("contactMontantAbo"), amountText(d.montantAbonnement), form);
    auto* home = new QWidget(form);
    home->setObjectName(QStringLiteral("homeTenantSection"));
    auto* homeLay = new QVBoxLayout(home);
    homeLay->setContentsMargins(0, 0, 0, 0);
    homeLay->setSpacing(theme::space::m);

    m_brevloSwitch = new ToggleSwitch(home);
    m_brevloSwitch->setObjectName(QStringLiteral("brevloSwitch"));
    m_brevloSwitch->setChecked(m_hasBrevlo);
    connect(m_brevloSwitch, &QCheckBox::toggled, this, [this](bool on) { m_hasBrevlo = on; });
    homeLay->addWidget(sheetSwitchRow(QStringLiteral("🧾 Possède Brevlo"),
                                 new QLabel(QStringLiteral("Se coche automatiquement quand on lui facture Brevlo")),
                                 m_brevloSwitch, home));

    m_digestSwitch = new ToggleSwitch(home);
    m_digestSwitch->setObjectName(QStringLiteral("digestSwitch"));
    m_digestSwitch->setChecked(m_digest);
    // Created before the switch is connected and before the first refreshDigestLine(), both of
    // which need it. It has no parent yet; sheetSwitchRow() gives it one.
    m_digestLine = new QLabel;
    m_digestLine->setObjectName(QStringLiteral("digestLine"));
    connect(m_digestSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_digest = on;
        refreshDigestLine();
    });
    homeLay->addWidget(sheetSwitchRow(QStringLiteral("🌙 Résumé du soir"), m_digestLine, m_digestSwitch, home));
    refreshDigestLine();

    auto* numbers = new QPushButton(home);
    numbers->setObjectName(QStringLiteral("digestNumbers"));
    numbers->setFlat(true);
    numbers->setCursor(Qt::PointingHandCursor);
    {
        // The button has no text of its own; a layout placed directly on it carries the icon, the
        // two lines and the arrow. The explicit minimum height below is needed because a push
        // button does not size itself from such a layout.
        auto* row = new QHBoxLayout(numbers);
        row->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        row->addWidget(new QLabel(QStringLiteral("📞"), numbers));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new QLabel(QStringLiteral("Autres numéros du résumé"), numbers));
        texts->addWidget(sheetHint(QStringLiteral("Le second téléphone du gérant, celui du comptable…"), numbers));
        row->addLayout(texts, 1);
        auto* arrow = new QLabel(numbers);
        theme::ZeryaTheme::follow(arrow, [arrow] {
            icons::setGlyph(arrow, u"chevron_right", theme::ZeryaTheme::current().hint, 20);
        });
        row->addWidget(arrow);
        numbers->setMinimumHeight(48);
    }
    connect(numbers, &QPushButton::clicked, this, &ContactSheet::openDigestNumbers);
    m_digestNumbers = numbers;
    homeLay->addWidget(numbers);

    auto* heading = new QLabel(QStringLiteral("Abonnement Dosra"), home);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    homeLay->addWidget(heading);
    auto* dosra = new QHBoxLayout;
    {
        m_idmClient->setParent(home);
        m_idmClient->setInputMethodHints(Qt::ImhDigitsOnly);
        auto* idmBox = sheetLabelled(QStringLiteral("Idm client (compte Dosra)"), m_idmClient, home);
        QLabel* help = sheetHint(QStringLiteral("Les champs entreprise (nom, adresse, RCCM, impôt, abonnement…) se "
                                                "recopient sur toutes les fiches portant cet idm."),
                                 idmBox);
        // Caps the hint at about three lines plus 2 pixels.
        help->setMaximumHeight(help->fontMetrics().lineSpacing() * 3 + 2);
        idmBox->layout()->addWidget(help);
        dosra->addWidget(idmBox, 1, Qt::AlignTop);

        m_finAbonnement->setParent(home);
        // The date can only come from the picker, which keeps new values in the yyyy-MM-dd form.
        // Being read-only, the field needs the event filter below to open the picker on a click.
        m_finAbonnement->setReadOnly(true);
        m_finAbonnement->setPlaceholderText(QStringLiteral("AAAA-MM-JJ"));
        m_finAbonnement->installEventFilter(this);
        auto* dateRow = new QWidget(home);
        auto* dateLay = new QHBoxLayout(dateRow);
        dateLay->setContentsMargins(0, 0, 0, 0);
        dateLay->setSpacing(theme::space::xxs);
        dateLay->addWidget(m_finAbonnement, 1);
        m_dateButton = new QToolButton(dateRow);
        m_dateButton->setObjectName(QStringLiteral("finAbonnementButton"));
        m_dateButton->setAutoRaise(true);
        dateLay->addWidget(m_dateButton);
        // One button plays two roles, decided by the field at the moment of the click: it opens
        // the picker when the field is empty and clears the date otherwise. Clearing must redraw
        // the icon explicitly, since nothing listens to the field's text.
        connect(m_dateButton, &QToolButton::clicked, this, [this] {
            if (m_finAbonnement->text().isEmpty())
                pickEndDate();
            else {
                m_finAbonnement->clear();
                refreshDateButton();
            }
        });
        dosra->addWidget(sheetLabelled(QStringLiteral("Fin d'abonnement"), dateRow, home), 1, Qt::AlignTop);
    }
    homeLay->addLayout(dosra);
    m_montantAbo->setParent(home);
    m_montantAbo->setPlaceholderText(QStringLiteral("12"));
    m_montantAbo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    homeLay->addWidget(sheetLabelled(QStringLiteral("Montant d'abonnement (USD / mois)"), m_montantAbo, home));
    homeLay->addWidget(sheetHint(QStringLiteral("Renseignés automatiquement à la création du compte Dosra et à chaque "
                                                "réabonnement — modifiables ici en cas de besoin."),
                                 home));
    // Hidden rather than left out, because other methods refer to these widgets for every tenant.
    home->setVisible(m_homeTenant);
    lay->addWidget(home);

    lay->addWidget(sheetHint(QStringLiteral("Ces informations figurent sur les factures du client : les saisir ici "
                                            "évite de les redemander devant lui."),
                             form));
    auto* save = new QPushButton(QStringLiteral("Enregistrer"), form);
    save->setObjectName(QStringLiteral("contactSave"));
    theme::ZeryaTheme::makeRaised(save);
    connect(save, &QPushButton::clicked, this, &ContactSheet::submit);
    lay->addWidget(save);
    lay->addWidget(theme::ZeryaTheme::divider(form));
    return form;
}

bool ContactSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to the release so the picker opens once a click is complete, and returns true to keep
    // the release from the line edit. Events other than this one go on to the base class.
    if (watched == m_finAbonnement && event->type() == QEvent::MouseButtonRelease && m_finAbonnement->isEnabled()) {
        pickEndDate();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ContactSheet::refreshDigestLine()
{
    m_digestLine->setText(m_digest ? QStringLiteral("Reçoit le récapitulatif les soirs où il travaille")
                                   : QStringLiteral("Désabonné — ne reçoit plus rien"));
}

void ContactSheet::refreshDateButton()
{
    const theme::ThemeData& look = theme::ZeryaTheme::current();
    // The icon has to match what the next click will do, so this runs after every change to the
    // date as well as on a change of look.
    if (m_finAbonnement->text().isEmpty()) {
        m_dateButton->setIcon(icons::icon(u"calendar_today", look.hint, 18));
        m_dateButton->setToolTip(QString());
    } else {
        m_dateButton->setIcon(icons::icon(u"clear", look.hint, 18));
        m_dateButton->setToolTip(QStringLiteral("Effacer la date"));
    }
}

void ContactSheet::pickEndDate()
{
    const DateRange range = endDateRange(m_finAbonnement->text(), QDate::currentDate());
    // The picker's answer is awaited in place. A cancelled or invalid pick leaves the field and
    // its icon untouched.
    const std::optional<QDate> picked =
        m_services.pickDate(this, QStringLiteral("Fin d'abonnement"), range.initial, range.first, range.last);
    if (!picked || !picked->isValid())
        return;
    m_finAbonnement->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
    refreshDateButton();
}

QStringList ContactSheet::sectorChoices() const
{
    // A sector that is no longer in the configured list is put in front rather than dropped. With
    // choices A and B and a stored C, the result is C, A, B; without this the box would show
    // nothing although m_secteur is still set.
    QStringList out = m_controleur->secteurs();
    if (!m_secteur.isEmpty() && !out.contains(m_secteur))
        out.prepend(m_secteur);
    return out;
}

QStringList ContactSheet::cityChoices() const
{
    QStringList names = m_controleur->succursales();
    if (!m_city.isEmpty() && !names.contains(m_city))
        names.prepend(m_city);
    // Added last so that it always lands at index 0, ahead even of a stored branch missing from
    // the list. refreshChoices() relies on that position to recognise it.
    names.prepend(kSheetNoBranch);
    return names;
}

void ContactSheet::refreshChoices()
{
    // Rebuilds both lists and then restores the selection from m_secteur and m_city, so a choice
    // the user has already made survives lists that arrive late or a change of session.
    m_secteurBox->clear();
    m_secteurBox->addItems(sectorChoices());
    // An index of -1 leaves the box without a selection, which is how a contact without a sector
    // is shown; there is no "none" entry here, unlike in the branch list.
    m_secteurBox->setCurrentIndex(m_secteur.isEmpty() ? -1 : m_secteurBox->findText(m_secteur));

    m_cityBox->clear();
    const QStringList cities = cityChoices();
    // Only index 0 gets empty data; every other entry carries its own name. An empty m_city
    // therefore finds the first entry, and the max() below also selects it if nothing matches.
    for (int i = 0; i < cities.size(); ++i)
        m_cityBox->addItem(cities[i], i == 0 ? QString() : cities[i]);
    m_cityBox->setCurrentIndex(std::max(0, m_cityBox->findData(m_city)));
}

// Recomputes everything that depends on the user's rights or on the loaded lists. It leaves the
// text fields alone, so it can run in the middle of an edit without discarding what was typed.
void ContactSheet::refresh()
{
    if (!m_built)
        return;
    const std::optional<models::AppUser> user = m_services.user();
    // Nobody signed in: no rights, so nothing to edit.
    m_editable = user && user->mayEditContact();
    m_readOnly->setVisible(!m_editable);
    m_stageSetter->setVisible(user && user->maySetStage());
    m_form->setVisible(m_editable);
    m_digestNumbers->setVisible(user && user->mayDigestNumbers());
    refreshChoices();
    refreshStageFields();
}

QCoro::Task<void> ContactSheet::pickStage(bool immediate)
{
    // The name being typed is preferred over the stored one, so the picker names the contact as
    // the user currently sees it; a blank field falls back to the stored name.
    const QString typed = m_name ? m_name->text().trimmed() : QString();
    const QString contactName = typed.isEmpty() ? m_conversation.contactName : typed;
    const std::optional<QString> current = m_stage.isEmpty() ? std::nullopt : std::optional(m_stage);
    session::StagePickArgs asked{contactName, current, m_tenantId, m_stageNote};
    const std::optional<session::StagePick> pick =
        co_await guarded(this, session::stagePicker.ask(this, m_app, std::move(asked)));
    // No pick means the picker was dismissed, and the stage, the note and the changed flag all
    // stay as they were.
    if (!pick)
        co_return;
    // A pick without a stage is a real choice: it becomes an empty m_stage and takes the contact
    // out of the pipeline. That is different from having no pick at all.
    m_stage = pick->stage.value_or(QString());
    m_lostReason = pick->lostReason;
    m_won = pick->won;
    const QString note = pick->note.trimmed();
    m_stageNote = note.isEmpty() ? std::nullopt : std::optional(note);
    // Set on every confirmed pick, even one that keeps the same stage, so that a change to the
    // note or the lost reason alone is still passed on by submit().
    m_stageChanged = true;
    refreshStageFields();
    // In the form the choice stops here and waits in the members for submit(). Only the read-only
    // pane goes on to write it now, and only when the controller says it can write.
    if (!immediate || !m_controleur->peutEcrire())
        co_return;
    const std::optional<QString> stage = pick->stage;
    // The result is an error text, or nullopt on success. Stage and note are written directly here
    // because the read-only pane has no save button.
    const std::optional<QString> echec =
        co_await m_controleur->ecrireEtape(m_conversation.conversationId, stage, m_won, m_lostReason, m_stageNote);
    if (echec)
        showSheetFailure(this, *echec);
    else
        SnackBar::showMessage(this,
                              stage ? QStringLiteral("Étape enregistrée : ") + *stage + QStringLiteral(" ✅")
                                    : QStringLiteral("Contact sorti du pipeline ✅"),
                              SnackKind::Info, 2000);
}

void ContactSheet::openLink(const QUrl& url)
{
    // The hook returns false when the link could not be opened, for example when no program
    // handles tel: links, and the user is then told which address failed.
    if (!m_services.openUrl(url))
        SnackBar::showMessage(this, QStringLiteral("Impossible d'ouvrir : ") + url.toString(), SnackKind::Failure);
}

QUrl ContactSheet::mailtoUrl(const QString& address)
{
    // The address is the path alone: a stored "?attach=…" stays part of it
    // rather than becoming an instruction to the mail program.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the text literally, so a percent sign in the address is not read as the
    // start of an escape sequence.
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    return url;
}

void ContactSheet::writeEmail(const QString& address)
{
    if (address.trimmed().isEmpty())
        return;
    openLink(mailtoUrl(address));
}

void ContactSheet::openDigestNumbers()
{
    // The label uses the fields as they are now, unsaved edits included: the company if one is
    // typed, otherwise the contact's name.
    const QString company = m_entreprise->text().trimmed();
    ScreenArgs args;
    args.context = m_app;
    args.params.insert(QStringLiteral("label"), company.isEmpty() ? m_name->text().trimmed() : company);
    args.params.insert(QStringLiteral("conversationId"), m_conversation.conversationId);
    args.params.insert(QStringLiteral("tenantId"), m_tenantId);
    openPage(QStringLiteral("DigestNumbersSheet"), args, this);
}

// Builds the details to save from the stored ones, overwritten by the trimmed text fields and the
// mirrored members. It changes nothing in the sheet, and it must run on a fully built form because
// it reads every field.
ClientDetails ContactSheet::newDetails() const
{
    const ClientDetails& current = m_conversation.business;
    ClientDetails d = current; // keeps what the form does not show
    d.entreprise = m_entreprise->text().trimmed();
    d.telAppel = m_telAppel->text().trimmed();
    d.telWhatsapp = m_telWhatsapp->text().trimmed();
    d.adresse = m_adresse->toPlainText().trimmed();
    d.email = m_email->text().trimmed();
    d.rccm = m_rccm->text().trimmed();
    d.idNat = m_idNat->text().trimmed();
    d.numImpot = m_numImpot->text().trimmed();
    d.idmClient = m_idmClient->text().trimmed();
    d.finAbonnement = m_finAbonnement->text().trimmed();
    d.secteur = m_secteur;
    // A field that is empty or cannot be read stores no amount, as amountOf() returns nullopt for
    // both.
    d.montantAbonnement = amountOf(m_montantAbo->text());
    d.hasBrevlo = m_hasBrevlo;
    // Keeps the since-date in step with the switch. Already on with a date: the date is kept.
    // Turned on without one: today's local date is used. Off: the date is cleared, so switching
    // off, saving, and switching on again later starts from a new date.
    if (m_hasBrevlo) {
        const QString since = current.brevloSince.trimmed();
        d.brevloSince = since.isEmpty() ? zerya::now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")) : since;
    } else {
        d.brevloSince.clear();
    }
    d.digestOptOut = !m_digest;
    return d;
}

// Checks the name, collects the changes into one record, hands it to the controller and closes the
// sheet through onSaved. The writes are not awaited here; their outcome reaches the user through
// the two message callbacks.
void ContactSheet::submit()
{
    // The name is the only mandatory field. Returning here keeps the sheet open with the typed
    // values in place.
    if (m_name->text().trimmed().isEmpty()) {
        setFieldError(m_nameError, QStringLiteral("Champ requis"));
        SnackBar::showMessage(this, QStringLiteral("Vérifiez les champs en rouge avant d'enregistrer."),
                              SnackKind::Info, 4000);
        return;
    }
    // Removes an error left by an earlier attempt before anything else happens.
    setFieldError(m_nameError, std::nullopt);
    // Outcomes show over the opener, which outlives the sheet.
    const QPointer<QWidget> messenger = m_messenger ? m_messenger : QPointer<QWidget>(this);
    try {
        const ClientDetails details = newDetails();
        const QString name = m_name->text().trimmed();
        const QString id = m_conversation.conversationId;
        const std::optional<QString> stage = m_stage.isEmpty() ? std::nullopt : std::optional(m_stage);
        state::ContactSheetController::Fiche fiche;
        fiche.conversationId = id;
        fiche.details = details;
        fiche.name = name;
        // The branch is passed on only if it differs from the one the sheet was opened with. A
        // missing branch and an empty one compare as equal, so opening and saving a contact
        // without a branch sends no change.
        if (m_city != m_conversation.city.value_or(QString()))
            fiche.city = m_city.isEmpty() ? std::nullopt : std::optional(m_city);
        // Stage, won flag, lost reason and note are filled in regardless; this flag is what marks
        // them as coming from a confirmed pick.
        fiche.stageChanged = m_stageChanged;
        fiche.stage = stage;
        fiche.won = m_won;
        fiche.lostReason = m_lostReason;
        fiche.stageNote = m_stageNote;
        // Left unset when the switch is back at its starting position, so toggling it twice counts
        // as no change.
        if (m_isWorker != m_conversation.isWorker)
            fiche.worker = m_isWorker;
        const QString digits = asciiDigitsOf(m_telWhatsapp->text());
        // Asks for a migration only when the WhatsApp number has at least 8 digits and those
        // digits differ from the conversation id. An emptied field has 0 digits, so clearing the
        // number never triggers one.
        fiche.migrate = digits.size() >= kMinPhoneDigits && digits != id;
        state::ContactSheetController::Messages messages;
        // Both callbacks capture the weak messenger and not the sheet, because they may run after
        // onSaved has closed it.
        messages.echec = [messenger](const QString& texte) { showSheetFailure(messenger, texte); };
        messages.info = [messenger](const QString& texte) {
            if (messenger)
                SnackBar::showMessage(messenger, texte, SnackKind::Info, 4000);
        };
        // Must precede onSaved: that callback pops the sheet, and the controller is a child of
        // this widget.
        m_controleur->enregistrer(fiche, messages);
        // The updated conversation is built locally from the same values that were handed to the
        // controller, so the opener can show them at once without reading the record again.
        Conversation updated = m_conversation.withContact(details, name.isEmpty() ? std::nullopt : std::optional(name));
        if (m_stageChanged)
            updated = updated.withStage(stage, m_lostReason, m_stageNote);
        // Set by open(); a sheet constructed directly may have no callback, and it then simply
        // stays open after the save.
        if (onSaved)
            onSaved(updated);
    } catch (...) {
        // Catches whatever is thrown while the record is being gathered, handed over or passed to
        // onSaved, so that no exception escapes into Qt's event loop from the click handler.
        showSheetFailure(this, QStringLiteral("Impossible d'enregistrer : ") + failureText(std::current_exception()));
    }
}

} // namespace zerya::ui
