#include "conversation/ui/dosra_account_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/timeout.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "contacts/sector_repository.h"
#include "conversation/ui/dosra_rules.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kSectorsDeadlineMs = 6000;

QLabel* dosraFieldError(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::error);
    label->hide();
    return label;
}

QString dosraText(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    return {};
}

} // namespace

DosraAccountSheet::DosraAccountSheet(models::Conversation conversation, QString tenantId, QWidget* context,
                                     QStringList devises, QWidget* parent)
    : QWidget(parent), m_conversation(std::move(conversation)), m_tenantId(std::move(tenantId)), m_context(context)
{
    setObjectName(QStringLiteral("dosraAccountSheet"));
    const models::ClientDetails& client = m_conversation.business;
    m_secteur = client.secteur;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    layout->setSpacing(theme::space::xs);

    auto* title = new QLabel(QStringLiteral("Créer le compte Dosra"), body);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(theme::text::title);
    title->setFont(f);
    layout->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("Le compte est créé sur le serveur Dosra comme si le client s'inscrivait "
                                            "lui-même : 30 jours d'essai, e-mail de bienvenue, WhatsApp de "
                                            "confirmation — et sa fiche Zerya reçoit l'idm automatiquement. Aucun "
                                            "doublon."),
                             body);
    intro->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    layout->addWidget(intro);

    auto addLine = [&](QBoxLayout* into, const QString& caption, const QString& name, const QString& value) {
        auto* column = new QVBoxLayout;
        column->setSpacing(theme::space::xxs);
        column->addWidget(sheetCaption(caption, body));
        auto* field = new QLineEdit(value, body);
        field->setObjectName(name);
        column->addWidget(field);
        QLabel* error = dosraFieldError(name + QStringLiteral("Erreur"), body);
        column->addWidget(error);
        into->addLayout(column, 1);
        m_fieldErrors.append({field, error});
        return field;
    };

    m_nom = addLine(layout, QStringLiteral("Nom du responsable"), QStringLiteral("dosraNom"),
                    m_conversation.contactName);
    m_entreprise = addLine(layout, QStringLiteral("Nom de l'entreprise"), QStringLiteral("dosraEntreprise"),
                           client.entreprise);

    auto* row = new QHBoxLayout;
    row->setSpacing(theme::space::s);
    m_telephone = addLine(row, QStringLiteral("Téléphone (WhatsApp)"), QStringLiteral("dosraTelephone"),
                          client.telWhatsapp.isEmpty() ? m_conversation.phone : client.telWhatsapp);
    m_telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* deviseColumn = new QVBoxLayout;
    deviseColumn->setSpacing(theme::space::xxs);
    deviseColumn->addWidget(sheetCaption(QStringLiteral("Devise"), body));
    m_devise = new QComboBox(body);
    m_devise->setObjectName(QStringLiteral("dosraDevise"));
    m_devise->addItems(dosra::deviseChoix(devises, QStringLiteral("USD")));
    m_devise->setCurrentText(QStringLiteral("USD"));
    deviseColumn->addWidget(m_devise);
    deviseColumn->addStretch(1);
    row->addLayout(deviseColumn, 0);
    layout->addLayout(row);

    m_email = addLine(layout, QStringLiteral("Email (identifiant de connexion Dosra)"), QStringLiteral("dosraEmail"),
                      client.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    layout->addWidget(sheetCaption(QStringLiteral("Secteur d'activité"), body));
    m_secteurBox = new QComboBox(body);
    m_secteurBox->setObjectName(QStringLiteral("dosraSecteur"));
    connect(m_secteurBox, &QComboBox::activated, this,
            [this](int index) { m_secteur = m_secteurBox->itemText(index); });
    layout->addWidget(m_secteurBox);

    layout->addWidget(sheetCaption(QStringLiteral("Adresse"), body));
    m_adresse = new QPlainTextEdit(client.adresse, body);
    m_adresse->setObjectName(QStringLiteral("dosraAdresse"));
    m_adresse->setTabChangesFocus(true);
    m_adresse->setFixedHeight(m_adresse->fontMetrics().lineSpacing() * 2 + 16);
    layout->addWidget(m_adresse);
    QLabel* adresseError = dosraFieldError(QStringLiteral("dosraAdresseErreur"), body);
    layout->addWidget(adresseError);
    m_fieldErrors.append({m_adresse, adresseError});

    // Masked: the password is a credential, revealed only on demand.
    m_mdp = addLine(layout, QStringLiteral("Mot de passe Dosra (min. 6 caractères)"), QStringLiteral("dosraMdp"),
                    dosra::generatePassword());
    addPasswordToggle(m_mdp, theme::ZeryaTheme::current().hint);
    QAction* regenerer = m_mdp->addAction(QIcon(), QLineEdit::TrailingPosition);
    theme::ZeryaTheme::follow(regenerer, [regenerer] {
        regenerer->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().hint, 18));
    });
    regenerer->setObjectName(QStringLiteral("dosraRegenerer"));
    regenerer->setToolTip(QStringLiteral("Régénérer"));
    connect(regenerer, &QAction::triggered, this, [this] { m_mdp->setText(dosra::generatePassword()); });

    m_erreurLabel = new QLabel(body);
    m_erreurLabel->setObjectName(QStringLiteral("dosraErreur"));
    m_erreurLabel->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_erreurLabel, theme::TextRole::error);
    m_erreurLabel->hide();
    layout->addWidget(m_erreurLabel);

    m_creer = new QPushButton(body);
    m_creer->setObjectName(QStringLiteral("dosraCreer"));
    m_creer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;padding:%4px;border-radius:%5px;}"
                                          "QPushButton:disabled{background:%3;}")
                               .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                                    theme::css(theme::brandRed(0.38)))
                               .arg(theme::space::s)
                               .arg(theme::radius::s));
    connect(m_creer, &QPushButton::clicked, this, [this] { QCoro::connect(submit(), this, [] {}); });
    layout->addWidget(m_creer);
    layout->addStretch(1);

    setBusy(false);
    refreshSectors();
    QCoro::connect(loadSectors(), this, [] {});
}

DosraAccountSheet::~DosraAccountSheet() = default;

QStringList DosraAccountSheet::options() const
{
    return dosra::secteurOptions(m_secteurs, m_secteur);
}

void DosraAccountSheet::refreshSectors()
{
    const QStringList choices = options();
    m_secteurBox->clear();
    m_secteurBox->addItems(choices);
    m_secteurBox->setCurrentIndex(m_secteur.isEmpty() ? -1 : int(choices.indexOf(m_secteur)));
}

QCoro::Task<void> DosraAccountSheet::loadSectors()
{
    const data::SectorRepository repository(m_tenantId);
    QCoro::Task<QStringList> fetching = withDeadline(repository.fetch(), kSectorsDeadlineMs);
    const Attempt<QStringList> names = co_await attempt(this, std::move(fetching));
    // No sector list: the client's own sector, if any, stays the only choice.
    if (names) {
        m_secteurs = *names;
        refreshSectors();
    }
    m_sectorsDone = true;
}

bool DosraAccountSheet::validate()
{
    bool valid = true;
    for (const auto& [field, label] : std::as_const(m_fieldErrors)) {
        const QString text = dosraText(field);
        QString error;
        if (field == m_telephone)
            error = dosra::erreurTelephone(text);
        else if (field == m_email)
            error = dosra::erreurEmail(text);
        else if (field == m_mdp)
            error = dosra::erreurMotDePasse(text);
        else
            error = dosra::erreurRequis(text);
        label->setText(error);
        label->setVisible(!error.isEmpty());
        valid = valid && error.isEmpty();
    }
    return valid;
}

void DosraAccountSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_creer->setEnabled(!busy);
    m_creer->setText(busy ? QStringLiteral("Création en cours…") : QStringLiteral("Créer le compte Dosra"));
    m_creer->setIcon(busy ? icons::icon(u"hourglass_empty", theme::onBrandRed(), 16)
                          : icons::icon(u"person_add", theme::onBrandRed(), 18));
}

void DosraAccountSheet::setErreur(const QString& text)
{
    m_erreur = text;
    m_erreurLabel->setText(text);
    m_erreurLabel->setVisible(!text.isEmpty());
}

QCoro::Task<void> DosraAccountSheet::submit()
{
    if (m_busy || !validate())
        co_return;
    if (m_secteur.trimmed().isEmpty()) {
        setErreur(QStringLiteral("Choisissez le secteur d'activité."));
        co_return;
    }
    setBusy(true);
    setErreur(QString());

    const QVariantMap args{
        {QStringLiteral("conversationId"), m_conversation.conversationId},
        {QStringLiteral("nom"), m_nom->text().trimmed()},
        {QStringLiteral("entreprise"), m_entreprise->text().trimmed()},
        {QStringLiteral("telephone"), m_telephone->text().trimmed()},
        {QStringLiteral("email"), m_email->text().trimmed()},
        {QStringLiteral("adresse"), m_adresse->toPlainText().trimmed()},
        {QStringLiteral("secteur"), m_secteur},
        {QStringLiteral("devise"), m_devise->currentText()},
        {QStringLiteral("mdp"), m_mdp->text().trimmed()},
    };
    QPointer<QWidget> context = m_context;
    const data::CallableClient client;
    QCoro::Task<QVariantMap> call = client.call(QStringLiteral("createDosraAccount"), args);
    const Attempt<QVariantMap> created = co_await attempt(this, std::move(call));
    if (created) {
        const QVariantMap& reply = *created;
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
        // The password went by e-mail; it is never repeated here.
        SnackBar::showMessage(context, QStringLiteral("Compte Dosra créé ✅ (idm %1, essai jusqu'au %2). Identifiants "
                                                      "envoyés par e-mail")
                                           .arg(reply.value(QStringLiteral("idm")).toString(),
                                                reply.value(QStringLiteral("datefin")).toString()),
                              SnackKind::Success, 10000, true);
    } else {
        setErreur(errorText(created.error()));
    }
    setBusy(false);
}

QCoro::Task<void> DosraAccountSheet::show(QWidget* parent, const models::Conversation& conversation,
                                          const models::AppUser* user, QStringList devises)
{
    if (!user || user->tenantId.isEmpty())
        co_return;
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.heightRange = std::pair{0.50, 0.95};
    const int windowHeight = parent && parent->window() ? parent->window()->height() : 0;
    QPointer<QWidget> context(parent);
    SheetBuilder builder = [conversation, tenantId = user->tenantId, context, devises,
                            windowHeight](ZeryaSheet& sheet) -> QWidget* {
        if (windowHeight > 0)
            sheet.setInitialHeight(int(windowHeight * 0.90));
        return new DosraAccountSheet(conversation, tenantId, context, devises);
    };
    co_await showZeryaSheet(parent, builder, options);
}

} // namespace zerya::ui
