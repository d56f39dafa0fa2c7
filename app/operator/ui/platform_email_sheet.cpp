/*
 * Shows the form for the mail account the platform writes from, fills it with the stored settings
 * and sends it back. The constructor builds a loading page and a form page, puts in defaults, then
 * starts load(). From there load() and save() change the state flags and the error text, and
 * refresh() turns these into the visible page, the help line, the error line and the button's
 * look. What is sent is read from the fields at the moment save() runs, so no second copy of the
 * settings is kept in the sheet.
 */
#include "operator/ui/platform_email_sheet.h"

#include "agent/data/super_admin_repository.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kSenderLoadingHeight = 200;
constexpr int kSenderPortWidth = 88;
constexpr int kSenderIcon = 18;

// The type is checked before the value because QVariant converts freely: the text "true" or the
// number 1 would pass toBool(), while here both count as false, as does a missing key.
bool senderExactlyTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// Hands back the label it was given, so a call can wrap the creation of the label. QFont takes
// whole pixels, so 12.5 becomes 13.
QLabel* senderSized(QLabel* label, qreal pixelSize)
{
    QFont f = label->font();
    f.setPixelSize(qRound(pixelSize));
    label->setFont(f);
    return label;
}

// Adds a caption with its field below it to `into` and returns the field. The widgets get their
// parent explicitly, since `into` may be a column not yet placed in any widget, as with the host
// and port columns.
QLineEdit* senderField(const QString& label, const QString& name, QVBoxLayout* into, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xxs);
    column->addWidget(sheetCaption(label, parent));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    column->addWidget(edit);
    into->addLayout(column);
    return edit;
}

} // namespace

// Starts from the struct's defaults and replaces what the map provides, so a partial or empty map
// still gives usable settings.
PlatformSenderSettings PlatformSenderSettings::fromMap(const QVariantMap& config)
{
    PlatformSenderSettings s;
    s.enabled = senderExactlyTrue(config.value(QStringLiteral("enabled")));
    s.host = values::text(config, QStringLiteral("host"));
    // A port that is not of a number type is ignored: a stored text "465" leaves 587 in place, a
    // stored number 465 replaces it.
    const QVariant port = config.value(QStringLiteral("port"));
    if (values::isNumberType(port.typeId()))
        s.port = int(values::asInteger(port, kDefaultPort));
    s.username = values::text(config, QStringLiteral("username"));
    // A missing or null name keeps the default one already in `s`.
    if (config.contains(QStringLiteral("senderName")) && !config.value(QStringLiteral("senderName")).isNull())
        s.senderName = values::text(config, QStringLiteral("senderName"), defaultSenderName());
    s.senderEmail = values::text(config, QStringLiteral("senderEmail"));
    s.hasPassword = senderExactlyTrue(config.value(QStringLiteral("hasPassword")));
    return s;
}

// " 465 " gives 465; an empty field, "abc" or a number too large for an int makes toInt() fail and
// gives 587.
int platformSenderPort(const QString& typed)
{
    bool ok = false;
    const int port = typed.trimmed().toInt(&ok);
    return ok ? port : PlatformSenderSettings::kDefaultPort;
}

PlatformEmailSheet::PlatformEmailSheet(std::shared_ptr<data::SuperAdminRepository> repository, QWidget* parent)
    : QWidget(parent), m_repository(std::move(repository))
{
    setObjectName(QStringLiteral("platformEmailSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    // Added first, so it has index 0 in the stack, and the form added at the end has index 1.
    // refresh() picks the page by these numbers, so the order of the two addWidget calls matters.
    QWidget* loading = loadingPage(m_stack, QStringLiteral("platformEmailLoading"));
    loading->setFixedHeight(kSenderLoadingHeight);
    m_stack->addWidget(loading);

    auto* form = new QWidget(m_stack);
    // The style sheet below selects on this name; renaming one without the other would lose the
    // fields' borders.
    form->setObjectName(QStringLiteral("platformEmailForm"));
    // Outlined: on the sheet's surface a filled field would not show.
    theme::ZeryaTheme::styleWith(form, [](const theme::ThemeData& t) {
        return QStringLiteral("QWidget#platformEmailForm QLineEdit{border:1px solid %1;}").arg(theme::css(t.divider));
    });
    auto* lay = new QVBoxLayout(form);
    lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    lay->setSpacing(theme::space::m);
    lay->addWidget(senderSized(boldText(QStringLiteral("Expéditeur Zerya"), form, QStringLiteral("platformEmailTitle"),
                                        theme::text::title),
                               17));
    QLabel* intro = plainText(QStringLiteral("L'adresse depuis laquelle nous écrivons à nos entreprises clientes. Le mot "
                                             "de passe part dans Secret Manager et ne revient jamais ici."),
                              form, QStringLiteral("platformEmailIntro"));
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    lay->addWidget(intro);

    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(plainText(QStringLiteral("Envoi actif"), form, QStringLiteral("platformEmailEnabledLabel")), 1);
    m_enabled = new ToggleSwitch(form);
    m_enabled->setObjectName(QStringLiteral("platformEmailEnabled"));
    m_enabled->setAccessibleName(QStringLiteral("Envoi actif"));
    switchRow->addWidget(m_enabled);
    lay->addLayout(switchRow);

    m_senderEmail = senderField(QStringLiteral("Adresse d'expédition"), QStringLiteral("platformEmailSenderEmail"), lay,
                                form);
    m_senderEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_senderName = senderField(QStringLiteral("Nom affiché"), QStringLiteral("platformEmailSenderName"), lay, form);

    auto* serverRow = new QHBoxLayout;
    serverRow->setSpacing(theme::space::s);
    auto* hostColumn = new QVBoxLayout;
    m_host = senderField(QStringLiteral("Serveur SMTP"), QStringLiteral("platformEmailHost"), hostColumn, form);
    // The stretch gives the host whatever width the fixed port column leaves.
    serverRow->addLayout(hostColumn, 1);
    auto* portColumn = new QVBoxLayout;
    m_port = senderField(QStringLiteral("Port"), QStringLiteral("platformEmailPort"), portColumn, form);
    m_port->setFixedWidth(kSenderPortWidth);
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    serverRow->addLayout(portColumn);
    lay->addLayout(serverRow);

    m_username = senderField(QStringLiteral("Identifiant"), QStringLiteral("platformEmailUsername"), lay, form);
    QLabel* usernameHelp = sheetHint(QStringLiteral("Vide = l'adresse d'expédition."), form);
    usernameHelp->setObjectName(QStringLiteral("platformEmailUsernameHelp"));
    lay->addWidget(usernameHelp);

    m_password = senderField(QStringLiteral("Mot de passe"), QStringLiteral("platformEmailPassword"), lay, form);
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addPasswordToggle(m_password, theme::ZeryaTheme::current().hint);
    // Created empty: refresh() chooses the text once it is known whether a password is stored.
    m_passwordHelp = sheetHint(QString(), form);
    m_passwordHelp->setObjectName(QStringLiteral("platformEmailPasswordHelp"));
    m_passwordHelp->setWordWrap(true);
    lay->addWidget(m_passwordHelp);

    m_errorLabel = senderSized(plainText(QString(), form, QStringLiteral("platformEmailError")), 12.5);
    theme::ZeryaTheme::styleWith(m_errorLabel, [](const theme::ThemeData&) {
        return QStringLiteral("color:%1;").arg(theme::css(theme::brandRed()));
    });
    lay->addWidget(m_errorLabel);

    m_save = new QPushButton(form);
    m_save->setObjectName(QStringLiteral("platformEmailSave"));
    theme::ZeryaTheme::makeRaised(m_save);
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    lay->addWidget(m_save);
    lay->addStretch(1);
    m_stack->addWidget(form);

    // The defaults until the stored settings arrive.
    const PlatformSenderSettings defaults;
    // If the read fails, these values stay in the form next to the error.
    m_port->setText(QString::number(defaults.port));
    m_senderName->setText(defaults.senderName);
    // The fields and both pages must exist before this point. A QCoro task runs at once up to its
    // first wait, so load() already has a complete sheet to work on.
    refresh();
    QCoro::connect(load(), this, [] {});
}

PlatformEmailSheet::~PlatformEmailSheet() = default;

// Derives the look of the sheet from the flags alone, so it can be called after any change and as
// often as needed. Whoever changes a flag or the error must call it afterwards.
void PlatformEmailSheet::refresh()
{
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    m_passwordHelp->setText(m_hasPassword ? QStringLiteral("Un mot de passe est déjà enregistré. Laisser vide le conserve.")
                                          : QStringLiteral("Requis pour activer l'envoi."));
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    m_save->setIcon(m_saving ? QIcon(ProgressRing::frame(kSenderIcon, 2, theme::onBrandRed(), 0))
                             : icons::icon(u"check", theme::onBrandRed(), kSenderIcon));
    // Emitted last, so a listener finds the widgets and the flags in agreement.
    emit changed();
}

QCoro::Task<void> PlatformEmailSheet::load()
{
    if (!m_repository)
        co_return;
    // The local copy keeps the repository alive through the wait, whatever happens to the sheet's
    // own pointer.
    const std::shared_ptr<data::SuperAdminRepository> repository = m_repository;
    const Attempt<QVariantMap> read = co_await attempt(this, repository->platformEmail());
    if (read) {
        const PlatformSenderSettings s = PlatformSenderSettings::fromMap(*read);
        m_enabled->setChecked(s.enabled);
        m_host->setText(s.host);
        m_port->setText(QString::number(s.port));
        m_username->setText(s.username);
        m_senderName->setText(s.senderName);
        m_senderEmail->setText(s.senderEmail);
        // The settings say whether a password is stored, not what it is, so the field is emptied
        // and the help line carries that fact.
        m_password->clear();
        m_hasPassword = s.hasPassword;
    } else {
        m_error = failureText(read.error());
    }
    // Cleared after success and failure alike: a failed read also leads to the form, with the
    // error under the fields.
    m_loading = false;
    refresh();
}

// Trims the text fields but not the password, where a space at either end may be part of it. The
// port goes out as a number, not as the text in the field.
QVariantMap PlatformEmailSheet::settingsToSend() const
{
    return {
        {QStringLiteral("enabled"), m_enabled->isChecked()},
        {QStringLiteral("host"), m_host->text().trimmed()},
        {QStringLiteral("port"), platformSenderPort(m_port->text())},
        {QStringLiteral("username"), m_username->text().trimmed()},
        {QStringLiteral("senderName"), m_senderName->text().trimmed()},
        {QStringLiteral("senderEmail"), m_senderEmail->text().trimmed()},
        // As typed; empty keeps the stored one.
        {QStringLiteral("password"), m_password->text()},
    };
}

QCoro::Task<void> PlatformEmailSheet::save()
{
    // The flag is set before the first wait, so a second press during a call ends here; the
    // disabled button is the visible half of the same rule.
    if (!m_repository || m_saving)
        co_return;
    m_saving = true;
    m_error.clear();
    refresh();
    const std::shared_ptr<data::SuperAdminRepository> repository = m_repository;
    // Taken before the wait: what the user types while the call runs does not change what is sent.
    const QVariantMap settings = settingsToSend();
    const Attempt<QVariantMap> done = co_await attempt(this, repository->setPlatformEmail(settings));
    // Reset before either branch calls refresh(), which would otherwise leave the button disabled.
    m_saving = false;
    if (done) {
        // An accepted password is wiped from the field; after a failure it stays, so the user can
        // try again without retyping it.
        m_password->clear();
        refresh();
        // The widget may be used outside a sheet, in which case there is nothing to close.
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
        co_return;
    }
    m_error = failureText(done.error());
    refresh();
}

QCoro::Task<void> ouvrirPlatformSenderSheet(QWidget* from, const ui::ScreenArgs& args,
                                            std::shared_ptr<data::SuperAdminRepository> repo)
{
    Q_UNUSED(args);
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.useSafeArea = true;
    // Captures the repository by value, so the builder shares its ownership and does not depend on
    // this function's argument.
    SheetBuilder builder = [repo](ZeryaSheet&) -> QWidget* { return new PlatformEmailSheet(repo); };
    co_await showZeryaSheet(from, builder, options);
}

} // namespace zerya::ui
