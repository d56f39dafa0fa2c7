/*
 * Lets an administrator edit the workspace's e-mail settings and choose its active channels.
 * refresh() picks the loading, failure or form page and brings the widgets in line with the
 * members. It draws on two sources: m_config, the settings last returned by the server, and the
 * tenant controller, which decides the two channel switches. Saving, testing and switching
 * channels share the m_busy lock, taken in startCall(), while load() uses m_loading; each ends
 * with refresh() and settled(). Edits to fields and addresses stay on the page until save() sends
 * them together.
 */
#include "settings/ui/email_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/pages/page_body.h"

#include "session/tenant_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace zerya::ui::settings {

namespace {

const QString kEmailAdminOnly = ui::texts::reserveAdministrateur();
// Counts the extra addresses, not the main one. The message in addAddress() spells the number out,
// so the two have to change together.
constexpr int kMaxAddresses = 10;
// These are positions in m_pages, so they must follow the order in which the constructor adds the
// pages; refresh() passes them to setCurrentIndex().
enum Page { LoadingPage, FailurePage, FormPage };

// The text may be empty for a note that refresh() fills in later, such as the password help or the
// e-mail switch's subtitle.
QLabel* greyNote(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

QLabel* sectionTitle(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: 1px; color: %2; "
                                        "margin-top: %3px;")
                             .arg(theme::text::caption)
                             .arg(theme::css(theme::brandRed()))
                             .arg(theme::space::m));
    return label;
}

// Stacks caption, field and optional help in the given layout and returns only the field. The
// caption is a separate label not tied to the field, so the field carries the same words as its
// accessible name for screen readers.
QLineEdit* labelledField(QWidget* parent, QVBoxLayout* into, const QString& label, const QString& objectName,
                         const QString& help = {})
{
    auto* caption = new QLabel(label, parent);
    caption->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::label));
    into->addWidget(caption);
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(label);
    into->addWidget(field);
    if (!help.isEmpty())
        into->addWidget(greyNote(parent, help));
    return field;
}

// A server's address field beside its port field, on one row.
std::pair<QLineEdit*, QLineEdit*> serverRow(QWidget* parent, QVBoxLayout* into, const QString& label,
                                            const QString& hostName, const QString& placeholder,
                                            const QString& portName, const QString& defaultPort)
{
    // The host column takes the spare width through its stretch, while the port field is fixed at
    // 96 pixels. The digits hint only guides on-screen keyboards and rejects nothing, which is why
    // ports are read back through portOf().
    auto* row = new QHBoxLayout;
    auto* hostColumn = new QVBoxLayout;
    QLineEdit* host = labelledField(parent, hostColumn, label, hostName);
    host->setPlaceholderText(placeholder);
    row->addLayout(hostColumn, 3);
    auto* portColumn = new QVBoxLayout;
    QLineEdit* port = labelledField(parent, portColumn, QStringLiteral("Port"), portName);
    port->setFixedWidth(96);
    port->setInputMethodHints(Qt::ImhDigitsOnly);
    port->setText(defaultPort);
    row->addLayout(portColumn);
    into->addLayout(row);
    return {host, port};
}

// Returns the switch as its QCheckBox base, for the caller to connect or to read later.
// subtitleOut may be null: the e-mail row passes it because refresh() rewrites that subtitle,
// while the other rows keep the text given here.
QCheckBox* switchRow(QWidget* parent, QVBoxLayout* into, const QString& icon, const QString& title,
                     const QString& objectName, QLabel** subtitleOut, const QString& subtitle)
{
    auto* row = new QHBoxLayout;
    auto* glyph = new QLabel(parent);
    theme::ZeryaTheme::follow(glyph, [glyph, icon] {
        icons::setGlyph(glyph, icon, theme::ZeryaTheme::current().onSurface, 22);
    });
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* heading = new QLabel(title, parent);
    heading->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::body));
    texts->addWidget(heading);
    QLabel* sub = greyNote(parent, subtitle);
    texts->addWidget(sub);
    if (subtitleOut)
        *subtitleOut = sub;
    row->addLayout(texts, 1);
    auto* box = new ui::ToggleSwitch(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(title);
    row->addWidget(box, 0, Qt::AlignVCenter);
    into->addLayout(row);
    return box;
}

// Gives the fallback when the text isn't a whole decimal number. " 465 " yields 465, while an
// empty field or "46x" yields the fallback, which save() sets to 587 for sending and 993 for
// reception.
int portOf(const QLineEdit* field, int fallback)
{
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

} // namespace

// The list is built afresh on each call. The last entry leaves both hosts empty because they
// depend on the user's own hosting: applyProvider() then keeps what is in the host fields, and
// openProviderSheet() shows sample names. Its ports are filled in, so they are applied like those
// of the other entries.
QList<EmailProvider> EmailScreen::providers()
{
    const QString sep = QStringLiteral("\n\n");
    return {
        {QStringLiteral("Gmail"), QStringLiteral("email"), QStringLiteral("smtp.gmail.com"), 587,
         QStringLiteral("imap.gmail.com"), 993,
         QStringLiteral("1. Le mot de passe de votre compte Google NE FONCTIONNERA PAS : il faut un « mot de passe "
                        "d'application ».")
             + sep
             + QStringLiteral("2. Sur myaccount.google.com → Sécurité, activez la validation en deux étapes si ce "
                              "n'est pas déjà fait.")
             + sep
             + QStringLiteral("3. Toujours dans Sécurité, cherchez « Mots de passe des applications », créez-en un "
                              "(nommez-le Zerya) et copiez les 16 caractères.")
             + sep
             + QStringLiteral("4. Collez ces 16 caractères dans le champ Mot de passe ci-dessous. Identifiant : votre "
                              "adresse Gmail complète.")
             + sep
             + QStringLiteral("5. Enregistrez, puis appuyez sur Tester : vous devez recevoir le message d'essai. La "
                              "boîte de réception se remplira dans les cinq minutes.")},
        {QStringLiteral("Outlook / Hotmail"), QStringLiteral("window"), QStringLiteral("smtp-mail.outlook.com"), 587,
         QStringLiteral("outlook.office365.com"), 993,
         QStringLiteral("1. Microsoft exige aussi un « mot de passe d'application » pour les connexions IMAP/SMTP.")
             + sep
             + QStringLiteral("2. Sur account.microsoft.com → Sécurité → Options de sécurité avancées, activez la "
                              "vérification en deux étapes.")
             + sep
             + QStringLiteral("3. Créez un mot de passe d'application et utilisez-le ici, avec votre adresse complète "
                              "comme identifiant.")
             + sep + QStringLiteral("4. Enregistrez puis Testez.")},
        {QStringLiteral("Yahoo"), QStringLiteral("alternate_email"), QStringLiteral("smtp.mail.yahoo.com"), 587,
         QStringLiteral("imap.mail.yahoo.com"), 993,
         QStringLiteral("1. Yahoo exige un « mot de passe d'application ».") + sep
             + QStringLiteral("2. Sur login.yahoo.com → Sécurité du compte → Générer un mot de passe d'application, "
                              "créez-en un pour Zerya.")
             + sep
             + QStringLiteral("3. Utilisez-le ici avec votre adresse complète comme identifiant, enregistrez, puis "
                              "Testez.")},
        {QStringLiteral("Adresse professionnelle"), QStringLiteral("business"), QString(), 465, QString(), 993,
         QStringLiteral("Pour une adresse sur votre propre domaine (ex. contact@votre-entreprise.com), les serveurs "
                        "sont chez votre hébergeur :")
             + sep
             + QStringLiteral("• Envoi (SMTP) : généralement mail.votre-entreprise.com ou smtp.votre-entreprise.com — "
                              "port 465 (SSL) ou 587 (STARTTLS).")
             + sep
             + QStringLiteral("• Réception (IMAP) : généralement mail.votre-entreprise.com ou "
                              "imap.votre-entreprise.com — port 993.")
             + sep
             + QStringLiteral("• Identifiant : l'adresse e-mail complète. Mot de passe : celui du compte e-mail "
                              "(défini dans cPanel → Comptes de messagerie, ou fourni par votre hébergeur).")
             + sep
             + QStringLiteral("En cas de doute, votre hébergeur affiche ces valeurs dans cPanel → Comptes de "
                              "messagerie → Connecter des appareils.")},
    };
}

// Uses the repository given in the deps, or builds a default one. Both refresh() and load() come
// last because they write to widgets through member pointers that must be set by then.
EmailScreen::EmailScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_repository(m_deps.repository ? *m_deps.repository : data::EmailRepository())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Canaux & envoi par e-mail"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    if (m_deps.tenant)
        bar->followWorkspace(m_deps.tenant);
    layout->addWidget(bar);

    // Anyone but an administrator gets a single label. m_pages isn't created, which is what makes
    // refresh() return at once, and m_loading is cleared because no read will follow.
    if (!m_deps.isAdmin) {
        auto* refusal = new QLabel(kEmailAdminOnly, this);
        refusal->setObjectName(QStringLiteral("refusal"));
        refusal->setAlignment(Qt::AlignCenter);
        layout->addWidget(refusal, 1);
        m_loading = false;
        return;
    }

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(loadingPage(m_pages, {}, 32));

    // A failed read offers a retry and no form: saving what the form would
    // show then (the defaults) would wipe the server's settings.
    auto* failure = new QWidget(m_pages);
    auto* failureLayout = new QVBoxLayout(failure);
    failureLayout->addStretch();
    m_loadError = new QLabel(failure);
    m_loadError->setObjectName(QStringLiteral("loadError"));
    m_loadError->setWordWrap(true);
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    failureLayout->addWidget(m_loadError);
    auto* retry = new QPushButton(QStringLiteral("Réessayer"), failure);
    retry->setObjectName(QStringLiteral("retryButton"));
    theme::ZeryaTheme::makeTextButton(retry);
    // QCoro starts a task as soon as it is called and lets it run on when the returned object is
    // dropped, so this click, like the other buttons and the call at the end of the constructor,
    // has nothing to await.
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch();
    m_pages->addWidget(failure);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // buildForm() sets the members that refresh() and fillFrom() write to, so it has to run before
    // the first call of either.
    scroll->setWidget(readableColumn(buildForm(), scroll));
    m_pages->addWidget(scroll);
    layout->addWidget(m_pages, 1);

    // This connection is what moves a channel switch after setModules() succeeds: the controller
    // reports the changed workspace and refresh() reads it.
    if (m_deps.tenant)
        connect(m_deps.tenant, &state::TenantController::changed, this, &EmailScreen::refresh);
    refresh();
    load();
}

// Returns the form without a parent, for the caller to place in the scroll area. Most fields start
// empty: fillFrom() later supplies the stored settings, and refresh() the changing texts, the
// visibility and the enabled states.
QWidget* EmailScreen::buildForm()
{
    auto* form = new QWidget;
    auto* list = new QVBoxLayout(form);
    list->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    list->setSpacing(theme::space::s);

    auto* intro = new QFrame(form);
    // Only the box: its text, a frame too, keeps no tint of its own.
    intro->setObjectName(QStringLiteral("emailIntro"));
    intro->setStyleSheet(QStringLiteral("QFrame#emailIntro { background: %1; border-radius: %2px; }")
                             .arg(theme::css(theme::brandRed(0.08)))
                             .arg(theme::radius::xl));
    auto* introRow = new QHBoxLayout(intro);
    auto* envelope = new QLabel(intro);
    icons::setGlyph(envelope, u"email", theme::brandRed(), 24);
    introRow->addWidget(envelope, 0, Qt::AlignTop);
    auto* introText = new QLabel(
        QStringLiteral("L'e-mail est votre filet de sécurité. Si votre numéro WhatsApp devient indisponible, vos "
                       "factures, vos reçus et vos relances continuent de partir — avec la même pièce jointe."),
        intro);
    introText->setWordWrap(true);
    introRow->addWidget(introText, 1);
    list->addWidget(intro);

    list->addWidget(sectionTitle(form, QStringLiteral("Canaux actifs")));
    m_whatsapp = switchRow(form, list, QStringLiteral("chat"), QStringLiteral("WhatsApp"),
                           QStringLiteral("whatsappSwitch"), nullptr,
                           QStringLiteral("Conversations, modèles approuvés, appels et accueil des leads publicitaires. "
                                          "Décocher masque tout cela et empêche le moindre envoi — sans rien changer "
                                          "chez Meta."));
    // The signal is clicked, which Qt emits for a user's action and not for setChecked(). With
    // toggled, the reversal below and each refresh() would start another call.
    connect(m_whatsapp, &QCheckBox::clicked, this, [this](bool on) {
        m_whatsapp->setChecked(!on); // the workspace document decides what shows
        setModules(std::nullopt, on);
    });
    m_email = switchRow(form, list, QStringLiteral("alternate_email"), QStringLiteral("E-mail"),
                        QStringLiteral("emailSwitch"), &m_emailSubtitle, QString());
    // Works like the switch above, with the arguments exchanged: a click names one channel and
    // leaves the other unset.
    connect(m_email, &QCheckBox::clicked, this, [this](bool on) {
        m_email->setChecked(!on);
        setModules(on, std::nullopt);
    });

    m_noChannel = new QFrame(form);
    m_noChannel->setObjectName(QStringLiteral("noChannelNotice"));
    theme::ZeryaTheme::styleWith(m_noChannel, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#noChannelNotice { background: %1; border-radius: %2px; }")
            .arg(theme::css(t.surfaceHighest))
            .arg(theme::radius::xl);
    });
    auto* noChannelRow = new QHBoxLayout(m_noChannel);
    auto* contactsIcon = new QLabel(m_noChannel);
    theme::ZeryaTheme::follow(contactsIcon, [contactsIcon] {
        icons::setGlyph(contactsIcon, u"contacts", theme::ZeryaTheme::current().hint, 22);
    });
    noChannelRow->addWidget(contactsIcon, 0, Qt::AlignTop);
    auto* noChannelText = new QLabel(
        QStringLiteral("Aucun canal actif. Vos contacts, étapes de vente, assignations, étapes de vente, "
                       "encaissements et factures fonctionnent normalement — mais rien ne part vers vos clients."),
        m_noChannel);
    noChannelText->setWordWrap(true);
    noChannelText->setObjectName(QStringLiteral("noChannelText"));
    noChannelRow->addWidget(noChannelText, 1);
    list->addWidget(m_noChannel);

    list->addWidget(sectionTitle(form, QStringLiteral("Expéditeur")));
    m_senderEmail = labelledField(form, list, QStringLiteral("Adresse d'expédition"), QStringLiteral("senderEmail"),
                                  QStringLiteral("Ce que vos clients verront comme expéditeur."));
    m_senderName = labelledField(
        form, list, QStringLiteral("Nom affiché"), QStringLiteral("senderName"),
        QStringLiteral("Le nom de votre entreprise, tel qu'il doit apparaître dans la boîte du client."));
    m_replyTo = labelledField(
        form, list, QStringLiteral("Adresse de réponse (facultatif)"), QStringLiteral("replyTo"),
        QStringLiteral("Où arrivent les réponses de vos clients, si ce n'est pas l'adresse d'expédition."));

    list->addWidget(sectionTitle(form, QStringLiteral("Adresses d'expédition")));
    list->addWidget(greyNote(form, QStringLiteral("L'adresse principale ci-dessus est utilisée par défaut (factures, "
                                                  "reçus, relances). Ajoutez ici d'autres adresses proposées au choix "
                                                  "lors de l'envoi d'un e-mail.")));
    auto* mainRow = new QHBoxLayout;
    auto* star = new QLabel(QStringLiteral("★"), form);
    star->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(theme::brandRed())).arg(theme::text::subtitle));
    mainRow->addWidget(star, 0, Qt::AlignTop);
    auto* mainTexts = new QVBoxLayout;
    m_mainAddress = new QLabel(form);
    m_mainAddress->setObjectName(QStringLiteral("mainAddress"));
    m_mainAddress->setStyleSheet(QStringLiteral("font-weight: 700;"));
    mainTexts->addWidget(m_mainAddress);
    mainTexts->addWidget(greyNote(form, QStringLiteral("Adresse principale (celle du compte d'envoi)")));
    mainRow->addLayout(mainTexts, 1);
    list->addLayout(mainRow);
    // Shows the main address in the form addAddress() compares against, trimmed and in lower case.
    // It also runs when fillFrom() changes the field. A field that merely starts empty emits no
    // textChanged, so the prompt has to be set once by hand below.
    connect(m_senderEmail, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString address = text.trimmed().toLower();
        m_mainAddress->setText(address.isEmpty() ? QStringLiteral("Adresse principale à renseigner") : address);
    });
    m_mainAddress->setText(QStringLiteral("Adresse principale à renseigner"));

    // Stays empty until refreshAddresses() adds one row for each extra address; the same method
    // hides it when there are none.
    m_chips = new QWidget(form);
    m_chipsLayout = new QVBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipsLayout->setSpacing(theme::space::xs);
    list->addWidget(m_chips);

    auto* addRow = new QHBoxLayout;
    m_newAddress = new QLineEdit(form);
    m_newAddress->setObjectName(QStringLiteral("newAddress"));
    m_newAddress->setAccessibleName(QStringLiteral("Ajouter une adresse"));
    m_newAddress->setPlaceholderText(QStringLiteral("ventes@votre-entreprise.com"));
    connect(m_newAddress, &QLineEdit::returnPressed, this, &EmailScreen::addAddress);
    addRow->addWidget(m_newAddress, 1);
    m_addButton = new QToolButton(form);
    m_addButton->setObjectName(QStringLiteral("addAddressButton"));
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setToolTip(QStringLiteral("Ajouter"));
    connect(m_addButton, &QToolButton::clicked, this, &EmailScreen::addAddress);
    addRow->addWidget(m_addButton);
    list->addLayout(addRow);
    list->addWidget(greyNote(form, QStringLiteral("Ces adresses doivent être des alias autorisés de votre compte e-mail "
                                                  "(sinon le fournisseur refusera l'envoi). Pensez à Enregistrer pour "
                                                  "valider la liste.")));

    list->addWidget(sectionTitle(form, QStringLiteral("Serveur d'envoi")));
    list->addWidget(greyNote(
        form, QStringLiteral("Choisissez votre fournisseur : les serveurs et les ports se remplissent seuls, avec les "
                             "instructions.")));
    auto* chipsRow = new QHBoxLayout;
    // The lambdas outlive both this loop and the temporary list it walks, so they hold the
    // provider and the glyph name by value. A click fills in the servers before opening the
    // instructions, so closing the sheet undoes nothing.
    for (const EmailProvider& provider : providers()) {
        auto* chip = new QToolButton(form);
        chip->setObjectName(QStringLiteral("provider_") + provider.name);
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        const QString glyph = provider.icon;
        theme::ZeryaTheme::follow(chip, [chip, glyph] {
            chip->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().onSurface, 18));
        });
        chip->setText(provider.name);
        connect(chip, &QToolButton::clicked, this, [this, provider] {
            applyProvider(provider);
            openProviderSheet(provider);
        });
        chipsRow->addWidget(chip);
    }
    chipsRow->addStretch();
    list->addLayout(chipsRow);

    // std::tie unpacks the returned pair into the two members. The port shown at first, 587 here
    // and 993 for IMAP below, equals the fallback save() uses for that field, so clearing it leads
    // back to the same number.
    std::tie(m_host, m_port) = serverRow(form, list, QStringLiteral("Serveur SMTP"), QStringLiteral("host"),
                                         QStringLiteral("mail.votre-entreprise.com"), QStringLiteral("port"),
                                         QStringLiteral("587"));
    list->addWidget(
        greyNote(form, QStringLiteral("587 pour STARTTLS (le cas courant), 465 pour SSL. Le port 25 est bloqué.")));
    m_username = labelledField(form, list, QStringLiteral("Identifiant"), QStringLiteral("username"),
                               QStringLiteral("Laisser vide pour utiliser l'adresse d'expédition."));
    m_password = labelledField(form, list, QStringLiteral("Mot de passe"), QStringLiteral("password"));
    // These hints ask an on-screen keyboard not to remember, complete or capitalise the text,
    // since a single altered letter would make the password wrong.
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addPasswordToggle(m_password, theme::ZeryaTheme::current().hint);
    m_passwordHelp = greyNote(form, QString());
    m_passwordHelp->setObjectName(QStringLiteral("passwordHelp"));
    list->addWidget(m_passwordHelp);

    list->addWidget(sectionTitle(form, QStringLiteral("Réception (boîte intégrée)")));
    list->addWidget(greyNote(form, QStringLiteral("Facultatif. Renseignez le serveur IMAP pour lire et répondre aux "
                                                  "e-mails de vos clients directement dans Zerya, avec une alerte à "
                                                  "chaque message reçu.")));
    std::tie(m_imapHost, m_imapPort) =
        serverRow(form, list, QStringLiteral("Serveur IMAP"), QStringLiteral("imapHost"),
                  QStringLiteral("imap.votre-entreprise.com"), QStringLiteral("imapPort"), QStringLiteral("993"));
    list->addWidget(greyNote(form, QStringLiteral("Mêmes identifiants que l'envoi. Port 993 dans la quasi-totalité "
                                                  "des cas.")));
    // Unlike the two channel switches, this one is connected to nothing. load() sets it from the
    // stored settings, and its state then waits in the widget until save() reads it.
    m_enabled = switchRow(form, list, QStringLiteral("send"), QStringLiteral("Autoriser les envois"),
                          QStringLiteral("enabledSwitch"), nullptr,
                          QStringLiteral("Coupe l'envoi sans effacer la configuration."));

    // Holds the error stored with the configuration, apart from m_errorLabel below, which reports
    // the last action on this page. Either can be visible without the other.
    m_lastErrorBox = new QFrame(form);
    m_lastErrorBox->setObjectName(QStringLiteral("lastErrorBox"));
    m_lastErrorBox->setStyleSheet(QStringLiteral("QFrame#lastErrorBox { background: %1; border-radius: %2px; }")
                                      .arg(theme::css(theme::brandRed(0.10)))
                                      .arg(theme::radius::xl));
    auto* lastErrorRow = new QHBoxLayout(m_lastErrorBox);
    auto* errorIcon = new QLabel(m_lastErrorBox);
    icons::setGlyph(errorIcon, u"error_outline", theme::brandRed(), 22);
    lastErrorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    auto* lastErrorTexts = new QVBoxLayout;
    auto* lastErrorTitle = new QLabel(QStringLiteral("Dernier refus du serveur d'envoi"), m_lastErrorBox);
    lastErrorTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    lastErrorTexts->addWidget(lastErrorTitle);
    m_lastError = new QLabel(m_lastErrorBox);
    m_lastError->setObjectName(QStringLiteral("lastError"));
    m_lastError->setWordWrap(true);
    lastErrorTexts->addWidget(m_lastError);
    lastErrorRow->addLayout(lastErrorTexts, 1);
    list->addWidget(m_lastErrorBox);

    m_errorLabel = new QLabel(form);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    list->addWidget(m_errorLabel);
    m_successLabel = new QLabel(form);
    m_successLabel->setObjectName(QStringLiteral("success"));
    m_successLabel->setWordWrap(true);
    m_successLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::successGreen())));
    list->addWidget(m_successLabel);

    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(form);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; "
                                         "padding: %4px %5px; font-weight: 600; } "
                                         "QPushButton:disabled { background: %6; }")
                              .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                              .arg(theme::radius::m)
                              .arg(theme::space::m)
                              .arg(theme::space::l)
                              .arg(theme::css(theme::brandRed(0.45))));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_save, 1);
    m_test = new QPushButton(QStringLiteral("Tester"), form);
    // The pointer itself is captured under a new name, so the lambda depends on the button and not
    // on the screen.
    theme::ZeryaTheme::follow(m_test, [test = m_test] {
        test->setIcon(icons::icon(u"send", theme::ZeryaTheme::current().onSurface, 18));
    });
    m_test->setObjectName(QStringLiteral("testButton"));
    theme::ZeryaTheme::makeOutlined(m_test);
    connect(m_test, &QPushButton::clicked, this, [this] { sendTest(); });
    buttons->addWidget(m_test);
    list->addLayout(buttons);
    list->addStretch();
    return form;
}

// m_loaded turns true only after a successful read, and nothing in these methods sets it back. It
// decides between form and failure page and is what allows save() to run. settled() follows a
// success and a caught failure alike, but not the early return for other users.
QCoro::Task<void> EmailScreen::load()
{
    if (!m_deps.isAdmin)
        co_return;
    m_loading = true;
    refresh();
    // The coroutine keeps its own copy of the repository for the length of the call and doesn't
    // reach through the screen's member. The other server calls here do the same.
    const data::EmailRepository repository = m_repository;
    // Success is judged by whether this holds a value, not by the message being empty, so an
    // exception with an empty text still counts as a failure. The calls without a result use a
    // bool in the same way.
    std::optional<data::EmailConfig> config;
    QString failure;
    try {
        config = co_await guarded(this, repository.load());
    } catch (const data::EmailConfigException& e) {
        failure = e.message();
    }
    m_loading = false;
    if (config) {
        m_loaded = true;
        m_error.reset();
        fillFrom(*config);
        m_enabled->setChecked(config->enabled);
    } else {
        m_loadError->setText(failure);
    }
    refresh();
    emit settled();
}

// Overwrites the fields, so anything typed and not yet saved is replaced. Only load() calls it.
// The password field is left alone, because the page learns from the configuration just whether a
// password is stored, through hasPassword. The sending switch isn't set here either; load() does
// that itself.
void EmailScreen::fillFrom(const data::EmailConfig& config)
{
    m_config = config;
    m_host->setText(config.host);
    m_port->setText(QString::number(config.port));
    m_imapHost->setText(config.imapHost);
    m_imapPort->setText(QString::number(config.imapPort));
    m_username->setText(config.username);
    m_senderName->setText(config.senderName);
    m_senderEmail->setText(config.senderEmail);
    m_replyTo->setText(config.replyTo);
    m_addresses = config.addresses;
    refreshAddresses();
}

// Takes the m_busy lock, drops the messages of the previous action and lets refresh() disable the
// controls. A caller has to test m_busy beforehand and clear it afterwards, followed by refresh(),
// or the form would stay locked.
void EmailScreen::startCall()
{
    m_busy = true;
    m_error.reset();
    m_success.reset();
    refresh();
}

// Sends the whole form, including parts the user didn't touch, which is why it does nothing until
// load() has filled it. On success the server's answer replaces m_config and the address list,
// while the other fields keep their text. On failure all that was typed stays for another try.
QCoro::Task<void> EmailScreen::save()
{
    if (m_busy || !m_loaded)
        co_return;
    startCall();
    data::EmailConfigForm form;
    form.addresses = m_addresses;
    form.enabled = m_enabled->isChecked();
    form.host = m_host->text().trimmed();
    form.imapHost = m_imapHost->text().trimmed();
    form.username = m_username->text().trimmed();
    form.senderName = m_senderName->text().trimmed();
    form.senderEmail = m_senderEmail->text().trimmed();
    form.replyTo = m_replyTo->text().trimmed();
    form.port = portOf(m_port, 587);
    form.imapPort = portOf(m_imapPort, 993);
    // Sent exactly as typed, without the trimming given to the other texts, since blanks can be
    // part of a password. An empty field goes out as an empty string, which the help under the
    // field describes as keeping the stored password.
    form.password = m_password->text();
    const data::EmailRepository repository = m_repository;
    std::optional<data::EmailConfig> saved;
    QString failure;
    try {
        saved = co_await guarded(this, repository.save(std::move(form)));
    } catch (const data::EmailConfigException& e) {
        failure = e.message();
    }
    if (saved) {
        m_config = *saved;
        m_addresses = saved->addresses;
        // Cleared after a success only: the next save then doesn't send the password again, while
        // a failed one keeps it in the field for a retry.
        m_password->clear();
        m_success = QStringLiteral("Configuration enregistrée.");
        // m_busy is still true at this point, so the remove buttons of the new rows are created
        // disabled. The refresh() further down, called once the flag is cleared, enables them.
        refreshAddresses();
    } else {
        m_error = failure;
    }
    m_busy = false;
    refresh();
    emit settled();
}

// Takes nothing from the form, so edits not yet saved aren't passed on. refresh() enables the
// button only when m_config.configured is true, which load() or save() has to bring first.
QCoro::Task<void> EmailScreen::sendTest()
{
    if (m_busy)
        co_return;
    startCall();
    const data::EmailRepository repository = m_repository;
    QString failure;
    bool sent = false;
    try {
        co_await guarded(this, repository.sendTest());
        sent = true;
    } catch (const data::EmailConfigException& e) {
        failure = e.message();
    }
    if (sent)
        m_success = QStringLiteral("Message de test envoyé. Vérifiez votre boîte, et les indésirables.");
    else
        m_error = failure;
    m_busy = false;
    refresh();
    emit settled();
}

// The switches call this with one value set and the other empty. Success gives no message and
// moves no switch here, because the new state arrives through the tenant controller's change
// signal. After a failure the switch still shows the workspace's state, with the error below the
// form.
QCoro::Task<void> EmailScreen::setModules(std::optional<bool> email, std::optional<bool> whatsapp)
{
    if (m_busy)
        co_return;
    startCall();
    const data::EmailRepository repository = m_repository;
    QString failure;
    bool done = false;
    try {
        co_await guarded(this, repository.setModules(email, whatsapp));
        done = true;
    } catch (const data::EmailConfigException& e) {
        failure = e.message();
    }
    if (!done)
        m_error = failure;
    m_busy = false;
    refresh();
    emit settled();
}

// Adds to m_addresses on the page only; the list reaches the server with the next save(). A
// refused address stays in the field to be corrected, while an accepted one empties it.
void EmailScreen::addAddress()
{
    const QString address = m_newAddress->text().trimmed().toLower();
    if (address.isEmpty())
        return;
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]{2,}$"));
    if (!pattern.match(address).hasMatch()) {
        m_error = QStringLiteral("Adresse invalide : ") + address;
    } else if (m_addresses.size() >= kMaxAddresses) {
        // With ten addresses in the list, the eleventh stops here. So does a repeat of one already
        // listed, because the test for duplicates comes after this one.
        m_error = QStringLiteral("Au plus 10 adresses d'expédition.");
    } else {
        m_error.reset();
        // The main address and repeats are left out without a message. The field is emptied all
        // the same, since the address can already be chosen.
        if (address != m_senderEmail->text().trimmed().toLower() && !m_addresses.contains(address))
            m_addresses.append(address);
        m_newAddress->clear();
        refreshAddresses();
    }
    refresh();
}

// removeAll() takes out each equal entry, so an address the server returned twice disappears in
// one click. The server's list changes only with the next save().
void EmailScreen::removeAddress(const QString& address)
{
    m_addresses.removeAll(address);
    refreshAddresses();
    refresh();
}

// Writes to the fields and saves nothing. An empty host leaves the field as it is, but the ports
// are replaced in all cases: with a host typed by hand and port 587, the last provider keeps the
// host and sets the port to 465.
void EmailScreen::applyProvider(const EmailProvider& provider)
{
    if (!provider.smtpHost.isEmpty())
        m_host->setText(provider.smtpHost);
    m_port->setText(QString::number(provider.smtpPort));
    if (!provider.imapHost.isEmpty())
        m_imapHost->setText(provider.imapHost);
    m_imapPort->setText(QString::number(provider.imapPort));
}

void EmailScreen::openProviderSheet(const EmailProvider& provider)
{
    // The builder holds its own copy of the provider, so it doesn't rely on the caller's reference
    // still being valid when it runs.
    SheetBuilder builder = [provider](ZeryaSheet& sheet) -> QWidget* {
        // The sheet opens at 60 percent of the window's height, so at 600 in a window of 1000.
        // Without a parent widget no initial height is set.
        if (QWidget* window = sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr)
            sheet.setInitialHeight(int(window->height() * 0.6));
        auto* content = new QWidget(&sheet);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, theme::space::xl);
        auto* title = new QLabel(QStringLiteral("Configurer ") + provider.name, content);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        layout->addWidget(title);
        auto* instructions = new QLabel(provider.instructions, content);
        instructions->setWordWrap(true);
        // Makes the text selectable with the mouse, so that names can be copied from the steps, as
        // from the server box below.
        instructions->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(instructions);
        // The sample names for a provider without hosts are for reading only: applyProvider()
        // never writes them to the form.
        const QString smtp = provider.smtpHost.isEmpty() ? QStringLiteral("mail.votre-entreprise.com")
                                                         : provider.smtpHost;
        const QString imap = provider.imapHost.isEmpty() ? QStringLiteral("imap.votre-entreprise.com")
                                                         : provider.imapHost;
        auto* servers = new QLabel(QStringLiteral("Envoi (SMTP) : %1 — port %2\nRéception (IMAP) : %3 — port %4")
                                       .arg(smtp)
                                       .arg(provider.smtpPort)
                                       .arg(imap)
                                       .arg(provider.imapPort),
                                   content);
        servers->setTextInteractionFlags(Qt::TextSelectableByMouse);
        theme::ZeryaTheme::styleWith(servers, [](const theme::ThemeData& t) {
            return QStringLiteral("font-family: monospace; background: %1; border-radius: %2px; "
                                  "padding: %3px; color: %4;")
                .arg(theme::css(t.surfaceHighest))
                .arg(theme::radius::m)
                .arg(theme::space::m)
                .arg(theme::css(t.onSurface));
        });
        layout->addWidget(servers);
        layout->addStretch();
        return content;
    };
    SheetOptions options;
    options.closeButton = false;
    options.showDragHandle = true;
    options.useSafeArea = true;
    options.isScrollControlled = true;
    options.heightRange = std::make_pair(0.4, 0.9);
    showZeryaSheet(this, builder, options);
}

// Rebuilds the rows from m_addresses instead of editing them one by one, so it has to be called
// after each change to that list.
void EmailScreen::refreshAddresses()
{
    while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
        // Deletion waits for the event loop because this can run from the click of a remove button
        // inside one of these rows. Deleting the row at once would destroy the button while its
        // signal is still being handled.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const QString& address : m_addresses) {
        auto* chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("addressChip"));
        chip->setProperty("address", address);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(theme::space::m, theme::space::xxs, theme::space::xs, theme::space::xxs);
        row->addWidget(new QLabel(address, chip), 1);
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("removeAddress"));
        theme::ZeryaTheme::follow(remove, [remove] {
            remove->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 16));
        });
        remove->setAutoRaise(true);
        remove->setEnabled(!m_busy);
        // The address is captured by value: removeAddress() changes m_addresses while still using
        // its argument, so a reference into that list would not do.
        connect(remove, &QToolButton::clicked, this, [this, address] { removeAddress(address); });
        row->addWidget(remove);
        m_chipsLayout->addWidget(chip);
    }
    m_chips->setVisible(!m_addresses.isEmpty());
}

// Can run at any time once the form is built. Before the first successful load() it works from the
// m_config the screen started with, and the form stays hidden behind the loading or failure page.
void EmailScreen::refresh()
{
    if (!m_pages)
        return;
    m_pages->setCurrentIndex(m_loading ? LoadingPage : (m_loaded ? FormPage : FailurePage));

    const std::optional<models::Tenant> tenant =
        m_deps.tenant ? m_deps.tenant->tenant() : std::optional<models::Tenant>();
    // Without a controller, or while it has no tenant, the switches show WhatsApp on and e-mail
    // off. They are set from the workspace on each call, so a click has no lasting effect by
    // itself.
    m_whatsapp->setChecked(tenant ? tenant->modules.whatsapp : true);
    m_whatsapp->setEnabled(!m_busy);
    m_email->setChecked(tenant ? tenant->modules.email : false);
    // The e-mail channel can be switched only when the stored settings count as configured; until
    // then the subtitle asks for the sender first. It names the stored address, not the one being
    // typed.
    m_email->setEnabled(m_config.configured && !m_busy);
    m_emailSubtitle->setText(m_config.configured ? QStringLiteral("Factures, reçus et relances partent depuis ")
                                                       + m_config.senderEmail + QLatin1Char('.')
                                                 : QStringLiteral("Renseignez d'abord l'expéditeur ci-dessous, puis "
                                                                  "testez l'envoi."));
    m_noChannel->setVisible(m_deps.tenant && m_deps.tenant->hasNoChannel());

    m_passwordHelp->setText(m_config.hasPassword
                                ? QStringLiteral("Un mot de passe est déjà enregistré. Le laisser vide le conserve ; "
                                                 "il n'est jamais réaffiché.")
                                : QStringLiteral("Sur Gmail ou Outlook, utilisez un mot de passe d'application, pas "
                                                 "celui de votre compte."));
    // Follows m_config, which only load() and save() replace. A failed sendTest() therefore shows
    // its message in m_errorLabel and leaves this box unchanged.
    m_lastErrorBox->setVisible(m_config.lastError.has_value());
    m_lastError->setText(m_config.lastError.value_or(QString()));
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_successLabel->setText(m_success.value_or(QString()));
    m_successLabel->setVisible(m_success.has_value());

    m_addButton->setEnabled(!m_busy);
    // The search is recursive, which it needs to be, as the buttons sit inside the row frames and
    // not directly in m_chips. Rows waiting for deletion are still children and may be found too.
    for (QToolButton* remove : m_chips->findChildren<QToolButton*>(QStringLiteral("removeAddress")))
        remove->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy && m_loaded);
    // m_busy covers saving, testing and channel changes alike, so the button shows its busy look
    // during each of them. The icon is one still frame of the ring and doesn't turn.
    m_save->setText(m_busy ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    m_save->setIcon(m_busy ? QIcon(ProgressRing::frame(16, 2, Qt::white, 0)) : icons::icon(u"check", Qt::white, 18));
    m_test->setEnabled(m_config.configured && !m_busy);
}

} // namespace zerya::ui::settings
