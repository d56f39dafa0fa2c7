/*
 * Shows the operator one client workspace: its facts, channel switches, AI model and cost, contact
 * details and the rows leading to other screens. build() creates the widgets once, the controller
 * holds what can change, and its signals run the refresh methods that copy this state back into
 * the widgets. A click goes the other way, through a thin method here to the controller. To move
 * on to the CRM or a broadcast, or after a deletion, the sheet emits closeAsked with a reason;
 * ouvrirTenantSheet records it, waits for the sheet to close and then runs the caller's matching
 * action.
 */
#include "operator/ui/tenant_sheet.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "operator/state/tenant_sheet_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

const QString kTenantSheetWhatsappOn = QStringLiteral(
    "Messages, modèles et appels actifs. Décocher coupe tout envoi depuis Zerya — sans rien toucher chez Meta.");
const QString kTenantSheetWhatsappOff = QStringLiteral(
    "Coupé. Aucun message ne part, l'entreprise continue de travailler ses contacts et ses encaissements.");
// Also serves as the start of a longer text in tenantSheetTranscriptionText, so it has to end as a
// complete sentence.
const QString kTenantSheetTranscription = QStringLiteral(
    "Google Speech-to-Text, sur VOTRE facture Google : environ 0,016 $ la minute, facturé par tranche minimale de "
    "15 secondes. Sans cela, l'agent IA ne « voit » pas les vocaux — son API n'accepte pas d'audio.");

// Converts to local time first, since the day can differ: 23:30 UTC on 3 May is already 4 May at
// UTC+1.
QString tenantSheetDay(const QDateTime& when)
{
    return models::dateTexte(when.toLocalTime());
}

// The small red capitals over each section.
QLabel* tenantSheetTitle(const QString& text, QWidget* parent)
{
    auto* label = plainText(text.toUpper(), parent, QStringLiteral("tenantSheetSection"));
    QFont f = label->font();
    f.setPixelSize(theme::text::caption);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
    return label;
}

// Without a colour the icon takes the theme's hint colour, looked up each time the function runs,
// so it can follow a change of theme; a given colour stays fixed. The name is copied to a QString
// because the lambda outlives this call and a view does not own its characters.
QLabel* tenantSheetGlyph(QStringView name, std::optional<QColor> colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const QString n = name.toString();
    theme::ZeryaTheme::follow(label, [label, n, colour, size] {
        icons::setGlyph(label, n, colour.value_or(theme::ZeryaTheme::current().hint), size);
    });
    return label;
}

QLabel* tenantSheetHint(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* label = plainText(text, parent, name);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// A switch with its title and the explanation under it.
ToggleSwitch* tenantSheetSwitch(QVBoxLayout* into, QWidget* parent, const QString& name, const QString& title,
                                const QString& subtitle, QLabel** subtitleOut)
{
    // The row, title and subtitle get names derived from `name`, while the switch bears `name`
    // itself. Nothing is connected here; each caller attaches its own action to the returned
    // switch.
    auto* row = new QWidget(parent);
    row->setObjectName(name + QStringLiteral("Row"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    texts->addWidget(plainText(title, row, name + QStringLiteral("Title")));
    QLabel* sub = tenantSheetHint(subtitle, name + QStringLiteral("Subtitle"), row);
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(name);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    into->addWidget(row);
    // Asked for by callers that rewrite the explanation later; the others pass null.
    if (subtitleOut)
        *subtitleOut = sub;
    return toggle;
}

} // namespace

// Counts full spans of 24 hours, not calendar days: 80,000 s gives 0 and reads "aujourd'hui",
// 90,000 s gives 1 and reads "hier". A moment later than `now` also counts as today, and from 30
// days on the date itself is shown.
QString tenantSheetAgo(const QDateTime& when, const QDateTime& now)
{
    const qint64 days = when.secsTo(now) / 86400;
    if (days <= 0)
        return QStringLiteral("aujourd'hui");
    if (days == 1)
        return QStringLiteral("hier");
    if (days < 30)
        return QStringLiteral("il y a %1 jours").arg(days);
    return tenantSheetDay(when);
}

// The list in the settings wins. The fixed one stands in when that list is empty, so the drop-down
// has at least one entry to select.
QStringList tenantSheetModels(const models::AiSettings& settings)
{
    if (!settings.modeles.isEmpty())
        return settings.modeles;
    return {QStringLiteral("claude-haiku-4-5"), QStringLiteral("claude-sonnet-5"), QStringLiteral("claude-opus-5")};
}

QString tenantSheetUsageLine(const models::AiUsageReport& report)
{
    const models::AiUsage& u = report.usage;
    if (u.calls == 0)
        return QStringLiteral("Aucun appel ce mois-ci.");
    // The report's start takes the place of a missing period key, so the line still begins with a
    // period.
    const QString period = u.periodKey.isEmpty() ? report.from : u.periodKey;
    QString line = period + QStringLiteral(" — ") + QString::number(u.calls) + QStringLiteral(" appel(s), ")
                 + QString::number(u.totalTokens()) + QStringLiteral(" tokens, ≈ ") + models::usd(u.costUsd, 3)
                 + QStringLiteral(" $");
    // Trial calls are already part of the total, so they are named as a share of it and not added.
    // With 12 calls of which 3 are on "test", the line says 12 and then 3. Without such a channel
    // nothing is appended.
    for (const auto& [channel, usage] : u.byChannel)
        if (channel == u"test") {
            line += QStringLiteral(" · dont ") + QString::number(usage.calls) + QStringLiteral(" essai(s)");
            break;
        }
    return line;
}

// The month's figures follow the general explanation once there is at least one transcription; a
// month without any would just show zeros.
QString tenantSheetTranscriptionText(const models::AiUsage& usage)
{
    if (usage.transcriptions == 0)
        return kTenantSheetTranscription;
    return kTenantSheetTranscription + QStringLiteral(" Ce mois : ") + QString::number(usage.transcriptions)
         + QStringLiteral(" vocal(aux), ") + QString::number(usage.transcriptionSeconds) + QStringLiteral(" s, ≈ ")
         + models::usd(usage.transcriptionCostUsd, 3) + QStringLiteral(" $.");
}

// The order of the tests matters: an empty endpoint means the platform's own CRM, but that holds
// only once the connection is known to exist.
QString tenantSheetCrmText(const models::TenantCrmConfig& crm)
{
    if (!crm.connected())
        return QStringLiteral("Aucun CRM connecté");
    if (crm.endpoint.isEmpty())
        return QStringLiteral("CRM Brevlo (le nôtre)");
    // The host is enough to recognise the CRM. An endpoint written without a scheme has no host
    // for QUrl, and is then shown as it stands.
    const QString host = QUrl(crm.endpoint).host();
    return host.isEmpty() ? crm.endpoint : host;
}

TenantSheet::TenantSheet(ui::ScreenArgs args, std::shared_ptr<data::SuperAdminRepository> repo,
                         models::TenantSummary tenant, bool offerCrm, bool offerBroadcast, QWidget* from,
                         QWidget* parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_tenant(std::move(tenant))
    , m_offerCrm(offerCrm)
    , m_offerBroadcast(offerBroadcast)
    , m_from(from)
{
    // Must come before build(), which asks the controller for the rights and the current state. It
    // reads m_tenant because the `tenant` argument has been moved from by now. The sheet is its
    // parent and so deletes it.
    m_controller = new state::TenantSheetController(std::move(repo), m_tenant.id, m_tenant.modules.whatsapp,
                                                    m_tenant.modules.email, this);
    setObjectName(QStringLiteral("tenantSheet"));
    setMinimumWidth(360);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    m_body->setSpacing(theme::space::s);
    build();
    // The connections are in place before any loading starts below, so the first answers reach the
    // refresh methods.
    connect(m_controller, &state::TenantSheetController::channelsChanged, this, [this] { refreshChannels(); });
    connect(m_controller, &state::TenantSheetController::busyChanged, this, [this] {
        refreshBusy();
        emit changed();
    });
    connect(m_controller, &state::TenantSheetController::aiChanged, this, [this] {
        refreshAi();
        emit changed();
    });
    connect(m_controller, &state::TenantSheetController::sectorChanged, this, [this] {
        refreshSector();
        emit changed();
    });
    // Without the right to change the workspace, neither the sector nor the AI report is
    // requested; build() has left out the sections that would show them.
    if (mayChange()) {
        m_controller->watchSector();
        // After the sheet has been drawn.
        QMetaObject::invokeMethod(
            this, [this] { QCoro::connect(m_controller->chargerIa(), this, [] {}); }, Qt::QueuedConnection);
    }
}

TenantSheet::~TenantSheet() = default;

// This and the following readers ask the controller each time. The sheet keeps no copy of these
// values, so the two cannot drift apart.
bool TenantSheet::mayChange() const
{
    return m_controller->mayChange();
}

bool TenantSheet::busy() const
{
    return m_controller->busy();
}

bool TenantSheet::changedFlag() const
{
    return m_controller->changedFlag();
}

QString TenantSheet::error() const
{
    return m_controller->error();
}

// Hands out a reference, not a copy: what the caller sees follows the controller's state.
const std::optional<models::AiUsageReport>& TenantSheet::aiReport() const
{
    return m_controller->aiReport();
}

QString TenantSheet::sectorId() const
{
    return m_controller->sectorId();
}

QString TenantSheet::sectorName() const
{
    return m_controller->sectorName();
}

// Appends a tappable row to the body, so the order of the calls in build() is the order on screen.
// The optional outputs give access to the subtitle and icon for rows whose content arrives later.
QWidget* TenantSheet::entry(const QString& name, const QString& icon, const QColor& iconColour, const QString& title,
                            const QString& subtitle, std::function<void()> onTap, QLabel** subtitleOut,
                            QLabel** iconOut)
{
    auto* frame = new TapFrame(this);
    frame->setObjectName(name);
    frame->setCursor(Qt::PointingHandCursor);
    // The enabled state is tested at the moment of the tap, so a row that refreshBusy() has
    // disabled does not start its action.
    frame->onTap = [frame, onTap = std::move(onTap)] {
        if (frame->isEnabled())
            onTap();
    };
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    h->setSpacing(theme::space::m);
    // Callers pass {} for "no colour of its own": an invalid QColor becomes nullopt, and the icon
    // then follows the theme.
    const std::optional<QColor> colour = iconColour.isValid() ? std::optional<QColor>(iconColour) : std::nullopt;
    QLabel* glyph = tenantSheetGlyph(icon, colour, 22, frame);
    h->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    QLabel* head = plainText(title, frame, name + QStringLiteral("Title"));
    texts->addWidget(head);
    QLabel* sub = tenantSheetHint(subtitle, name + QStringLiteral("Subtitle"), frame);
    // An empty subtitle is hidden so that it takes no space; code that fills it later has to show
    // it again, as refreshSector() does.
    sub->setVisible(!subtitle.isEmpty());
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    h->addWidget(tenantSheetGlyph(u"chevron_right", std::nullopt, 20, frame), 0, Qt::AlignVCenter);
    // The icon name decides here: the row that destroys data gets a red title to match its icon.
    if (icon == u"delete_forever")
        head->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
    if (subtitleOut)
        *subtitleOut = sub;
    if (iconOut)
        *iconOut = glyph;
    m_body->addWidget(frame);
    return frame;
}

// Runs once, from the constructor. Sections that need the right to change the workspace are
// skipped without it, which leaves their pointers null; the refresh methods test for that.
void TenantSheet::build()
{
    const models::TenantSummary& t = m_tenant;
    // The verified name comes first, the workspace's own name is the fallback. confirmDelete()
    // asks for the latter, so the name to retype can differ from this heading.
    const QString shown = t.verifiedName.isEmpty() ? t.name : t.verifiedName;
    m_body->addWidget(boldText(shown, this, QStringLiteral("tenantSheetName"), theme::text::headline));
    QLabel* id = tenantSheetHint(t.id, QStringLiteral("tenantSheetId"), this);
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_body->addWidget(id);

    // The facts.
    const QDateTime now = zerya::now();
    // Every fact row has the same object name, so the label and value are also set as properties
    // by which a row can be told from the others.
    const auto fact = [this](QStringView icon, const QString& label, const QString& value) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("tenantSheetFact"));
        row->setProperty("label", label);
        row->setProperty("value", value);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
        h->setSpacing(theme::space::s);
        h->addWidget(tenantSheetGlyph(icon, std::nullopt, 18, row));
        QLabel* l = tenantSheetHint(label, QStringLiteral("tenantSheetFactLabel"), row);
        l->setWordWrap(false);
        h->addWidget(l);
        QLabel* v = plainText(value, row, QStringLiteral("tenantSheetFactValue"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(v, 1);
        m_body->addWidget(row);
    };
    fact(u"group", QStringLiteral("Comptes"),
         QStringLiteral("%1 · %2 actif(s) sur 30 j").arg(t.userCount).arg(t.activeUsers));
    QString seen = QStringLiteral("Jamais");
    // Who opened it last is added only when there is a date, so "Jamais" is not followed by a
    // name.
    if (t.lastSeenAt) {
        seen = tenantSheetAgo(*t.lastSeenAt, now);
        if (!t.lastSeenBy.isEmpty())
            seen += QStringLiteral(" — ") + t.lastSeenBy;
    }
    fact(u"schedule", QStringLiteral("Dernière ouverture"), seen);
    // A missing last action drops its row, whereas a missing phone number keeps its row and shows
    // a dash.
    if (!t.lastAction.isEmpty())
        fact(u"bolt", QStringLiteral("Dernière action"), t.lastAction);
    fact(u"phone", QStringLiteral("Numéro WhatsApp"),
         t.displayPhoneNumber.isEmpty() ? QStringLiteral("—") : t.displayPhoneNumber);
    if (t.createdAt)
        fact(u"event", QStringLiteral("Créée le"), tenantSheetDay(*t.createdAt));

    const bool super = mayChange();
    if (super) {
        m_body->addSpacing(theme::space::s);
        m_body->addWidget(tenantSheetTitle(QStringLiteral("Canaux"), this));
        // The explanation is left empty here because it depends on the switch's state;
        // refreshChannels() writes it.
        m_whatsappSwitch = tenantSheetSwitch(m_body, this, QStringLiteral("tenantSheetWhatsapp"),
                                             QStringLiteral("WhatsApp"), {}, &m_whatsappText);
        // clicked reports a user's press and stays silent on setChecked(). With toggled, the
        // updates made by refreshChannels() would come back as new requests.
        connect(m_whatsappSwitch, &QCheckBox::clicked, this,
                [this](bool on) { QCoro::connect(setWhatsapp(on), this, [] {}); });
        // The sender's address does not change while the sheet is open, so this text is set once
        // and no pointer to it is kept.
        const QString sender = t.senderEmail.isEmpty()
                                   ? QStringLiteral("Aucun expéditeur déclaré. L'entreprise doit le renseigner elle-même "
                                                    "dans ses réglages.")
                                   : QStringLiteral("Expéditeur : ") + t.senderEmail;
        m_emailSwitch = tenantSheetSwitch(m_body, this, QStringLiteral("tenantSheetEmail"), QStringLiteral("E-mail"),
                                          sender, nullptr);
        connect(m_emailSwitch, &QCheckBox::clicked, this,
                [this](bool on) { QCoro::connect(setEmail(on), this, [] {}); });

        m_notice = new QFrame(this);
        m_notice->setObjectName(QStringLiteral("tenantSheetNotice"));
        QColor tint = theme::infoBlue();
        tint.setAlphaF(0.08);
        // The selector names the frame, so the tint and rounding do not spread to the labels
        // inside it.
        m_notice->setStyleSheet(QStringLiteral("#tenantSheetNotice{background:%1;border-radius:%2px;}")
                                    .arg(theme::css(tint))
                                    .arg(theme::radius::m));
        auto* nh = new QHBoxLayout(m_notice);
        nh->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        nh->setSpacing(theme::space::s);
        nh->addWidget(tenantSheetGlyph(u"contacts", theme::infoBlue(), 20, m_notice), 0, Qt::AlignTop);
        nh->addWidget(plainText(QStringLiteral("Mode carnet seul : contacts, étapes de vente, assignations, cycle de "
                                               "vente, encaissements et factures fonctionnent. Rien ne part vers les "
                                               "clients."),
                                m_notice, QStringLiteral("tenantSheetNoticeText")),
                      1);
        m_body->addWidget(m_notice);
        // Has to wait until both switches and the notice exist: refreshChannels() tests the
        // WhatsApp switch alone and then uses all of them.
        refreshChannels();

        m_body->addSpacing(theme::space::s);
        m_body->addWidget(tenantSheetTitle(QStringLiteral("Agent IA — modèle et coût"), this));
        // The AI section has a box and layout of its own, so refreshAi() can empty and rebuild it
        // without disturbing its place in the sheet.
        m_aiBox = new QWidget(this);
        m_aiBox->setObjectName(QStringLiteral("tenantSheetAi"));
        m_aiLayout = new QVBoxLayout(m_aiBox);
        m_aiLayout->setContentsMargins(0, 0, 0, 0);
        m_aiLayout->setSpacing(theme::space::s);
        m_body->addWidget(m_aiBox);
        refreshAi();
    }

    m_body->addSpacing(theme::space::s);
    m_body->addWidget(tenantSheetTitle(QStringLiteral("Exploitation"), this));
    // Shown as the list gave them: nothing here stores them.
    const auto contact = [this](const QString& name, const QString& caption, const QString& value,
                                const QString& explanation) {
        // The caption, the field and its hint go straight into the body, in that order. The field
        // is read-only, so its text can be selected and copied but not edited.
        m_body->addWidget(sheetCaption(caption, this));
        auto* field = new QLineEdit(value, this);
        field->setObjectName(name);
        field->setReadOnly(true);
        m_body->addWidget(field);
        m_body->addWidget(tenantSheetHint(explanation, name + QStringLiteral("Hint"), this));
        return field;
    };
    m_contactEmail = contact(QStringLiteral("tenantSheetContactEmail"), QStringLiteral("E-mail de contact"),
                             t.contactEmail,
                             QStringLiteral("Destinataire de nos diffusions. À défaut, les administrateurs de l'espace."));
    m_contactPhone = contact(QStringLiteral("tenantSheetContactPhone"), QStringLiteral("Numéro WhatsApp de contact"),
                             t.contactPhone,
                             QStringLiteral("Indispensable pour leur envoyer un modèle depuis notre numéro."));

    if (super) {
        // The row asks for the sheet to be closed and leaves the opening to ouvrirTenantSheet, so
        // the broadcast does not open on top of this sheet.
        if (m_offerBroadcast)
            entry(QStringLiteral("tenantSheetMessage"), QStringLiteral("campaign"), {},
                  QStringLiteral("Envoyer un message"), QStringLiteral("Notification, e-mail ou modèle WhatsApp"),
                  [this] { emit closeAsked(Fermeture::Broadcast); });
        // The sector's name is not part of the summary. The row starts with the "none" text and
        // keeps pointers to its subtitle and icon for refreshSector().
        entry(QStringLiteral("tenantSheetSector"), QStringLiteral("category"), theme::ZeryaTheme::current().hint,
              QStringLiteral("Métier de l'entreprise"), kAucunMetier,
              [this] { QCoro::connect(chooseSector(), this, [] {}); }, &m_sectorText, &m_sectorIcon);
        refreshSector();
        entry(QStringLiteral("tenantSheetAds"), QStringLiteral("insights"), {},
              QStringLiteral("Rentabilité de ses publicités"),
              QStringLiteral("Ce que chaque annonce lui coûte, et ce qu'elle lui rapporte"), [this] { openAds(); });
    }
    // Depends on whether the caller can open the CRM, not on the right to change the workspace, so
    // it stands outside the `super` blocks.
    if (m_offerCrm) {
        const bool connected = t.crm.connected();
        entry(QStringLiteral("tenantSheetCrm"), connected ? QStringLiteral("link") : QStringLiteral("link_off"),
              connected ? theme::surplusTeal() : theme::ZeryaTheme::current().hint, QStringLiteral("Connexion CRM"),
              tenantSheetCrmText(t.crm), [this] { emit closeAsked(Fermeture::Crm); });
    }
    // Kept in m_delete so that refreshBusy() can block it during a call. The test on `super` is
    // repeated here to put deletion after the CRM row, as the last entry.
    if (super)
        m_delete = entry(QStringLiteral("tenantSheetDelete"), QStringLiteral("delete_forever"), theme::brandRed(),
                         QStringLiteral("Supprimer cette entreprise"),
                         QStringLiteral("Toutes ses données : conversations, fichiers, comptes. Sans retour possible."),
                         [this] { QCoro::connect(confirmDelete(), this, [] {}); });

    m_errorText = plainText({}, this, QStringLiteral("tenantSheetError"));
    m_errorText->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
    m_errorText->hide();
    m_body->addWidget(m_errorText);
    m_body->addStretch(1);
}

void TenantSheet::refreshChannels()
{
    // Null when the section was not built. The other pointers used below are set in the same block
    // of build(), so one test covers them.
    if (!m_whatsappSwitch)
        return;
    const bool whatsapp = m_controller->whatsapp();
    const bool email = m_controller->email();
    // Sets the switch to the controller's value, whatever the click had made of it.
    m_whatsappSwitch->setChecked(whatsapp);
    m_whatsappText->setText(whatsapp ? kTenantSheetWhatsappOn : kTenantSheetWhatsappOff);
    m_emailSwitch->setChecked(email);
    // "Carnet seul" describes a workspace with both channels off; with WhatsApp off and e-mail on
    // the notice stays hidden.
    m_notice->setVisible(!whatsapp && !email);
}

// Rebuilds the whole AI section from the report instead of updating it, since its content differs
// between loading and loaded.
void TenantSheet::refreshAi()
{
    if (!m_aiLayout)
        return;
    clearLayout(m_aiLayout);
    // The old controls belonged to the content just cleared. With null pointers refreshBusy()
    // skips them until new ones are made, which does not happen while the report is still missing.
    m_model = nullptr;
    m_transcription = nullptr;
    const std::optional<models::AiUsageReport>& report = m_controller->aiReport();
    if (!report) {
        auto* bar = new QProgressBar(m_aiBox);
        bar->setObjectName(QStringLiteral("tenantSheetAiLoading"));
        // A range of 0 to 0 is how Qt shows a bar that moves without stating progress.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(theme::space::xs);
        m_aiLayout->addWidget(bar);
        return;
    }
    const models::AiUsageReport& r = *report;
    m_aiLayout->addWidget(tenantSheetHint(tenantSheetUsageLine(r), QStringLiteral("tenantSheetAiUsage"), m_aiBox));

    m_aiLayout->addWidget(sheetCaption(QStringLiteral("Modèle"), m_aiBox));
    m_model = new DropDown(m_aiBox);
    m_model->setObjectName(QStringLiteral("tenantSheetModel"));
    const QStringList offered = tenantSheetModels(r.settings);
    for (const QString& id : offered)
        m_model->addItem(models::aiModelLabel(id), id);
    // A model in use but absent from the list gives -1, which would leave the box blank; the first
    // entry is shown instead. This sends nothing, since activated fires on a user's choice and not
    // on setCurrentIndex().
    const int current = offered.indexOf(r.settings.effectiveModel);
    m_model->setCurrentIndex(current < 0 ? 0 : current);
    connect(m_model, &QComboBox::activated, this, [this](int index) {
        // The entry's text is a readable label; the id to send is stored in its data.
        const QString id = m_model->itemData(index).toString();
        QCoro::connect(chooseModel(id), this, [] {});
    });
    m_aiLayout->addWidget(m_model);
    // Tells a model set for this workspace from one inherited from the platform, which the
    // drop-down alone cannot show.
    m_aiLayout->addWidget(tenantSheetHint(r.settings.tenantModel ? QStringLiteral("Choisi pour cette entreprise.")
                                                                 : QStringLiteral("Actuellement hérité du défaut de la "
                                                                                  "plateforme."),
                                          QStringLiteral("tenantSheetModelHint"), m_aiBox));
    m_aiLayout->addWidget(tenantSheetHint(
        QStringLiteral("Le modèle n'est pas le premier poste de dépense : la base de connaissance de l'entreprise "
                       "repart dans CHAQUE appel. La raccourcir pèse plus lourd qu'un changement de modèle."),
        QStringLiteral("tenantSheetAiNote"), m_aiBox));

    auto* holder = new QVBoxLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    m_transcription = tenantSheetSwitch(holder, m_aiBox, QStringLiteral("tenantSheetTranscription"),
                                        QStringLiteral("Transcrire les notes vocales"),
                                        tenantSheetTranscriptionText(r.usage), nullptr);
    m_transcription->setChecked(r.settings.transcription);
    connect(m_transcription, &QCheckBox::clicked, this,
            [this](bool on) { QCoro::connect(setTranscription(on), this, [] {}); });
    m_aiLayout->addLayout(holder);
    // The new controls start out enabled, so the busy state is applied to them again in case a
    // call is running.
    refreshBusy();
}

void TenantSheet::refreshSector()
{
    if (!m_sectorText)
        return;
    const QString& sectorName = m_controller->sectorName();
    const bool has = !sectorName.isEmpty();
    m_sectorText->setText(has ? sectorName : kAucunMetier);
    // entry() hides a subtitle that was empty at creation, so showing it is made explicit.
    m_sectorText->show();
    icons::setGlyph(m_sectorIcon, u"category", has ? theme::brandRed() : theme::ZeryaTheme::current().hint, 22);
}

// Disables every control that could start a second change while one is running, and enables them
// again afterwards. Null entries belong to sections not built or still loading.
void TenantSheet::refreshBusy()
{
    for (QWidget* w : {static_cast<QWidget*>(m_whatsappSwitch), static_cast<QWidget*>(m_emailSwitch),
                       static_cast<QWidget*>(m_model), static_cast<QWidget*>(m_transcription), m_delete})
        if (w)
            w->setEnabled(!m_controller->busy());
    // The error label is created at the end of build(), after the AI section that can already lead
    // here.
    if (m_errorText) {
        const QString& error = m_controller->error();
        m_errorText->setText(error);
        m_errorText->setVisible(!error.isEmpty());
    }
}

// This method and the three after it just pass on the controller's task. Their effect on the sheet
// arrives through the controller's signals, not through a return value.
QCoro::Task<void> TenantSheet::setWhatsapp(bool on)
{
    return m_controller->setWhatsapp(on);
}

QCoro::Task<void> TenantSheet::setEmail(bool on)
{
    return m_controller->setEmail(on);
}

QCoro::Task<void> TenantSheet::chooseModel(QString model)
{
    return m_controller->chooseModel(std::move(model));
}

QCoro::Task<void> TenantSheet::setTranscription(bool on)
{
    return m_controller->setTranscription(on);
}

QCoro::Task<void> TenantSheet::chooseSector()
{
    ScreenArgs args;
    args.context = m_args.context;
    const QString sectorId = m_controller->sectorId();
    // Without a known sector the parameter is left out rather than sent empty.
    if (!sectorId.isEmpty())
        args.params.insert(QStringLiteral("currentSectorId"), sectorId);
    args.params.insert(QStringLiteral("tenantId"), m_tenant.id);
    const QPointer<QWidget> self(this);
    co_await guarded(this, openSheet(QStringLiteral("ChoisirSecteur"), std::move(args), self));
    // Runs once the choice sheet is over, without checking whether another sector was picked. At
    // worst the list is reloaded without need.
    m_controller->markChanged();
}

// Opens a page with its own back button and does not emit closeAsked, so this sheet is not asked
// to close.
void TenantSheet::openAds()
{
    ScreenArgs args;
    args.context = m_args.context;
    args.showBack = true;
    args.params.insert(QStringLiteral("tenantId"), m_tenant.id);
    openPage(QStringLiteral("AdsAnalysisScreen"), args, this);
}

// Asks for the name to be retyped, then has the controller delete the workspace. There are two
// waits, the dialog and the call, and the sheet can disappear during either; what is needed
// afterwards is therefore held in local variables.
QCoro::Task<void> TenantSheet::confirmDelete()
{
    if (!mayChange() || m_controller->busy())
        co_return;
    // A copy, because the success message uses it after the sheet, and m_tenant with it, may be
    // gone.
    const QString name = m_tenant.name;
    QDialog* dialog = alertDialog(this, QStringLiteral("tenantDeleteDialog"), QStringLiteral("Supprimer cette entreprise ?"));
    // Relies on alertDialog() giving the dialog a vertical box layout; another kind of layout
    // would make this cast invalid.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* text = new QLabel(QStringLiteral("Conversations, messages, fichiers, comptes : TOUT sera détruit, sans retour "
                                           "possible.\n\nRetapez le nom exact pour confirmer :\n« ")
                                + name + QStringLiteral(" »"),
                            dialog);
    text->setObjectName(QStringLiteral("tenantDeleteText"));
    // The name must be shown exactly as it has to be typed; as rich text, a name containing "<"
    // could be altered on screen.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* typed = new QLineEdit(dialog);
    typed->setObjectName(QStringLiteral("tenantDeleteName"));
    lay->addWidget(typed);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel = addDialogAction(actions, dialog, QStringLiteral("tenantDeleteCancel"), QStringLiteral("Annuler"));
    QPushButton* confirm = addDialogAction(actions, dialog, QStringLiteral("tenantDeleteConfirm"),
                                           QStringLiteral("Supprimer définitivement"));
    // Red once armed; until then the theme's disabled look, so the two differ.
    confirm->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; }").arg(theme::css(theme::brandRed())));
    // Only the exact name, spaces around it aside, arms the button.
    confirm->setEnabled(false);
    // The comparison respects case: for "Café Lune", " Café Lune " arms the button and "café lune"
    // does not. Going on typing after a match disarms it again.
    connect(typed, &QLineEdit::textChanged, confirm,
            [confirm, name](const QString& t) { confirm->setEnabled(t.trimmed() == name); });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    typed->setFocus();
    QString confirmName;
    // The typed name is copied out by the callback, so nothing after the wait has to touch the
    // dialog or its field. confirmName lives in the coroutine's frame, which keeps the captured
    // reference valid while it is suspended.
    std::function<void(int)> read = [typed, &confirmName](int) { confirmName = typed->text().trimmed(); };
    const QPointer<TenantSheet> self(this);
    const int result = co_await runAlertDialog(dialog, std::move(read));
    // The lines below use members again, so the sheet has to be still there.
    endIfGone(self);
    // The busy state is tested a second time because another change may have started while the
    // dialog was open.
    if (result != QDialog::Accepted || m_controller->busy())
        co_return;

    // The call completes even when the sheet is dismissed meanwhile; its
    // snack bar then still shows over the list.
    const QPointer<QWidget> from = m_from;
    // The last use of a member before the wait. Until the next endIfGone() the code works with
    // `from`, `self` and `name`, which do not depend on the sheet being alive.
    QCoro::Task<bool> deletion = m_controller->supprimer(confirmName);
    const bool deleted = co_await std::move(deletion);
    if (!deleted)
        co_return;
    // The widget the sheet was opened from is preferred, because it can outlast the sheet. The
    // sheet itself is the second choice, and with both gone no message is shown.
    QWidget* context = from ? from.data() : static_cast<QWidget*>(self.data());
    if (context)
        SnackBar::success(context, QStringLiteral("Entreprise « ") + name + QStringLiteral(" » supprimée."));
    // Emitting the signal needs a living sheet; if it was dismissed during the call, the deletion
    // is done and there is nothing left to close.
    endIfGone(self);
    emit closeAsked(Fermeture::Supprime);
}

QCoro::Task<void> ouvrirTenantSheet(QWidget* from, const ui::ScreenArgs& args,
                                    std::shared_ptr<data::SuperAdminRepository> repo, models::TenantSummary tenant,
                                    TenantSheetActions actions)
{
    const QPointer<QWidget> origin(from);
    // Shared between this coroutine and the handler inside the sheet, which writes the reason and
    // the changed flag. It stays at "Rien" when the sheet closes without closeAsked, for instance
    // when it is dismissed.
    auto outcome = std::make_shared<std::pair<TenantSheet::Fermeture, bool>>(TenantSheet::Fermeture::Rien, false);
    const bool offerCrm = static_cast<bool>(actions.openCrm);
    const bool offerBroadcast = static_cast<bool>(actions.openBroadcast);
    // The builder holds copies, including one of `args`, which is a reference in this function.
    // From `actions` the sheet learns no more than which rows to offer; the callbacks stay here.
    SheetBuilder builder = [args, repo, tenant, offerCrm, offerBroadcast, outcome, origin](ZeryaSheet& sheet) {
        auto* content = new TenantSheet(args, repo, tenant, offerCrm, offerBroadcast, origin.data(), &sheet);
        QObject::connect(content, &TenantSheet::closeAsked, &sheet,
                         [&sheet, content, outcome](TenantSheet::Fermeture how) {
                             *outcome = {how, content->changedFlag()};
                             // Comes after the outcome is stored: closing ends the wait below,
                             // which reads it, and the content may no longer be there to ask for
                             // its flag.
                             sheet.pop(static_cast<int>(how));
                         });
        return static_cast<QWidget*>(content);
    };
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    co_await showZeryaSheet(from, std::move(builder), options);
    const auto [how, changedFlag] = *outcome;
    if (how == TenantSheet::Fermeture::Rien)
        co_return;
    // A deletion reloads the list in any case, the other reasons only if something was changed.
    // The reload comes before the next screen: leaving for the CRM after a change runs reload()
    // and then openCrm(). Each callback may be empty and is tested before its call.
    if ((how == TenantSheet::Fermeture::Supprime || changedFlag) && actions.reload)
        actions.reload();
    if (how == TenantSheet::Fermeture::Crm && actions.openCrm)
        actions.openCrm();
    if (how == TenantSheet::Fermeture::Broadcast && actions.openBroadcast)
        actions.openBroadcast();
}

} // namespace zerya::ui
