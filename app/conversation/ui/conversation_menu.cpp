/*
 * Decides which entries a conversation's menu shows, turns them into a QMenu and runs the flow
 * behind the entry chosen. The list comes from the conversation, the user's rights, the tenant's
 * modules and the workspace type, and a short text key links an entry to its action. That key
 * passes from the menu's callback to select(), then to onMenu(), which builds a controller for the
 * flow and hands it to the dialogs that need it. Most flows are coroutines that wait on a sheet or
 * a write, so what they need afterwards is held in locals or guarded pointers.
 */
#include "conversation/ui/conversation_menu.h"

#include "base/text.h"
#include "common/cloud/operator_workspace.h"
#include "common/models/tenant.h"
#include "common/theme/zerya_theme.h"
#include "conversation/ui/conversation_actions.h"
#include "conversation/ui/dosra_account_sheet.h"
#include "conversation/ui/internal_notes_sheet.h"
#include "conversation/ui/report_sheet.h"
#include "conversation/ui/subscription_sheet.h"
#include "inbox/data/contact_repository.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/sheets.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace zerya::ui {

using conversation::ConversationMenuController;

namespace {

// Shared by the menu's items and the rows of the choice sheets, so changing it resizes both.
constexpr int kMenuItemHeight = 48;
constexpr int kWhatsappLogoSize = 18;
// Below this many digits whatsappChatUrl() does not treat the field as a full number and uses the
// conversation's identifier instead.
constexpr int kMinWhatsappDigits = 8;
const QString kWhatsappLogo = QStringLiteral(":/assets/logo/whatsapp.svg");
const QString kClickToChat = QStringLiteral("https://wa.me/");
// Starts with a slash, which is why payLink() strips the slashes that end the website before
// joining the two.
const QString kPayPath = QStringLiteral("/varko/mob/pcard2.php");

ConversationMenuEntry entry(QString key, QString label)
{
    return {std::move(key), std::move(label), false, {}};
}

// Has no key and no label: buildConversationMenu() must test the divider flag before it reads
// either.
ConversationMenuEntry divider()
{
    return {{}, {}, true, {}};
}

// The window stays when the screen goes (a conversation closed meanwhile):
// messages are told there.
struct Messenger {
    QPointer<QWidget> screen;
    QPointer<QWidget> window;
    // Build it before the first co_await of a flow: the window is found through the screen, and
    // once the screen is destroyed there is no way left to reach it.
    explicit Messenger(QWidget* s) : screen(s), window(s ? s->window() : nullptr) {}
    // Prefers the screen while it lives, then its window. The result is null when both are gone or
    // when there was no screen to begin with.
    QWidget* context() const { return screen ? screen.data() : window.data(); }
    void info(const QString& text, int ms = SnackBar::kDefaultDurationMs, bool close = false) const
    {
        SnackBar::showMessage(context(), text, SnackKind::Info, ms, close);
    }
    void green(const QString& text, int ms = SnackBar::kDefaultDurationMs) const
    {
        SnackBar::showMessage(context(), text, SnackKind::Success, ms);
    }
    void red(const QString& text, int ms = SnackBar::kDefaultDurationMs, bool close = false) const
    {
        SnackBar::showMessage(context(), text, SnackKind::Failure, ms, close);
    }
    void tell(const conversation::MenuNotice& notice) const
    {
        // A duration of zero or less means the notice did not set one, so the snack bar's default
        // applies: 0 gives the default, 4000 stays 4000.
        const int ms = notice.durationMs > 0 ? notice.durationMs : SnackBar::kDefaultDurationMs;
        // A notice whose kind is neither Success nor Failure is shown as plain information.
        SnackKind kind = SnackKind::Info;
        if (notice.kind == conversation::MenuNotice::Kind::Success)
            kind = SnackKind::Success;
        else if (notice.kind == conversation::MenuNotice::Kind::Failure)
            kind = SnackKind::Failure;
        SnackBar::showMessage(context(), notice.text, kind, ms, notice.closable);
    }
};

// One line of a choice sheet.
struct Choice {
    // What chooseInSheet() returns, and also the end of the row's object name: "open" gives
    // "choice_open".
    QString value;
    QString label;
    QPixmap leading;
    // Marks the current value: the row is bold and followed by a tick. It does not stop the user
    // from choosing it again.
    bool selected = false;
};

// Draws the first letter of the name in capitals on a pale disc, 32 pixels wide like the icon size
// of the choice rows. Spaces around the name are dropped first, so " alice" gives "A", and a blank
// name gives "?".
QPixmap letterAvatar(const QString& name)
{
    const QString trimmed = name.trimmed();
    const QString letter = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::brandRed(0.15));
    p.drawEllipse(pix.rect());
    p.setPen(theme::brandRed());
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(theme::text::body);
    p.setFont(f);
    p.drawText(pix.rect(), Qt::AlignCenter, letter);
    return pix;
}

// A bottom sheet listing the choices under a title; the chosen value, or
// nothing when closed.
QCoro::Task<std::optional<QString>> chooseInSheet(QWidget* context, QString objectName, QString title,
                                                  QList<Choice> choices)
{
    SheetOptions options;
    options.useSafeArea = true;
    // The title and the choices are captured by value, so the builder keeps its own copies
    // whenever the sheet calls it.
    SheetBuilder builder = [objectName, title, choices](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(objectName);
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(theme::space::m, theme::space::l, theme::space::m, theme::space::m);
        auto* heading = new QLabel(title, body);
        QFont f = heading->font();
        f.setBold(true);
        f.setPixelSize(theme::text::subtitle);
        heading->setFont(f);
        layout->addWidget(heading);
        // Guarded because the click handlers keep it: a click that arrives once the sheet is
        // destroyed does nothing.
        QPointer<ZeryaSheet> owner(&sheet);
        for (const Choice& choice : choices) {
            auto* row = new QPushButton(QIcon(choice.leading), choice.label, body);
            row->setObjectName(QStringLiteral("choice_") + choice.value);
            row->setFlat(true);
            row->setCheckable(true);
            row->setChecked(choice.selected);
            row->setMinimumHeight(kMenuItemHeight);
            row->setIconSize(QSize(32, 32));
            row->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:%1px %2px;}"
                                              "QPushButton:checked{font-weight:bold;}")
                                   .arg(theme::space::xs)
                                   .arg(theme::space::s));
            auto* line = new QHBoxLayout;
            line->addWidget(row, 1);
            // The tick is a separate label beside the button, since a QPushButton has room for one
            // icon and the leading picture already takes it.
            if (choice.selected) {
                auto* tick = new QLabel(body);
                tick->setObjectName(QStringLiteral("choiceTick"));
                tick->setPixmap(icons::pixmap(u"check", theme::brandRed(), 20));
                line->addWidget(tick);
            }
            layout->addLayout(line);
            const QString value = choice.value;
            // Popping the sheet with the value is what ends the wait below. The body is the
            // connection's context, so the handler goes away with it.
            QObject::connect(row, &QPushButton::clicked, body, [owner, value] {
                if (owner)
                    owner->pop(value);
            });
        }
        return body;
    };
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    // An invalid variant means the sheet was closed without a choice. An empty string would still
    // be valid and count as a choice, so callers must test the optional and not the text.
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

struct StatusChoice {
    QString value;
    QString label;
    // A view, not a copy: it must point at a literal, which lasts as long as the program.
    QStringView icon;
};

// The statuses a user can set, in the order the sheet shows them. statusDialog() reads this list
// twice, for the rows and then to find the label of the value chosen, so a status added here needs
// no other change in that method.
const QList<StatusChoice>& statusChoices()
{
    static const QList<StatusChoice> list{{QStringLiteral("open"), QStringLiteral("Ouverte"), u"mark_chat_unread"},
                                          {QStringLiteral("pending"), QStringLiteral("En attente"), u"schedule"},
                                          {QStringLiteral("resolved"), QStringLiteral("Résolue"), u"check_circle"}};
    return list;
}

// Stands for "no member" in the assign sheet. It keeps an explicit choice of nobody apart from a
// closed sheet, which gives nothing at all. It must never equal a member's uid.
const QString kNobody = QStringLiteral("__none__");

} // namespace

// Builds the list from top to bottom, so the order of the statements is the order on screen. The
// user and the tenant may both be null: entries that depend on a right then disappear, while those
// such as "unread", "notes" and "report" remain. A key added here also needs a branch in select()
// or onMenu(), otherwise choosing it does nothing.
QList<ConversationMenuEntry> conversationMenuEntries(const models::Conversation& c, const models::AppUser* user,
                                                     const models::Tenant* tenant, bool operatorWorkspace)
{
    // True implies a user, which is why the conditions below can test admin first without checking
    // the pointer again.
    const bool admin = user && user->isAdmin();
    const QString idm = c.business.idmClient.trimmed();
    // The two modules default in opposite ways while the tenant is unknown: WhatsApp counts as on,
    // e-mail as off.
    const bool whatsappOn = !tenant || tenant->modules.whatsapp;
    const bool emailOn = tenant && tenant->modules.email;
    // Covers the follow-up sequence and needs WhatsApp as well as the right. The "reminder" entry
    // further down does not depend on WhatsApp.
    const bool followUps = user && user->mayReminders() && whatsappOn;

    QList<ConversationMenuEntry> out;
    // A note made of spaces counts as none, so the observation dialog is not offered with an empty
    // text.
    if (!c.stageNote.value_or(QString()).trimmed().isEmpty())
        out << entry(QStringLiteral("observation"), QStringLiteral("ℹ️ Observation"));
    if (!c.invalidPhone) {
        ConversationMenuEntry wa = entry(QStringLiteral("wa_open"), QStringLiteral("Ouvrir dans WhatsApp"));
        wa.iconAsset = kWhatsappLogo;
        out << wa;
    }
    out << entry(QStringLiteral("unread"), QStringLiteral("🔵 Marquer comme non lue"))
        << entry(QStringLiteral("notes"), QStringLiteral("📝 Notes internes"))
        << entry(QStringLiteral("ai_mute"), c.aiMuted ? QStringLiteral("🤖 Rendre la parole à l'IA")
                                                      : QStringLiteral("🤫 Couper la parole à l'IA"));
    if (user && user->mayAssign())
        out << entry(QStringLiteral("assign"), QStringLiteral("👥 Assigner à…"));
    if (!idm.isEmpty())
        out << entry(QStringLiteral("dosra_refresh"), QStringLiteral("📥 Actualiser les infos Dosra"));
    if (user && user->mayChangeStatus())
        out << entry(QStringLiteral("status"), QStringLiteral("🔄 Changer le statut"));
    // The group after this divider can be empty, since its entries are all conditional. Two
    // separators then follow each other, which QMenu draws as one by default.
    out << divider();
    if (admin || (user && user->canReminders))
        out << entry(QStringLiteral("reminder"), QStringLiteral("⏰ Programmer un rappel"));
    // Needs three things together: the right, the e-mail module and an address that is not blank.
    // An admin without the module therefore does not see it.
    if ((admin || (user && user->canEmailClient)) && emailOn && !c.business.email.trimmed().isEmpty())
        out << entry(QStringLiteral("email"), QStringLiteral("✉️ Envoyer un e-mail"));
    // A running sequence offers done, snooze and stop; otherwise the start entry below is offered.
    // The two conditions exclude each other, so start never appears beside the other three.
    if (followUps && c.followUpActive)
        out << entry(QStringLiteral("followup_done"), QStringLiteral("✅ Relance faite ▸ suivante"))
            << entry(QStringLiteral("followup_snooze"), QStringLiteral("⏰ Reporter à demain"))
            << entry(QStringLiteral("followup_stop"), QStringLiteral("✖ Arrêter les relances"));
    if (followUps && !c.followUpActive)
        out << entry(QStringLiteral("followup_start"), QStringLiteral("🔔 Démarrer la séquence de relance"));
    out << divider() << entry(QStringLiteral("rename"), QStringLiteral("📇 Fiche du contact"));
    if (user && user->maySetStage())
        out << entry(QStringLiteral("stage"), QStringLiteral("📈 Étape de vente"));
    if (admin || (user && user->canRegisterSale))
        out << entry(QStringLiteral("operation"), QStringLiteral("💳 Encaisser ou établir la facture"));
    if (user && user->mayProforma())
        out << entry(QStringLiteral("proforma"), QStringLiteral("📄 Générer la facture proforma"));
    if (user && user->mayContracts())
        out << entry(QStringLiteral("contract"), QStringLiteral("✍️ Générer le contrat"));
    // Account entries kept for the operator's workspace. The identifier splits them: without one
    // the account can be created, with one it can be renewed or its payment link copied.
    // Refreshing the Dosra details, higher up, is offered in any workspace.
    if (operatorWorkspace) {
        out << entry(QStringLiteral("intervention"), QStringLiteral("🛠️ Enregistrer une intervention"));
        if (idm.isEmpty())
            out << entry(QStringLiteral("dosra_create"), QStringLiteral("🆕 Créer le compte Dosra"));
        if (!idm.isEmpty() && user && user->maySubscription())
            out << entry(QStringLiteral("dosra_reabo"), QStringLiteral("🔁 Activer / prolonger l'abonnement"));
        if (!idm.isEmpty())
            out << entry(QStringLiteral("paylink"), QStringLiteral("🔗 Copier le lien de paiement"));
    }
    out << divider() << entry(QStringLiteral("report"), QStringLiteral("🚩 Signaler ce contact"))
        << entry(QStringLiteral("block"),
                 c.blocked ? QStringLiteral("🔓 Débloquer ce contact") : QStringLiteral("🚫 Bloquer ce contact"));
    if (admin)
        out << entry(QStringLiteral("delete"), QStringLiteral("🗑️ Supprimer la conversation"));
    return out;
}

// Turns the entries into actions and reports a choice through onSelect with the entry's key. The
// menu belongs to the parent; with a null parent the caller must delete it.
QMenu* buildConversationMenu(const QList<ConversationMenuEntry>& entries, std::function<void(QString key)> onSelect,
                             QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("conversationMenu"));
    menu->setStyleSheet(
        QStringLiteral("QMenu::item{min-height:%1px;padding:0 %2px;}").arg(kMenuItemHeight).arg(theme::space::l));
    for (const ConversationMenuEntry& e : entries) {
        if (e.divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(e.label);
        // The key is stored on the action as data and in its object name, so "unread" can be found
        // as "menu_unread" without relying on the French label.
        action->setData(e.key);
        action->setObjectName(QStringLiteral("menu_") + e.key);
        if (!e.iconAsset.isEmpty()) {
            // The logo when the resources carry it, else a chat bubble in WhatsApp's green.
            action->setIcon(QFile::exists(e.iconAsset) ? QIcon(e.iconAsset)
                                                       : icons::icon(u"chat", theme::whatsappGreen(),
                                                                     kWhatsappLogoSize));
        }
        const QString key = e.key;
        // The callback and the key are copied into the handler because the list of entries may be
        // gone by the time the user clicks. An empty callback is accepted and ignored.
        QObject::connect(action, &QAction::triggered, menu, [onSelect, key] {
            if (onSelect)
                onSelect(key);
        });
    }
    return menu;
}

// Uses the digits of the WhatsApp field when there are at least 8. With 7 or fewer, or an empty
// field, the conversation's identifier takes their place, percent-encoded so that no character in
// it breaks the address.
QString whatsappChatUrl(const models::Conversation& conversation)
{
    QString number = asciiDigitsOf(conversation.business.telWhatsapp);
    if (number.size() < kMinWhatsappDigits)
        number = QString::fromUtf8(QUrl::toPercentEncoding(conversation.conversationId));
    return kClickToChat + number;
}

// Gives an empty string when the identifier has no digit or the website is unknown; copyPayLink()
// relies on that to do nothing.
QString payLink(const QString& makerWebsite, const QString& idmClient)
{
    const QString digits = asciiDigitsOf(idmClient);
    if (digits.isEmpty() || makerWebsite.isEmpty())
        return {};
    QString host = makerWebsite;
    // Removes all the slashes at the end, not just one: a website ending in "//" loses both, and
    // the path then brings back a single slash.
    while (host.endsWith(u'/'))
        host.chop(1);
    return host + kPayPath + QStringLiteral("?idm=") + digits;
}

// Prepares the actions from the application's context. The user is kept as a function, while the
// website and the workspace type are read once here and do not follow a later change of account.
ConversationMenuActions::ConversationMenuActions(const state::AppContext& app) : context(app)
{
    chat = app.chat;
    // The guarded pointer makes the function below answer "nobody" if the controller is destroyed,
    // and asking it anew on each call picks up a sign-in or sign-out.
    QPointer<state::AuthController> auth(app.auth);
    user = [auth]() -> std::optional<models::AppUser> {
        if (!auth)
            return std::nullopt;
        return auth->user();
    };
    // Without a cloud application the website keeps its initial value from the class, as the
    // settings are not read.
    if (cloud::hasCloudApp())
        makerWebsite = cloud::cloudSettings().makerWebsite;
    const std::optional<models::AppUser> now = user();
    operatorWorkspace = isOperatorWorkspace(now ? &*now : nullptr);
}

// Empty when nobody is signed in, so the flows below also use it as their test for a signed-in
// user with a workspace.
QString ConversationMenuActions::tenantId() const
{
    const std::optional<models::AppUser> u = user ? user() : std::nullopt;
    return u ? u->tenantId : QString();
}

// Makes a new controller for one flow. The user is read at this moment, so the controller works
// with whoever was signed in when the entry was chosen, even if that changes during a wait.
std::unique_ptr<ConversationMenuController> ConversationMenuActions::makeController() const
{
    ConversationMenuController::Deps deps;
    deps.chat = chat;
    deps.user = user ? user() : std::nullopt;
    deps.functions = functions;
    deps.documents = documents;
    deps.collaboration = collaboration;
    const Messenger messenger(screen);
    // The messenger is copied into the callback, so notices can still reach the window after the
    // screen is gone.
    deps.tell = [messenger](const conversation::MenuNotice& notice) { messenger.tell(notice); };
    return std::make_unique<ConversationMenuController>(std::move(deps), conversation);
}

// Adds what the pages opened from here share: the conversation, the tenant, the context and a back
// button. Both identifiers are inserted last and replace any value the caller gave under the same
// names.
ScreenArgs ConversationMenuActions::pageArgs(QVariantMap params) const
{
    params.insert(QStringLiteral("conversationId"), conversation.conversationId);
    params.insert(QStringLiteral("tenantId"), tenantId());
    ScreenArgs args;
    args.showBack = true;
    args.params = std::move(params);
    args.context = context;
    return args;
}

// Opens the page and returns at once; use ask() when the flow needs the answer.
QWidget* ConversationMenuActions::page(const QString& name, QVariantMap params)
{
    return openPage(name, pageArgs(std::move(params)), screen);
}

// Waits for the sheet's answer. The name and parameters are taken by value because a coroutine's
// reference parameters could dangle once it is suspended.
QCoro::Task<QVariant> ConversationMenuActions::ask(QString name, QVariantMap params)
{
    ScreenArgs args = pageArgs(std::move(params));
    co_return co_await askSheet(std::move(name), std::move(args), screen);
}

// Entry point for the menu's callback. The two entries handled here need no controller and no
// signed-in user, so they skip onMenu() and what it builds.
QCoro::Task<void> ConversationMenuActions::select(QString key)
{
    if (key == QStringLiteral("observation"))
        observation();
    else if (key == QStringLiteral("wa_open"))
        openInWhatsapp();
    else
        co_await onMenu(key);
}

void ConversationMenuActions::observation()
{
    auto* dialog = new QDialog(screen ? screen->window() : nullptr);
    dialog->setObjectName(QStringLiteral("observationDialog"));
    // With this attribute, accept() from the button and closing the window both delete the dialog,
    // so nothing else has to keep or free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = conversation.stage ? QStringLiteral("Observation — ") + *conversation.stage
                                             : QStringLiteral("Observation");
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* text = new QLabel(conversation.stageNote.value_or(QString()).trimmed(), dialog);
    text->setObjectName(QStringLiteral("observationText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* close = new QPushButton(QStringLiteral("Fermer"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    // Shows the dialog without a nested event loop: the method returns while it is still on
    // screen.
    dialog->open();
}

void ConversationMenuActions::openInWhatsapp()
{
    QDesktopServices::openUrl(QUrl(whatsappChatUrl(conversation)));
}

// Runs the flow of one key and finishes when that flow does. The dialogs receive the controller by
// reference, so they must be awaited here: started without co_await, they would outlive it. An
// unknown key matches no branch and ends quietly.
QCoro::Task<void> ConversationMenuActions::onMenu(QString key)
{
    // The entry's own: it lasts as long as the entry's flow, which may outlive the screen.
    const std::unique_ptr<ConversationMenuController> controller = makeController();
    if (key == QStringLiteral("ai_mute"))
        co_await controller->toggleAiMute();
    else if (key == QStringLiteral("unread")) {
        // An empty function when the screen has no back button, so marking as unread does not try
        // to leave a screen that has nowhere to go back to.
        const std::function<void()> back = showBack ? onBack : nullptr;
        co_await controller->markUnread(back);
    } else if (key == QStringLiteral("notes"))
        co_await openNotes(*controller);
    else if (key == QStringLiteral("assign"))
        co_await assignDialog(*controller);
    else if (key == QStringLiteral("dosra_refresh"))
        co_await controller->refreshDosra();
    else if (key == QStringLiteral("status"))
        co_await statusDialog(*controller);
    else if (key == QStringLiteral("reminder"))
        co_await scheduleReminder();
    else if (key == QStringLiteral("email")) {
        // Without a tenant the page is not opened, and nothing is said.
        if (!tenantId().isEmpty())
            page(QStringLiteral("EmailComposeScreen"), {{QStringLiteral("to"), conversation.business.email.trimmed()},
                                                        {QStringLiteral("contactName"), conversation.contactName}});
    } else if (key == QStringLiteral("followup_start") || key == QStringLiteral("followup_done")
               || key == QStringLiteral("followup_snooze") || key == QStringLiteral("followup_stop"))
        co_await controller->followUp(key);
    else if (key == QStringLiteral("rename"))
        co_await contactSheet();
    else if (key == QStringLiteral("stage"))
        co_await stageDialog(*controller);
    else if (key == QStringLiteral("operation")) {
        if (!tenantId().isEmpty())
            page(QStringLiteral("OperationSheet"), {});
    } else if (key == QStringLiteral("proforma")) {
        const std::optional<models::AppUser> u = user ? user() : std::nullopt;
        if (u) {
            // The company's name goes on the document when there is one; a blank one gives way to
            // the contact's name.
            const QString entreprise = conversation.business.entreprise.trimmed();
            page(QStringLiteral("TradeDocEditorScreen"),
                 {{QStringLiteral("type"), QStringLiteral("proforma")},
                  {QStringLiteral("partyName"), entreprise.isEmpty() ? conversation.contactName : entreprise},
                  {QStringLiteral("phone"), conversation.phone},
                  {QStringLiteral("email"), conversation.business.email},
                  {QStringLiteral("userName"), u->displayName}});
        }
    } else if (key == QStringLiteral("contract")) {
        const std::optional<models::AppUser> u = user ? user() : std::nullopt;
        if (u)
            page(QStringLiteral("ContractGenerator"), {{QStringLiteral("userName"), u->displayName}});
    } else if (key == QStringLiteral("intervention"))
        co_await registerIntervention();
    else if (key == QStringLiteral("dosra_create")) {
        // Kept as a local because the sheet receives a pointer to it: the coroutine's frame holds
        // it until the sheet is finished.
        const std::optional<models::AppUser> u = user ? user() : std::nullopt;
        co_await DosraAccountSheet::show(screen, conversation, u ? &*u : nullptr);
    } else if (key == QStringLiteral("dosra_reabo")) {
        const std::optional<models::AppUser> u = user ? user() : std::nullopt;
        co_await SubscriptionSheet::show(screen, conversation, u ? &*u : nullptr);
    } else if (key == QStringLiteral("paylink"))
        copyPayLink();
    else if (key == QStringLiteral("report"))
        co_await signaler(*controller);
    else if (key == QStringLiteral("block")) {
        if (chat)
            co_await ConversationActions::bloquer(screen, *chat, conversation);
    } else if (key == QStringLiteral("delete"))
        co_await deleteDialog(*controller);
}

QCoro::Task<void> ConversationMenuActions::scheduleReminder()
{
    if (tenantId().isEmpty())
        co_return;
    const Messenger messenger(screen);
    QVariantMap params{{QStringLiteral("contactName"), conversation.contactName},
                       {QStringLiteral("phone"), conversation.phone},
                       {QStringLiteral("email"), conversation.business.email.trimmed()}};
    const QVariant saved = co_await ask(QStringLiteral("ReminderForm"), std::move(params));
    // A closed sheet gives a variant that reads as false. The message also needs the screen to be
    // still there, unlike the intervention's below, which falls back to the window.
    if (saved.toBool() && messenger.screen)
        messenger.info(QStringLiteral("Rappel programmé ⏰"), 4000);
}

QCoro::Task<void> ConversationMenuActions::registerIntervention()
{
    const std::optional<models::AppUser> u = user ? user() : std::nullopt;
    if (!u)
        co_return;
    const Messenger messenger(screen);
    QVariantMap params{{QStringLiteral("userName"), u->displayName}, {QStringLiteral("uid"), u->uid}};
    const QVariant saved = co_await ask(QStringLiteral("InterventionSheet"), std::move(params));
    if (saved.toBool())
        messenger.green(QStringLiteral("Intervention enregistrée ✅ — contact assigné."));
}

// The notes sheet works with the controller's own repository, so the controller has to stay alive
// until the sheet closes. With nobody signed in there is no author for a note, and the flow stops.
QCoro::Task<void> ConversationMenuActions::openNotes(Controller& controller)
{
    const std::optional<models::AppUser> u = user ? user() : std::nullopt;
    if (!u)
        co_return;
    co_await InternalNotesSheet::show(screen, u->displayName, u->uid, conversation.conversationId, u->tenantId,
                                      controller.notesRepository(), u->isAdmin());
}

// Loads the team, asks for a member, then hands the choice to the controller. There are two waits,
// and the screen is checked after the first because the sheet is opened on it.
QCoro::Task<void> ConversationMenuActions::assignDialog(Controller& controller)
{
    const std::optional<models::AppUser> u = user ? user() : std::nullopt;
    if (!u)
        co_return;
    const Messenger messenger(screen);
    const QList<data::TeamMember> members = co_await controller.loadTeam();
    if (!messenger.screen)
        co_return;
    QList<Choice> choices;
    // First in the list, and ticked when the conversation has no assignee.
    choices << Choice{kNobody, QStringLiteral("Non assignée"), icons::pixmap(u"person_off", theme::brandRed(), 32),
                      !conversation.assignedTo.has_value()};
    for (const data::TeamMember& m : members)
        choices << Choice{m.uid, m.uid == u->uid ? m.name + QStringLiteral(" (moi)") : m.name, letterAvatar(m.name),
                          conversation.assignedTo && *conversation.assignedTo == m.uid};
    const std::optional<QString> chosen = co_await chooseInSheet(
        screen, QStringLiteral("assignSheet"), QStringLiteral("Assigner la conversation"), choices);
    if (!chosen)
        co_return;
    // Left empty for kNobody, which asks the controller to remove the assignee. A closed sheet has
    // already returned above and changes nothing.
    std::optional<QString> member;
    if (*chosen != kNobody)
        member = *chosen;
    co_await controller.assign(std::move(member));
}

// Asks for a status, then covers the window with a progress ring while the controller writes it.
// The ticked status can be chosen again and is written like any other.
QCoro::Task<void> ConversationMenuActions::statusDialog(Controller& controller)
{
    if (!(user && user()))
        co_return;
    const Messenger messenger(screen);
    QList<Choice> choices;
    for (const StatusChoice& s : statusChoices())
        choices << Choice{s.value, s.label, icons::pixmap(s.icon, theme::brandRed(), 24),
                          s.value == conversation.status};
    const std::optional<QString> chosen = co_await chooseInSheet(
        screen, QStringLiteral("statusSheet"), QStringLiteral("Statut de la conversation"), choices);
    if (!chosen)
        co_return;
    // The controller takes the French label along with the value. The value came from this same
    // list, so the search finds it.
    QString label;
    for (const StatusChoice& s : statusChoices())
        if (s.value == *chosen)
            label = s.label;

    // Modal, and only closed here: it goes once the write is over.
    QPointer<QDialog> progress = new QDialog(messenger.context() ? messenger.context()->window() : nullptr,
                                             Qt::FramelessWindowHint);
    progress->setObjectName(QStringLiteral("statusProgress"));
    progress->setModal(true);
    auto* ring = new ProgressRing(32, 3, progress);
    (new QVBoxLayout(progress))->addWidget(ring);
    progress->show();

    co_await controller.setStatus(*chosen, label);
    // close() merely hides this dialog, as it does not delete itself on closing; deleteLater() is
    // what frees it.
    if (progress) {
        progress->close();
        progress->deleteLater();
    }
}

QCoro::Task<void> ConversationMenuActions::contactSheet()
{
    // Copied before the wait, so that the call at the end does not read this object's members
    // after the sheet has closed.
    const std::function<void(const models::Conversation&)> changed = onConversationChanged;
    const std::optional<models::Conversation> updated = co_await session::contactRecord.ask(screen, context, conversation);
    if (updated && changed)
        changed(*updated);
}

// The picker starts from the current stage and note. Its answer goes to the controller as a whole,
// the won flag and the lost reason included, so the stage is not written without them.
QCoro::Task<void> ConversationMenuActions::stageDialog(Controller& controller)
{
    const QString tenant = tenantId();
    if (tenant.isEmpty())
        co_return;
    session::StagePickArgs asked{conversation.contactName, conversation.stage, tenant, conversation.stageNote};
    const std::optional<session::StagePick> pick = co_await session::stagePicker.ask(screen, context, std::move(asked));
    if (!pick)
        co_return;
    co_await controller.setStage(pick->stage, pick->won, pick->lostReason, pick->note);
}

// Copies the link and confirms it. When payLink() has nothing to build from, the clipboard keeps
// its content and no message appears.
void ConversationMenuActions::copyPayLink()
{
    const QString link = payLink(makerWebsite, conversation.business.idmClient);
    if (link.isEmpty())
        return;
    QApplication::clipboard()->setText(link);
    Messenger(screen).info(QStringLiteral("Lien de paiement copié 🔗"), 4000);
}

// The answer carries the reason, the note and whether to block the contact too; the controller
// receives all three in one call. Closing the sheet reports nothing.
QCoro::Task<void> ConversationMenuActions::signaler(Controller& controller)
{
    if (tenantId().isEmpty())
        co_return;
    const std::optional<ReportAnswer> answer = co_await ReportSheet::show(screen, conversation.contactName);
    if (!answer)
        co_return;
    co_await controller.report(answer->motif, answer->note, answer->bloquer);
}

QCoro::Task<void> ConversationMenuActions::deleteDialog(Controller& controller)
{
    if (!chat)
        co_return;
    // The user, the way back and the repository are all taken before the wait: the user is passed
    // by address and must outlast it, and the conversation's screen may be gone once it ends.
    const std::optional<models::AppUser> u = user ? user() : std::nullopt;
    const std::function<void()> back = showBack ? onBack : nullptr;
    const data::ContactRepository contacts = controller.contacts();
    const bool gone =
        co_await ConversationActions::supprimerClient(screen, *chat, u ? &*u : nullptr, conversation, contacts);
    // Leaves the screen only once the deletion is reported as done; a refusal or a failure that
    // returns false keeps the user on the conversation.
    if (gone && back)
        back();
}

} // namespace zerya::ui
