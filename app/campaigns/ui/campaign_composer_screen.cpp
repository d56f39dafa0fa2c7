#include "campaigns/ui/campaign_composer_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "campaigns/state/campaign_sending.h"
#include "campaigns/ui/studio_parts.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "contacts/stage_repository.h"
#include "mail/data/email_inbox_repository.h"
#include "session/tenant_controller.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

const QString kComposerEmail = QStringLiteral("email");
const QString kComposerWhatsapp = QStringLiteral("whatsapp");
constexpr int kComposerThumb = 64;

QLabel* campaignSection(const QString& title, QWidget* parent)
{
    auto* l = new QLabel(title, parent);
    l->setStyleSheet(QStringLiteral("font-weight: 700; font-size: %1px; color: %2;")
                         .arg(theme::text::title)
                         .arg(theme::css(theme::brandRed())));
    return l;
}

QLabel* campaignNote(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

QLabel* campaignHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton* campaignChip(const QString& text, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& th) {
        return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %4px; padding: %5px %6px; }"
                              "QPushButton:checked { background: %2; border-color: %3; }")
            .arg(theme::css(th.divider), theme::css(theme::brandRed(0.12)), theme::css(theme::brandRed()))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    });
    return chip;
}

QString campaignCountText(int n)
{
    return QString::number(n);
}

} // namespace

// ---- parameters and services ----

CampaignComposerScreen::Params CampaignComposerScreen::Params::fromMap(const QVariantMap& p)
{
    Params out;
    out.channel = values::text(p, QStringLiteral("channel"));
    out.subject = values::text(p, QStringLiteral("subject"));
    out.body = values::text(p, QStringLiteral("body"));
    out.imageUrl = values::text(p, QStringLiteral("imageUrl"));
    out.resumeCampaignId = values::text(p, QStringLiteral("resumeCampaignId"));
    return out;
}

CampaignComposerScreen::Services CampaignComposerScreen::Services::defaults()
{
    Services s;
    s.loadStages = [](QString tenantId) -> QCoro::Task<QList<models::SaleStage>> {
        const data::StageRepository stages(tenantId);
        co_return co_await stages.fetch();
    };
    s.loadTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        const data::TemplateRepository repository;
        co_return co_await repository.list();
    };
    s.loadBranches = [](QString tenantId) -> QCoro::Task<QStringList> {
        const data::CityRepository cities(tenantId);
        const QList<models::City> fetched = co_await cities.fetch();
        QStringList names;
        for (const models::City& city : fetched)
            names << city.name;
        co_return names;
    };
    s.loadSenders = [](QString tenantId) -> QCoro::Task<QStringList> {
        const data::EmailInboxRepository inbox(tenantId);
        co_return co_await inbox.senderAddresses();
    };
    s.count = [](CountQuery q) -> QCoro::Task<data::AudienceCount> {
        const data::TemplateRepository repository;
        co_return co_await repository.counts(q.city, q.minDaysOld, q.maxDaysOld, std::nullopt, q.stages);
    };
    s.sendEmail = [](data::EmailCampaignRequest request) -> QCoro::Task<data::EmailCampaignBatch> {
        const data::EmailCampaignSender sender;
        co_return co_await sender.send(std::move(request));
    };
    s.broadcast = [](QString createdBy, QString body, QString lang, QString name,
                     data::BroadcastOptions options) -> QCoro::Task<data::BroadcastBatch> {
        const data::TemplateRepository repository;
        co_return co_await repository.broadcast(createdBy, body, lang, name, std::move(options));
    };
    s.openPreview = [](QWidget* from, AudienceFilters filters) -> QCoro::Task<void> {
        co_await AudiencePreviewDialog::show(from, std::move(filters));
    };
    return s;
}

bool CampaignComposerScreen::Selection::sameAudience(const Selection& o) const
{
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    if (channel != o.channel || all != o.all || city != o.city)
        return false;
    if (!all && sorted(stages) != sorted(o.stages))
        return false;
    if (days(minText) != days(o.minText) || days(maxText) != days(o.maxText))
        return false;
    // On e-mail the message is free to change; a template is the message itself.
    return channel != kComposerWhatsapp || templateName == o.templateName;
}

// ---- readers and view rules ----

std::optional<int> CampaignComposerScreen::days(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

int CampaignComposerScreen::batchSize(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return std::clamp(ok ? value : kDefaultBatch, 1, kMaxBatch);
}

QString CampaignComposerScreen::audienceLine(const data::AudienceCount& c, bool ageActive)
{
    QStringList parts{QStringLiteral("Total : ") + campaignCountText(c.filtered)};
    if (c.lost > 0)
        parts << QStringLiteral("dont perdus : ") + campaignCountText(c.lost);
    if (c.workers > 0)
        parts << QStringLiteral("travailleurs exclus : ") + campaignCountText(c.workers);
    if (ageActive && c.noDate > 0)
        parts << QStringLiteral("sans date d'arrivée : ") + campaignCountText(c.noDate) + QStringLiteral(" (exclus)");
    return parts.join(QStringLiteral(" · ")) + QStringLiteral(" → envoi à ") + campaignCountText(c.net);
}

CampaignComposerScreen::View CampaignComposerScreen::viewFor(const Facts& f)
{
    View v;
    if (f.loading) {
        v.spinner = true;
        return v;
    }
    if (f.channels.isEmpty()) {
        v.noChannel = true;
        return v;
    }
    v.form = true;
    const bool whatsapp = f.channel == kComposerWhatsapp;
    const bool audience = f.all || f.selectedStages > 0 || f.branchChosen;
    v.whatsappNote = whatsapp;
    v.stageChips = !f.all;
    v.branchPicker = f.hasBranches;
    v.noBranchNote = !f.hasBranches && f.isAdmin;
    v.previewEnabled = audience;
    v.emailBlock = !whatsapp;
    v.senderPicker = !whatsapp && f.senderCount > 1;
    v.whatsappBlock = whatsapp;
    v.templateBody = whatsapp && f.templateChosen;
    v.imageThumbnail = whatsapp && f.templateChosen && f.templateWantsImage && f.hasHeaderImage;
    v.imageWarning = whatsapp && f.templateChosen && f.templateWantsImage && !f.hasHeaderImage;
    v.templatesFailure = whatsapp && f.listsUnread;
    v.noTemplateNote = whatsapp && f.templateCount == 0 && !f.listsUnread;
    v.audienceBlock = audience;
    v.countingLine = audience && f.counting;
    if (audience && !f.counting && f.count)
        v.countLine = audienceLine(*f.count, f.ageActive);
    if (f.campaignUnderWay)
        v.progress = campaignCountText(f.sentSoFar) + QStringLiteral(" envoyé(s) — ") + campaignCountText(f.remaining)
                     + QStringLiteral(" restant(s)");
    v.errorLine = f.hasError;
    if (f.sending) {
        v.button = QStringLiteral("Envoi en cours…");
        v.buttonSpinner = true;
    } else if (!audience) {
        v.button = QStringLiteral("Choisissez une audience");
    } else if (!f.campaignUnderWay) {
        v.button = QStringLiteral("Lancer la campagne");
    } else {
        v.button = QStringLiteral("Envoyer les ") + campaignCountText(std::min(f.remaining, f.batchSize))
                   + QStringLiteral(" suivants (") + campaignCountText(f.remaining) + QStringLiteral(" restants)");
    }
    // Meta refuses the whole campaign when the template's image header is empty.
    v.buttonEnabled = !f.sending && audience && !v.imageWarning;
    return v;
}

// ---- construction ----

CampaignComposerScreen::CampaignComposerScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("campaignComposerScreen"));
    // What the caller leaves out goes to the process's own services.
    const Services d = Services::defaults();
    m_services = m_deps.services;
    const auto orDefault = [](auto& service, const auto& fallback) {
        if (!service)
            service = fallback;
    };
    orDefault(m_services.loadStages, d.loadStages);
    orDefault(m_services.loadTemplates, d.loadTemplates);
    orDefault(m_services.loadBranches, d.loadBranches);
    orDefault(m_services.loadSenders, d.loadSenders);
    orDefault(m_services.count, d.count);
    orDefault(m_services.sendEmail, d.sendEmail);
    orDefault(m_services.broadcast, d.broadcast);
    orDefault(m_services.openPreview, d.openPreview);
    m_campaign = new state::CampaignSending(tenantId(), m_services.sendEmail, m_services.broadcast, this);

    const Params& p = m_deps.params;
    if (p.channel == kComposerEmail || p.channel == kComposerWhatsapp)
        m_channel = p.channel;
    if (!p.imageUrl.isEmpty())
        m_headerImageUrl = p.imageUrl;
    build();
    {
        const QSignalBlocker b1(m_subject);
        const QSignalBlocker b2(m_body);
        m_subject->setText(p.subject);
        m_body->setPlainText(p.body);
    }
    if (!p.resumeCampaignId.isEmpty())
        applyResume();
    if (m_deps.tenant)
        connect(m_deps.tenant, &state::TenantController::changed, this, &CampaignComposerScreen::updateView);
    // The send button's icon takes the colours of the theme of the moment.
    theme::ZeryaTheme::follow(this, [this] { updateView(); });
    QCoro::connect(load(), this, [] {});
}

CampaignComposerScreen::~CampaignComposerScreen() = default;

QString CampaignComposerScreen::tenantId() const
{
    return m_deps.user ? m_deps.user->tenantId : QString();
}

void CampaignComposerScreen::applyResume()
{
    const QString id = m_deps.params.resumeCampaignId;
    const std::optional<data::CampaignDraft> draft = data::CampaignDraftStore(tenantId()).load(id);
    if (!draft) {
        m_resumeNotice = QStringLiteral(
            "Impossible de reprendre cette campagne ici : ses réglages n'ont pas été gardés sur cet ordinateur. "
            "Le formulaire est vide ; une campagne lancée d'ici repartirait des premiers destinataires.");
        const QSignalBlocker b1(m_subject);
        const QSignalBlocker b2(m_body);
        m_subject->clear();
        m_body->clear();
        m_headerImageUrl.reset();
        return;
    }
    m_resumed = true;
    Selection s;
    s.channel = draft->channel == kComposerWhatsapp ? kComposerWhatsapp : kComposerEmail;
    s.all = draft->all;
    s.stages = draft->all ? QStringList() : draft->stages;
    if (!draft->city.isEmpty())
        s.city = draft->city;
    s.minText = draft->minDays;
    s.maxText = draft->maxDays;
    s.templateName = draft->templateName;
    restore(s);
    m_pendingTemplate = draft->templateName;
    m_pendingSender = draft->fromEmail;
    {
        const QSignalBlocker b1(m_subject);
        const QSignalBlocker b2(m_body);
        const QSignalBlocker b3(m_batchField);
        m_subject->setText(draft->subject);
        m_body->setPlainText(draft->body);
        m_batchField->setText(draft->batchSize.isEmpty() ? QString::number(kDefaultBatch) : draft->batchSize);
    }
    if (!draft->headerImageUrl.isEmpty())
        m_headerImageUrl = draft->headerImageUrl;
    else
        m_headerImageUrl.reset();
    m_campaign->resume(*draft);
    m_campaignSelection = s;
}

// ---- building ----

void CampaignComposerScreen::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Nouvelle campagne"), {}, nullptr, m_deps.showBack, this);
    bar->setObjectName(QStringLiteral("composerAppBar"));
    if (m_deps.tenant)
        bar->followWorkspace(m_deps.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] { closeScreen(); });
    layout->addWidget(bar);

    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);

    auto* loading = ui::loadingPage(holder, QStringLiteral("composerLoading"), 32);
    m_stack->addWidget(loading);

    auto* noChannel = new QWidget(holder);
    noChannel->setObjectName(QStringLiteral("composerNoChannel"));
    auto* noChannelLayout = new QVBoxLayout(noChannel);
    noChannelLayout->addStretch(1);
    auto* icon = new QLabel(noChannel);
    studioGlyph(icon, u"campaign", 48, &theme::ThemeData::hint);
    noChannelLayout->addWidget(icon, 0, Qt::AlignCenter);
    auto* noChannelText =
        new QLabel(QStringLiteral("Aucun canal ouvert — activez WhatsApp ou l'e-mail dans les Réglages."), noChannel);
    noChannelText->setObjectName(QStringLiteral("noChannelText"));
    noChannelText->setWordWrap(true);
    noChannelText->setAlignment(Qt::AlignCenter);
    noChannelLayout->addWidget(noChannelText);
    noChannelLayout->addStretch(1);
    m_stack->addWidget(noChannel);

    auto* scroll = new QScrollArea(holder);
    scroll->setObjectName(QStringLiteral("composerForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(readableColumn(buildForm(), scroll));
    m_stack->addWidget(scroll);
    layout->addWidget(holder, 1);
}

QWidget* CampaignComposerScreen::buildForm()
{
    m_formContent = new QWidget();
    auto* form = new QVBoxLayout(m_formContent);
    form->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    form->setSpacing(theme::space::m);

    m_resumeLabel = new QLabel(m_formContent);
    m_resumeLabel->setObjectName(QStringLiteral("resumeNotice"));
    m_resumeLabel->setWordWrap(true);
    m_resumeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::warningOrange())));
    form->addWidget(m_resumeLabel);

    // Canal
    form->addWidget(campaignSection(QStringLiteral("Canal"), m_formContent));
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    m_emailSegment = new QPushButton(QStringLiteral("E-mail"), m_formContent);
    m_emailSegment->setObjectName(QStringLiteral("channelEmail"));
    m_whatsappSegment = new QPushButton(QStringLiteral("WhatsApp"), m_formContent);
    m_whatsappSegment->setObjectName(QStringLiteral("channelWhatsapp"));
    for (QPushButton* b : {m_emailSegment, m_whatsappSegment}) {
        b->setCheckable(true);
        theme::ZeryaTheme::makeOutlined(b);
        segments->addWidget(b, 1);
    }
    connect(m_emailSegment, &QPushButton::clicked, this,
            [this] { changeAudience([this] { m_channel = kComposerEmail; }); });
    connect(m_whatsappSegment, &QPushButton::clicked, this,
            [this] { changeAudience([this] { m_channel = kComposerWhatsapp; }); });
    form->addLayout(segments);
    m_whatsappNote = campaignNote(QStringLiteral("Hors fenêtre de 24 h, Meta n'accepte qu'un modèle approuvé — c'est "
                                                 "pourquoi une campagne WhatsApp passe toujours par un modèle."),
                                  m_formContent, QStringLiteral("whatsappNote"));
    form->addWidget(m_whatsappNote);

    // Audience
    form->addWidget(campaignSection(QStringLiteral("Audience"), m_formContent));
    form->addWidget(campaignNote(QStringLiteral("Plusieurs étapes se cumulent : un contact placé à l'une OU l'autre "
                                                "reçoit le message — une seule fois."),
                                 m_formContent));
    m_allChip = campaignChip(QStringLiteral("Tout le carnet de contacts"), m_formContent);
    m_allChip->setObjectName(QStringLiteral("allContacts"));
    connect(m_allChip, &QPushButton::clicked, this, [this](bool on) {
        changeAudience([this, on] {
            m_all = on;
            if (on)
                m_selectedStages.clear();
        });
    });
    form->addWidget(m_allChip, 0, Qt::AlignLeft);

    m_stagePart = new QWidget(m_formContent);
    m_stagePart->setObjectName(QStringLiteral("stagePart"));
    auto* stageLayout = new QVBoxLayout(m_stagePart);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    stageLayout->addWidget(campaignHeading(QStringLiteral("Par étape de vente"), m_stagePart));
    m_stageChips = new QWidget(m_stagePart);
    m_stageChips->setObjectName(QStringLiteral("stageChips"));
    new FlowLayout(m_stageChips, theme::space::s);
    stageLayout->addWidget(m_stageChips);
    form->addWidget(m_stagePart);

    m_branchPart = new QWidget(m_formContent);
    m_branchPart->setObjectName(QStringLiteral("branchPart"));
    auto* branchLayout = new QVBoxLayout(m_branchPart);
    branchLayout->setContentsMargins(0, 0, 0, 0);
    branchLayout->addWidget(campaignHeading(QStringLiteral("Par succursale"), m_branchPart));
    m_branchBox = new DropDown(m_branchPart);
    m_branchBox->setObjectName(QStringLiteral("branchBox"));
    m_branchBox->setPlaceholderText(QStringLiteral("Toutes les succursales"));
    connect(m_branchBox, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_branchBox->itemData(index);
        changeAudience([this, v] { m_city = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; });
    });
    branchLayout->addWidget(m_branchBox);
    form->addWidget(m_branchPart);
    m_noBranchNote = campaignNote(QStringLiteral("Aucune succursale définie — Réglages → Succursales."), m_formContent,
                                  QStringLiteral("noBranchNote"));
    form->addWidget(m_noBranchNote);

    form->addWidget(campaignHeading(QStringLiteral("Par ancienneté"), m_formContent));
    auto* ages = new QHBoxLayout();
    m_minDays = new QLineEdit(m_formContent);
    m_minDays->setObjectName(QStringLiteral("minDays"));
    m_minDays->setPlaceholderText(QStringLiteral("Depuis ≥ (jours)"));
    m_maxDays = new QLineEdit(m_formContent);
    m_maxDays->setObjectName(QStringLiteral("maxDays"));
    m_maxDays->setPlaceholderText(QStringLiteral("Jusqu'à ≤ (jours)"));
    for (QLineEdit* field : {m_minDays, m_maxDays}) {
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setToolTip(field->placeholderText());
        connect(field, &QLineEdit::textChanged, this, &CampaignComposerScreen::onDaysChanged);
        ages->addWidget(field, 1);
    }
    form->addLayout(ages);
    form->addWidget(campaignNote(QStringLiteral("Contacts arrivés depuis au moins / au plus N jours, comptés depuis "
                                                "leur enregistrement dans Zerya. Laissez vide pour ne pas filtrer."),
                                 m_formContent));
    m_previewButton = new QPushButton(QStringLiteral("👁 Aperçu des destinataires"), m_formContent);
    m_previewButton->setObjectName(QStringLiteral("previewButton"));
    theme::ZeryaTheme::makeOutlined(m_previewButton);
    connect(m_previewButton, &QPushButton::clicked, this, &CampaignComposerScreen::openPreview);
    form->addWidget(m_previewButton, 0, Qt::AlignLeft);

    // Message
    form->addWidget(campaignSection(QStringLiteral("Message"), m_formContent));
    m_emailPart = new QWidget(m_formContent);
    m_emailPart->setObjectName(QStringLiteral("emailPart"));
    auto* email = new QVBoxLayout(m_emailPart);
    email->setContentsMargins(0, 0, 0, 0);
    m_senderPart = new QWidget(m_emailPart);
    m_senderPart->setObjectName(QStringLiteral("senderPart"));
    auto* senderLayout = new QVBoxLayout(m_senderPart);
    senderLayout->setContentsMargins(0, 0, 0, 0);
    senderLayout->addWidget(campaignNote(QStringLiteral("Envoyer depuis"), m_senderPart));
    m_senderBox = new DropDown(m_senderPart);
    m_senderBox->setObjectName(QStringLiteral("senderBox"));
    connect(m_senderBox, &QComboBox::activated, this, [this](int index) {
        // The sender is not part of who receives: a campaign under way goes on.
        m_sender = m_senderBox->itemText(index);
    });
    senderLayout->addWidget(m_senderBox);
    email->addWidget(m_senderPart);
    m_subject = new QLineEdit(m_emailPart);
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setPlaceholderText(QStringLiteral("Objet"));
    m_subject->setToolTip(QStringLiteral("Objet"));
    email->addWidget(m_subject);
    m_body = new QPlainTextEdit(m_emailPart);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setPlaceholderText(QStringLiteral("Message"));
    m_body->setToolTip(QStringLiteral("Message"));
    const int line = m_body->fontMetrics().lineSpacing();
    m_body->setMinimumHeight(line * 4 + 12);
    m_body->setMaximumHeight(line * 8 + 12);
    email->addWidget(m_body);
    email->addWidget(campaignNote(QStringLiteral("{nom} est remplacé par le nom du contact."), m_emailPart));
    form->addWidget(m_emailPart);

    m_whatsappPart = new QWidget(m_formContent);
    m_whatsappPart->setObjectName(QStringLiteral("whatsappPart"));
    auto* wa = new QVBoxLayout(m_whatsappPart);
    wa->setContentsMargins(0, 0, 0, 0);
    wa->addWidget(campaignNote(QStringLiteral("Modèle approuvé"), m_whatsappPart));
    m_templateBox = new DropDown(m_whatsappPart);
    m_templateBox->setObjectName(QStringLiteral("templateBox"));
    m_templateBox->setPlaceholderText(QStringLiteral("Modèle approuvé"));
    connect(m_templateBox, &QComboBox::activated, this,
            [this](int index) { changeAudience([this, index] { m_template = index; }); });
    wa->addWidget(m_templateBox);
    m_templateBody = new QLabel(m_whatsappPart);
    m_templateBody->setObjectName(QStringLiteral("templateBody"));
    m_templateBody->setWordWrap(true);
    theme::ZeryaTheme::styleWith(m_templateBody, [](const theme::ThemeData& th) {
        return QStringLiteral("background: %1; border-radius: %2px; padding: %3px;")
            .arg(theme::css(th.inputFill))
            .arg(theme::radius::m)
            .arg(theme::space::m);
    });
    wa->addWidget(m_templateBody);
    m_variablesPart = new QWidget(m_whatsappPart);
    m_variablesPart->setObjectName(QStringLiteral("templateVariables"));
    auto* variables = new QVBoxLayout(m_variablesPart);
    variables->setContentsMargins(0, 0, 0, 0);
    variables->addWidget(campaignNote(QStringLiteral("Variables du modèle"), m_variablesPart));
    wa->addWidget(m_variablesPart);
    m_imagePart = new QWidget(m_whatsappPart);
    m_imagePart->setObjectName(QStringLiteral("headerImagePart"));
    auto* imageRow = new QHBoxLayout(m_imagePart);
    imageRow->setContentsMargins(0, 0, 0, 0);
    m_thumbnail = new QLabel(m_imagePart);
    m_thumbnail->setObjectName(QStringLiteral("headerThumbnail"));
    m_thumbnail->setFixedSize(kComposerThumb, kComposerThumb);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    imageRow->addWidget(m_thumbnail);
    imageRow->addWidget(campaignNote(QStringLiteral("Ce visuel partira en en-tête du modèle."), m_imagePart), 1);
    wa->addWidget(m_imagePart);
    m_imageWarning = new QLabel(
        QStringLiteral("Ce modèle attend une image en en-tête, et aucune n'est jointe : Meta refuserait toute la "
                       "campagne. Composez un visuel dans « Écrire une annonce », puis revenez par le bouton « Lancer "
                       "la campagne »."),
        m_whatsappPart);
    m_imageWarning->setObjectName(QStringLiteral("imageWarning"));
    m_imageWarning->setWordWrap(true);
    m_imageWarning->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4px;")
            .arg(theme::css(SnackBar::colorFor(SnackKind::Partial).lighter(185)), theme::css(theme::warningOrange()))
            .arg(theme::radius::m)
            .arg(theme::space::m));
    wa->addWidget(m_imageWarning);
    m_noTemplateNote = campaignNote(QStringLiteral("Aucun modèle approuvé. Créez-en un dans l'onglet Modèles — "
                                                   "l'approbation Meta prend quelques heures."),
                                    m_whatsappPart, QStringLiteral("noTemplateNote"));
    wa->addWidget(m_noTemplateNote);
    auto again = [this] {
        // Nothing was read: the whole load runs again.
        m_loading = true;
        m_loadFailed = false;
        m_error.reset();
        updateView();
        QCoro::connect(load(), this, [] {});
    };
    m_templatesFailure = loadFailure(templatesUnreadableText(), again, QStringLiteral("templatesFailure"), m_whatsappPart);
    wa->addWidget(m_templatesFailure);
    form->addWidget(m_whatsappPart);

    // Count and batch
    m_audiencePart = new QWidget(m_formContent);
    m_audiencePart->setObjectName(QStringLiteral("audiencePart"));
    auto* audience = new QVBoxLayout(m_audiencePart);
    audience->setContentsMargins(0, 0, 0, 0);
    m_countingRow = new QWidget(m_audiencePart);
    m_countingRow->setObjectName(QStringLiteral("countingRow"));
    auto* countingLayout = new QHBoxLayout(m_countingRow);
    countingLayout->setContentsMargins(0, 0, 0, 0);
    countingLayout->addWidget(new ProgressRing(16, 2, m_countingRow));
    countingLayout->addWidget(new QLabel(QStringLiteral("Comptage de l'audience…"), m_countingRow), 1);
    audience->addWidget(m_countingRow);
    m_countLine = campaignHeading({}, m_audiencePart);
    m_countLine->setObjectName(QStringLiteral("countLine"));
    m_countLine->setWordWrap(true);
    audience->addWidget(m_countLine);
    audience->addWidget(campaignNote(QStringLiteral("Nombre à envoyer par lot"), m_audiencePart));
    m_batchField = new QLineEdit(QString::number(kDefaultBatch), m_audiencePart);
    m_batchField->setObjectName(QStringLiteral("batchSize"));
    m_batchField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_batchField->setToolTip(QStringLiteral("Nombre à envoyer par lot"));
    connect(m_batchField, &QLineEdit::textChanged, this, &CampaignComposerScreen::updateView);
    audience->addWidget(m_batchField);
    audience->addWidget(campaignNote(QStringLiteral("Entre 1 et 500 (300 par défaut)."), m_audiencePart));
    form->addWidget(m_audiencePart);

    m_progress = new QLabel(m_formContent);
    m_progress->setObjectName(QStringLiteral("progressLine"));
    m_progress->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::css(theme::successGreen())));
    form->addWidget(m_progress);
    m_errorLabel = new QLabel(m_formContent);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    form->addWidget(m_errorLabel);

    auto* sendRow = new QHBoxLayout();
    m_sendButton = new QPushButton(m_formContent);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setMinimumHeight(44);
    theme::ZeryaTheme::makeFilled(m_sendButton);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { QCoro::connect(send(), this, [] {}); });
    auto* buttonLayout = new QHBoxLayout(m_sendButton);
    buttonLayout->setContentsMargins(theme::space::l, 0, 0, 0);
    auto* spinner = new ProgressRing(18, 2, m_sendButton);
    theme::ZeryaTheme::follow(spinner, [spinner] { spinner->setColor(theme::ZeryaTheme::current().onPrimary); });
    m_sendSpinner = spinner;
    m_sendSpinner->setObjectName(QStringLiteral("sendSpinner"));
    buttonLayout->addWidget(m_sendSpinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    buttonLayout->addStretch(1);
    sendRow->addWidget(m_sendButton, 1);
    form->addLayout(sendRow);
    form->addStretch(1);
    return m_formContent;
}

void CampaignComposerScreen::rebuildStageChips()
{
    QLayout* flow = m_stageChips->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const models::SaleStage& stage : m_stages) {
        auto* chip = campaignChip(stage.name, m_stageChips);
        chip->setObjectName(QStringLiteral("stageChip"));
        chip->setProperty("stageName", stage.name);
        if (stage.isWon)
            studioIcon(chip, u"emoji_events", 16, &theme::ThemeData::onSurface);
        const QString name = stage.name;
        connect(chip, &QPushButton::clicked, this, [this, name](bool on) {
            changeAudience([this, name, on] {
                m_selectedStages.removeAll(name);
                if (on)
                    m_selectedStages << name;
            });
        });
        flow->addWidget(chip);
    }
}

void CampaignComposerScreen::fillBranches()
{
    const QSignalBlocker block(m_branchBox);
    m_branchBox->clear();
    m_branchBox->addItem(QStringLiteral("Toutes les succursales"));
    QStringList shown = m_branches;
    // A resumed campaign's branch stays visible even when the list lost it.
    if (m_city && !shown.contains(*m_city))
        shown.prepend(*m_city);
    for (const QString& name : shown)
        m_branchBox->addItem(name, name);
    m_branchBox->setCurrentIndex(m_city ? int(shown.indexOf(*m_city)) + 1 : 0);
}

void CampaignComposerScreen::fillSenders()
{
    const QSignalBlocker block(m_senderBox);
    m_senderBox->clear();
    m_senderBox->addItems(m_senders);
    m_senderBox->setCurrentIndex(m_sender ? int(m_senders.indexOf(*m_sender)) : -1);
}

void CampaignComposerScreen::fillTemplates()
{
    const QSignalBlocker block(m_templateBox);
    m_templateBox->clear();
    for (const models::WhatsAppTemplate& t : m_templates)
        m_templateBox->addItem(t.name());
    m_templateBox->setCurrentIndex(m_template);
}

// ---- loading ----

QCoro::Task<void> CampaignComposerScreen::load()
{
    const QString tenant = tenantId();
    if (tenant.isEmpty())
        co_return; // no workspace: the spinner stays
    const state::TenantController* controller = m_deps.tenant;
    const bool whatsappOn =
        !controller || !controller->tenant().has_value() || controller->tenant()->modules.whatsapp;
    QPointer<CampaignComposerScreen> self(this);
    const Services services = m_services;

    QList<models::SaleStage> stages;
    QList<models::WhatsAppTemplate> templates;
    std::exception_ptr failure;
    try {
        stages = co_await services.loadStages(tenant);
        if (whatsappOn)
            templates = co_await services.loadTemplates();
    } catch (...) {
        failure = std::current_exception();
    }
    QStringList branches;
    QStringList senders;
    if (!failure) {
        try {
            branches = co_await services.loadBranches(tenant);
        } catch (...) {
            branches.clear();
        }
        try {
            senders = co_await services.loadSenders(tenant);
        } catch (...) {
            senders.clear();
        }
    }
    if (!self)
        co_return;
    m_loading = false;
    m_loadFailed = bool(failure);
    if (failure) {
        m_error = failureText(failure);
        updateView();
        co_return;
    }
    m_branches = branches;
    m_senders = senders.size() > 1 ? senders : QStringList();
    m_sender = m_senders.isEmpty() ? std::nullopt : std::optional<QString>(m_senders.first());
    if (!m_pendingSender.isEmpty() && m_senders.contains(m_pendingSender))
        m_sender = m_pendingSender;
    m_stages = stages;
    m_templates.clear();
    for (const models::WhatsAppTemplate& t : templates)
        if (t.status().toUpper() == u"APPROVED")
            m_templates << t;
    if (!m_pendingTemplate.isEmpty()) {
        for (qsizetype i = 0; i < m_templates.size(); ++i)
            if (m_templates[i].name() == m_pendingTemplate)
                m_template = int(i);
        m_pendingTemplate.clear();
    }
    rebuildStageChips();
    fillBranches();
    fillSenders();
    fillTemplates();
    // A resumed campaign shows its audience's count at once; a new one waits
    // for the first change of a filter.
    if (m_resumed)
        refreshCount();
    updateView();
}

// ---- audience ----

CampaignComposerScreen::Selection CampaignComposerScreen::selection() const
{
    Selection s;
    s.channel = m_channel;
    s.all = m_all;
    s.stages = m_selectedStages;
    s.city = m_city;
    s.minText = m_minDays->text();
    s.maxText = m_maxDays->text();
    if (const models::WhatsAppTemplate* t = chosenTemplate())
        s.templateName = t->name();
    return s;
}

void CampaignComposerScreen::restore(const Selection& s)
{
    m_channel = s.channel;
    m_all = s.all;
    m_selectedStages = s.all ? QStringList() : s.stages;
    m_city = s.city;
    {
        const QSignalBlocker b1(m_minDays);
        const QSignalBlocker b2(m_maxDays);
        m_minDays->setText(s.minText);
        m_maxDays->setText(s.maxText);
    }
    m_debounce = {};
    m_template = -1;
    for (qsizetype i = 0; i < m_templates.size(); ++i)
        if (m_templates[i].name() == s.templateName)
            m_template = int(i);
    fillBranches();
    fillTemplates();
}

bool CampaignComposerScreen::hasAudience() const
{
    return m_all || !m_selectedStages.isEmpty() || m_city.has_value();
}

QStringList CampaignComposerScreen::variableValues() const
{
    QStringList out;
    for (const QLineEdit* field : m_variables)
        out << field->text().trimmed();
    return out;
}

const models::WhatsAppTemplate* CampaignComposerScreen::chosenTemplate() const
{
    if (m_template < 0 || m_template >= m_templates.size())
        return nullptr;
    return &m_templates[m_template];
}

bool CampaignComposerScreen::imageMissing() const
{
    const models::WhatsAppTemplate* t = chosenTemplate();
    return m_channel == kComposerWhatsapp && t && t->veutImage() && !m_headerImageUrl;
}

void CampaignComposerScreen::changeAudience(const std::function<void()>& apply)
{
    if (m_asking || sending()) {
        // The choice stays as it was: put the controls back.
        updateView();
        return;
    }
    apply();
    settleAudience();
}

void CampaignComposerScreen::settleAudience()
{
    if (!m_campaign->underWay()) {
        resetBatch();
        updateView();
        return;
    }
    if (m_campaignSelection && selection().sameAudience(*m_campaignSelection)) {
        // Back to the campaign's own audience: it goes on under its id.
        refreshCount();
        updateView();
        return;
    }
    QCoro::connect(askNewCampaign(), this, [] {});
}

QCoro::Task<void> CampaignComposerScreen::askNewCampaign()
{
    m_asking = true;
    updateView();
    QPointer<CampaignComposerScreen> self(this);
    const QString text = QStringLiteral(
        "Les ") + QString::number(sentSoFar()) + QStringLiteral(
        " premiers messages sont déjà partis. Avec ce changement, le prochain envoi ne continuerait pas cette "
        "campagne : il repartirait des premiers destinataires, qui pourraient recevoir le message une seconde fois.\n\n"
        "Annuler garde la campagne en cours et remet le choix précédent.");
    const bool confirmed = co_await confirmAlert(this, QStringLiteral("newCampaign"),
                                                 QStringLiteral("Commencer une nouvelle campagne ?"), text,
                                                 QStringLiteral("Nouvelle campagne"));
    if (!self)
        co_return;
    m_asking = false;
    if (confirmed) {
        resetBatch();
    } else if (m_campaignSelection) {
        restore(*m_campaignSelection);
        refreshCount();
    }
    updateView();
}

void CampaignComposerScreen::resetBatch()
{
    m_campaign->reset();
    m_campaignSelection.reset();
    refreshCount();
}

void CampaignComposerScreen::refreshCount()
{
    const int sequence = ++m_countSequence;
    if (!hasAudience()) {
        m_count.reset();
        m_counting = false;
        updateView();
        return;
    }
    m_counting = true;
    CountQuery query;
    query.city = m_city.value_or(QString());
    query.minDaysOld = days(m_minDays->text());
    query.maxDaysOld = days(m_maxDays->text());
    if (!m_all)
        query.stages = m_selectedStages;
    updateView();
    QCoro::connect(runCount(sequence, std::move(query)), this, [] {});
}

QCoro::Task<void> CampaignComposerScreen::runCount(int sequence, CountQuery query)
{
    QPointer<CampaignComposerScreen> self(this);
    const auto count = m_services.count;
    std::optional<data::AudienceCount> result;
    try {
        result = co_await count(std::move(query));
    } catch (...) {
        result.reset();
    }
    // Only the newest request's answer counts.
    if (!self || sequence != m_countSequence)
        co_return;
    m_count = result;
    m_counting = false;
    updateView();
}

void CampaignComposerScreen::onDaysChanged()
{
    // Dropping the earlier handle cancels its timer; the screen owns it.
    m_debounce = Clock::current().singleShot(kAgeDebounceMs, [this] {
        m_debounce = {};
        if (m_asking || sending())
            return;
        settleAudience();
    });
    updateView();
}

void CampaignComposerScreen::openPreview()
{
    if (!hasAudience() || !m_services.openPreview)
        return;
    AudienceFilters f;
    f.all = m_all;
    f.channel = m_channel;
    f.city = m_city.value_or(QString());
    f.minDaysOld = days(m_minDays->text());
    f.maxDaysOld = days(m_maxDays->text());
    if (!m_all)
        f.stages = m_selectedStages;
    QCoro::connect(m_services.openPreview(this, std::move(f)), this, [] {});
}

// ---- sending ----

data::CampaignDraft CampaignComposerScreen::draftOf(const Selection& sent) const
{
    data::CampaignDraft d;
    d.channel = sent.channel;
    d.all = sent.all;
    d.stages = sent.stages;
    d.city = sent.city.value_or(QString());
    d.minDays = sent.minText;
    d.maxDays = sent.maxText;
    d.templateName = sent.templateName;
    d.subject = m_subject->text();
    d.body = m_body->toPlainText();
    d.fromEmail = m_sender.value_or(QString());
    d.headerImageUrl = m_headerImageUrl.value_or(QString());
    d.batchSize = m_batchField->text();
    return d;
}

QWidget* CampaignComposerScreen::feedbackWindow()
{
    // A page of its own closes with its window: the bar goes over the opener's.
    QWidget* w = window();
    if (w == this && parentWidget())
        return parentWidget()->window();
    return w;
}

void CampaignComposerScreen::closeScreen()
{
    if (m_deps.onBack)
        m_deps.onBack();
}

bool CampaignComposerScreen::sending() const
{
    return m_campaign->sending();
}

std::optional<QString> CampaignComposerScreen::campaignId() const
{
    return m_campaign->campaignId();
}

int CampaignComposerScreen::remaining() const
{
    return m_campaign->remaining();
}

int CampaignComposerScreen::sentSoFar() const
{
    return m_campaign->sentSoFar();
}

QCoro::Task<void> CampaignComposerScreen::send()
{
    if (sending() || m_asking || !hasAudience() || imageMissing())
        co_return;
    m_error.reset();

    const Selection sent = selection();
    const int batch = batchSize(m_batchField->text());
    const std::optional<int> minDays = days(m_minDays->text());
    const std::optional<int> maxDays = days(m_maxDays->text());
    const bool whatsapp = m_channel == kComposerWhatsapp;
    state::CampaignSending::Batch next;
    next.draft = draftOf(sent);
    if (!whatsapp) {
        data::EmailCampaignRequest request;
        request.subject = m_subject->text();
        request.body = m_body->toPlainText();
        request.all = m_all;
        request.stages = m_selectedStages;
        request.batchSize = batch;
        request.city = m_city.value_or(QString());
        request.minDaysOld = minDays;
        request.maxDaysOld = maxDays;
        request.fromEmail = m_sender.value_or(QString());
        next.email = std::move(request);
    } else {
        const models::WhatsAppTemplate* chosen = chosenTemplate();
        if (!chosen) {
            m_error = QStringLiteral("Choisissez un modèle approuvé.");
            updateView();
            co_return;
        }
        const models::WhatsAppTemplate tpl = *chosen;
        const QStringList values = variableValues();
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (values.at(i).isEmpty()) {
                m_error = QStringLiteral("Renseignez la variable {{%1}} du modèle : elle part telle quelle à chaque contact.")
                              .arg(i + 1);
                updateView();
                co_return;
            }
        }
        state::CampaignSending::TemplateBatch& t = next.whatsapp;
        t.options.params = values;
        t.options.batchSize = batch;
        t.options.city = m_city.value_or(QString());
        t.options.minDaysOld = minDays;
        t.options.maxDaysOld = maxDays;
        if (!m_all)
            t.options.stages = m_selectedStages;
        if (tpl.headerFormat() == u"IMAGE" && m_headerImageUrl)
            t.options.headerImageUrl = *m_headerImageUrl;
        t.createdBy = m_deps.user ? m_deps.user->displayName : QString();
        t.body = models::WhatsAppTemplate::fillVariables(tpl.bodyText(), values);
        t.language = tpl.language();
        t.name = tpl.name();
    }

    QCoro::Task<state::CampaignSending::Issue> sendingBatch = m_campaign->send(std::move(next));
    updateView();
    const state::CampaignSending::Issue issue = co_await guarded(this, std::move(sendingBatch));
    if (issue.fin == state::CampaignSending::Fin::terminee) {
        QString message;
        SnackKind kind = SnackKind::Success;
        if (!whatsapp) {
            message = QStringLiteral("Campagne envoyée à ") + QString::number(issue.total)
                      + QStringLiteral(" destinataire(s).");
            if (issue.noEmail >= 1)
                message += QStringLiteral(" ") + QString::number(issue.noEmail)
                           + QStringLiteral(" contact(s) sans adresse e-mail.");
            if (issue.failed >= 1) {
                message += QStringLiteral(" ") + QString::number(issue.failed) + QStringLiteral(" échec(s).");
                kind = SnackKind::Partial;
            }
        } else {
            message = QStringLiteral("Modèle envoyé à ") + QString::number(issue.total) + QStringLiteral(" contact(s).");
        }
        const QPointer<QWidget> feedback = feedbackWindow();
        m_campaignSelection.reset();
        updateView();
        closeScreen();
        if (!whatsapp)
            SnackBar::showMessage(feedback, message, kind, kEmailSnackMs, true);
        else
            SnackBar::success(feedback, message);
        co_return;
    }
    if (issue.fin == state::CampaignSending::Fin::enCours)
        m_campaignSelection = sent;
    // A failed batch keeps the campaign as it was: the same batch can go again.
    if (issue.echec)
        m_error = failureText(issue.echec);
    updateView();
}

// ---- view ----

QStringList CampaignComposerScreen::offeredChannels() const
{
    const std::optional<models::Tenant> tenant =
        m_deps.tenant ? m_deps.tenant->tenant() : std::optional<models::Tenant>();
    QStringList out;
    if (tenant && tenant->modules.email)
        out << kComposerEmail;
    if (!tenant || tenant->modules.whatsapp)
        out << kComposerWhatsapp;
    return out;
}

CampaignComposerScreen::Facts CampaignComposerScreen::facts() const
{
    Facts f;
    f.loading = m_loading;
    f.channels = offeredChannels();
    f.channel = m_channel;
    f.all = m_all;
    f.selectedStages = int(m_selectedStages.size());
    f.branchChosen = m_city.has_value();
    f.ageActive = days(m_minDays->text()) || days(m_maxDays->text());
    f.hasBranches = !m_branches.isEmpty();
    f.isAdmin = m_deps.user && m_deps.user->isAdmin();
    f.counting = m_counting;
    f.count = m_count;
    f.batchSize = batchSize(m_batchField->text());
    f.sending = sending();
    f.campaignUnderWay = m_campaign->underWay();
    f.remaining = remaining();
    f.sentSoFar = sentSoFar();
    f.senderCount = int(m_senders.size());
    f.templateCount = int(m_templates.size());
    const models::WhatsAppTemplate* t = chosenTemplate();
    f.templateChosen = t != nullptr;
    f.templateWantsImage = t && t->veutImage();
    f.hasHeaderImage = m_headerImageUrl.has_value();
    f.hasError = m_error.has_value();
    f.listsUnread = m_loadFailed;
    return f;
}

void CampaignComposerScreen::updateView()
{
    // A channel the workspace does not offer gives way to the first it offers.
    const QStringList channels = offeredChannels();
    if (!channels.isEmpty() && !channels.contains(m_channel))
        m_channel = channels.first();

    const View v = viewFor(facts());
    m_stack->setCurrentIndex(v.spinner ? 0 : v.noChannel ? 1 : 2);
    m_resumeLabel->setText(m_resumeNotice);
    m_resumeLabel->setVisible(!m_resumeNotice.isEmpty());

    m_emailSegment->setVisible(channels.contains(kComposerEmail));
    m_whatsappSegment->setVisible(channels.contains(kComposerWhatsapp));
    m_emailSegment->setChecked(m_channel == kComposerEmail);
    m_whatsappSegment->setChecked(m_channel == kComposerWhatsapp);
    m_whatsappNote->setVisible(v.whatsappNote);

    m_allChip->setChecked(m_all);
    m_stagePart->setVisible(v.stageChips);
    for (QPushButton* chip : m_stageChips->findChildren<QPushButton*>(QStringLiteral("stageChip")))
        chip->setChecked(m_selectedStages.contains(chip->property("stageName").toString()));
    m_branchPart->setVisible(v.branchPicker);
    m_noBranchNote->setVisible(v.noBranchNote);
    m_previewButton->setEnabled(v.previewEnabled);

    m_emailPart->setVisible(v.emailBlock);
    m_senderPart->setVisible(v.senderPicker);
    m_whatsappPart->setVisible(v.whatsappBlock);
    const models::WhatsAppTemplate* t = chosenTemplate();
    m_templateBody->setVisible(v.templateBody);
    const int variableCount = t ? t->variableCount() : 0;
    while (m_variables.size() > variableCount)
        delete m_variables.takeLast();
    while (m_variables.size() < variableCount) {
        auto* field = new QLineEdit(m_variablesPart);
        field->setObjectName(QStringLiteral("templateVariable"));
        field->setPlaceholderText(QStringLiteral("Variable {{") + QString::number(m_variables.size() + 1) +
                                  QStringLiteral("}}"));
        connect(field, &QLineEdit::textChanged, this, [this] {
            m_error.reset(); // a value typed answers the missing-variable error
            updateView();
        });
        m_variablesPart->layout()->addWidget(field);
        m_variables << field;
    }
    m_variablesPart->setVisible(v.templateBody && variableCount > 0);
    m_templateBody->setText(t ? models::WhatsAppTemplate::fillVariables(t->bodyText(), variableValues()) : QString());
    m_imagePart->setVisible(v.imageThumbnail);
    if (v.imageThumbnail && m_headerImageUrl && m_thumbnail->property("url").toString() != *m_headerImageUrl) {
        m_thumbnail->setProperty("url", *m_headerImageUrl);
        icons::setGlyph(m_thumbnail, u"image", theme::ZeryaTheme::current().hint, 32);
        QPointer<QLabel> thumb(m_thumbnail);
        services::ImageCache::instance().fetch(QUrl(*m_headerImageUrl), kComposerThumb * 2, m_thumbnail,
                                               [thumb](const QImage& image) {
                                                   if (!thumb)
                                                       return;
                                                   if (image.isNull()) {
                                                       icons::setGlyph(thumb, u"broken_image",
                                                                       theme::ZeryaTheme::current().hint, 32);
                                                       return;
                                                   }
                                                   thumb->setPixmap(QPixmap::fromImage(image).scaled(
                                                       kComposerThumb, kComposerThumb, Qt::KeepAspectRatioByExpanding,
                                                       Qt::SmoothTransformation));
                                               });
    }
    m_imageWarning->setVisible(v.imageWarning);
    m_noTemplateNote->setVisible(v.noTemplateNote);
    m_templatesFailure->setVisible(v.templatesFailure);

    m_audiencePart->setVisible(v.audienceBlock);
    m_countingRow->setVisible(v.countingLine);
    m_countLine->setText(v.countLine);
    m_countLine->setVisible(!v.countLine.isEmpty());
    m_progress->setText(v.progress);
    m_progress->setVisible(!v.progress.isEmpty());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(v.errorLine);

    m_sendButton->setText(v.button);
    m_sendButton->setEnabled(v.buttonEnabled);
    m_sendSpinner->setVisible(v.buttonSpinner);
    m_sendButton->setIcon(v.buttonSpinner ? QIcon()
                                          : icons::icon(u"campaign", theme::ZeryaTheme::current().onPrimary, 20));
    // Nothing of the audience changes while a batch leaves or a choice is asked.
    for (QWidget* w : std::initializer_list<QWidget*>{m_emailSegment, m_whatsappSegment, m_allChip, m_stageChips,
                                                      m_branchBox, m_minDays, m_maxDays, m_templateBox})
        w->setEnabled(!sending() && !m_asking);
}

} // namespace zerya::ui
