/*
 * Screen where a campaign is composed: channel, audience, message and batch size, then sending.
 * The widgets hold the typed subject, body, variables and batch size, while the channel, audience
 * choice, template and counts live in the CampaignComposer controller. Audience changes pass
 * through changeAudience() or, for the ages, a delayed onDaysChanged(); both end in
 * settleAudience(), which may ask before a campaign under way is given up. Drawing runs one way:
 * facts() gathers the state, viewFor() turns it into a View, and updateView() applies that to the
 * widgets. build() must come before any drawing, as it creates those widgets.
 */
#include "campaigns/ui/campaign_composer_screen.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "campaigns/ui/studio_parts.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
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

// These values are compared with the controller's channel and with the "channel" parameter, so
// they must match both exactly.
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

// A checkable button flips by itself on a click, before the handler runs. Its checked state is
// thus provisional until updateView() sets it from the controller.
QPushButton* campaignChip(const QString& text, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& th) {
        // The first arg() call fills %1 to %3 at once with the colours. Each later call fills the
        // lowest number left, so the radius lands in %4 and the paddings in %5 and %6; the order
        // of the calls matters.
        return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %4px; padding: %5px %6px; }"
                              "QPushButton:checked { background: %2; border-color: %3; }")
            .arg(theme::css(th.divider), theme::css(theme::brandRed(0.12)), theme::css(theme::brandRed()))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    });
    return chip;
}

} // namespace

// ---- parameters and services ----

CampaignComposerScreen::Params CampaignComposerScreen::Params::fromMap(const QVariantMap& p)
{
    Params out;
    // No fallback is given for the channel here: the constructor takes over just the two known
    // values, and otherwise the controller keeps its own channel.
    out.channel = values::text(p, QStringLiteral("channel"));
    out.subject = values::text(p, QStringLiteral("subject"));
    out.body = values::text(p, QStringLiteral("body"));
    out.imageUrl = values::text(p, QStringLiteral("imageUrl"));
    out.resumeCampaignId = values::text(p, QStringLiteral("resumeCampaignId"));
    return out;
}

// ---- construction ----

CampaignComposerScreen::CampaignComposerScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("campaignComposerScreen"));
    m_openPreview = m_deps.services.openPreview;
    // The preview can be replaced through the services; without a replacement the real dialog
    // opens.
    if (!m_openPreview)
        m_openPreview = [](QWidget* from, AudienceFilters filters) -> QCoro::Task<void> {
            co_await AudiencePreviewDialog::show(from, std::move(filters));
        };
    // Without a user, the controller gets an empty tenant id and an empty name.
    m_controller = new state::CampaignComposer(m_deps.user ? m_deps.user->tenantId : QString(),
                                               m_deps.user ? m_deps.user->displayName : QString(),
                                               m_deps.services, this);
    // The signals are connected before load() starts at the end of the constructor, so the arrival
    // of the lists can't be missed.
    connect(m_controller, &state::CampaignComposer::changed, this, &CampaignComposerScreen::updateView);
    connect(m_controller, &state::CampaignComposer::listsLoaded, this, &CampaignComposerScreen::onListsLoaded);
    connect(m_controller, &state::CampaignComposer::finished, this, &CampaignComposerScreen::onFinished);

    const Params& p = m_deps.params;
    if (p.channel == kComposerEmail || p.channel == kComposerWhatsapp)
        m_controller->setChannel(p.channel);
    if (!p.imageUrl.isEmpty())
        m_controller->setHeaderImageUrl(p.imageUrl);
    build();
    {
        const QSignalBlocker b1(m_subject);
        const QSignalBlocker b2(m_body);
        m_subject->setText(p.subject);
        m_body->setPlainText(p.body);
    }
    // Runs after the parameters are filled in, because a resumed draft replaces their subject and
    // body, and a failed resume clears them.
    if (!p.resumeCampaignId.isEmpty())
        applyResume();
    if (m_deps.tenant)
        connect(m_deps.tenant, &state::TenantController::changed, this, &CampaignComposerScreen::updateView);
    // The send button's icon takes the colours of the theme of the moment.
    theme::ZeryaTheme::follow(this, [this] { updateView(); });
    QCoro::connect(m_controller->load(whatsappOn()), this, [] {});
}

CampaignComposerScreen::~CampaignComposerScreen() = default;

// A workspace that isn't known yet counts as having WhatsApp, in line with offeredChannels().
// WhatsApp is off when a known tenant has the module switched off.
bool CampaignComposerScreen::whatsappOn() const
{
    const state::TenantController* controller = m_deps.tenant;
    return !controller || !controller->tenant().has_value() || controller->tenant()->modules.whatsapp;
}

// Asks the controller for the kept settings of the campaign and copies them into the fields.
// Without a draft, the form is emptied of the parameters' texts and a notice explains why;
// updateView() shows that notice for as long as m_resumeNotice holds text.
void CampaignComposerScreen::applyResume()
{
    const std::optional<data::CampaignDraft> draft = m_controller->resume(m_deps.params.resumeCampaignId);
    if (!draft) {
        m_resumeNotice = QStringLiteral(
            "Impossible de reprendre cette campagne ici : ses réglages n'ont pas été gardés sur cet ordinateur. "
            "Le formulaire est vide ; une campagne lancée d'ici repartirait des premiers destinataires.");
        const QSignalBlocker b1(m_subject);
        const QSignalBlocker b2(m_body);
        m_subject->clear();
        m_body->clear();
        return;
    }
    // Drops a pending age timer, which would otherwise settle an audience that the draft has just
    // replaced.
    m_debounce = {};
    showChoice();
    const QSignalBlocker b1(m_subject);
    const QSignalBlocker b2(m_body);
    // The batch field is connected to updateView(), so it is blocked while the draft's values go
    // in.
    const QSignalBlocker b3(m_batchField);
    m_subject->setText(draft->subject);
    m_body->setPlainText(draft->body);
    // A draft without a batch size falls back to the default, so the field isn't left empty.
    m_batchField->setText(draft->batchSize.isEmpty() ? QString::number(kDefaultBatch) : draft->batchSize);
}

// Copies the controller's audience and template back into the controls, after a resume or an
// answered question. The chips and segments aren't handled here, since updateView() sets them.
void CampaignComposerScreen::showChoice()
{
    {
        // Without the blockers, filling one field would run onDaysChanged() and write the other
        // field's old text to the controller. With "30" and "90" to show in two empty fields,
        // setting "30" would store an empty maximum, and the "90" would be lost before it is read.
        const QSignalBlocker b1(m_minDays);
        const QSignalBlocker b2(m_maxDays);
        m_minDays->setText(m_controller->minText());
        m_maxDays->setText(m_controller->maxText());
    }
    fillBranches();
    fillTemplates();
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
    // updateView() picks the pages by number: 0 loading, 1 no channel, 2 the form. Pages must be
    // added in that order.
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
    // Created without a parent, because build() hands it to the column placed in the scroll area.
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
    // The two segments aren't in an exclusive group: it is updateView() that checks one and
    // unchecks the other from the controller's channel. That also restores the segment when the
    // one already chosen is clicked and unchecks itself.
    for (QPushButton* b : {m_emailSegment, m_whatsappSegment}) {
        b->setCheckable(true);
        theme::ZeryaTheme::makeOutlined(b);
        segments->addWidget(b, 1);
    }
    // clicked() comes from the user's action and not from setChecked(), so updateView() can set
    // the state without starting another audience change. toggled() would fire in both cases.
    connect(m_emailSegment, &QPushButton::clicked, this,
            [this] { changeAudience([this] { m_controller->setChannel(kComposerEmail); }); });
    connect(m_whatsappSegment, &QPushButton::clicked, this,
            [this] { changeAudience([this] { m_controller->setChannel(kComposerWhatsapp); }); });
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
        changeAudience([this, on] { m_controller->setAll(on); });
    });
    form->addWidget(m_allChip, 0, Qt::AlignLeft);

    m_stagePart = new QWidget(m_formContent);
    m_stagePart->setObjectName(QStringLiteral("stagePart"));
    auto* stageLayout = new QVBoxLayout(m_stagePart);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    stageLayout->addWidget(campaignHeading(QStringLiteral("Par étape de vente"), m_stagePart));
    m_stageChips = new QWidget(m_stagePart);
    m_stageChips->setObjectName(QStringLiteral("stageChips"));
    // The layout attaches itself to the widget it is given; rebuildStageChips() gets it back
    // through layout().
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
    // activated() is emitted for a user's choice, not when code sets the index. The first entry
    // carries no data, so its invalid variant becomes nullopt, meaning all branches; testing the
    // data instead of the text keeps this free of the label's wording.
    connect(m_branchBox, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_branchBox->itemData(index);
        changeAudience([this, v] {
            m_controller->setCity(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        });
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
        // textChanged() also fires when code sets the text, which is why showChoice() blocks these
        // two fields.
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
        m_controller->setSender(m_senderBox->itemText(index));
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
    // Keeps the editor between 4 and 8 lines plus 12 pixels: with a line spacing of 16, from 76 to
    // 140 pixels high.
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
    // The row number is passed on as the template's index, which works because fillTemplates()
    // adds one row per template in the controller's order.
    connect(m_templateBox, &QComboBox::activated, this,
            [this](int index) { changeAudience([this, index] { m_controller->setTemplate(index); }); });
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
    // Holds just its heading for now. updateView() appends one input per variable of the chosen
    // template to this layout.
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
    // The channel state is read again when the retry is pressed, so a workspace that changed since
    // the failure is taken into account.
    auto again = [this] { QCoro::connect(m_controller->reload(whatsappOn()), this, [] {}); };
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
    // The default is passed to the constructor, ahead of the connect() below. Set after it, the
    // text would run updateView() while the labels and the send button further down don't exist
    // yet.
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
    connect(m_sendButton, &QPushButton::clicked, this, &CampaignComposerScreen::send);
    // The button doubles as the parent of a small layout, so the ring sits at its left edge while
    // the button draws its own text.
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

// Replaces the chips with one per stage of the controller. New chips start unchecked; updateView()
// ticks the selected ones.
void CampaignComposerScreen::rebuildStageChips()
{
    QLayout* flow = m_stageChips->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const models::SaleStage& stage : m_controller->stages()) {
        auto* chip = campaignChip(stage.name, m_stageChips);
        chip->setObjectName(QStringLiteral("stageChip"));
        // updateView() finds the chips by their shared object name and matches them to the
        // selected stages through this property. Both must stay in step with the lookup there.
        chip->setProperty("stageName", stage.name);
        if (stage.isWon)
            studioIcon(chip, u"emoji_events", 16, &theme::ThemeData::onSurface);
        // The handler keeps its own copy of the name, because the stage reference doesn't last
        // beyond this pass of the loop.
        const QString name = stage.name;
        connect(chip, &QPushButton::clicked, this, [this, name](bool on) {
            changeAudience([this, name, on] { m_controller->setStage(name, on); });
        });
        flow->addWidget(chip);
    }
}

// Row 0 stands for all branches and the named ones follow, so a branch's row is its position in
// the list plus one.
void CampaignComposerScreen::fillBranches()
{
    const QSignalBlocker block(m_branchBox);
    m_branchBox->clear();
    m_branchBox->addItem(QStringLiteral("Toutes les succursales"));
    // A copy, as a missing branch may be put in front of it for display without changing the
    // controller's list.
    QStringList shown = m_controller->branches();
    const std::optional<QString>& city = m_controller->city();
    // A resumed campaign's branch stays visible even when the list lost it.
    if (city && !shown.contains(*city))
        shown.prepend(*city);
    for (const QString& name : shown)
        m_branchBox->addItem(name, name);
    // With the list A, B and B chosen, indexOf gives 1 and row 2 is selected. If C is chosen but
    // not listed, it was put first, so indexOf gives 0 and row 1 is selected.
    m_branchBox->setCurrentIndex(city ? int(shown.indexOf(*city)) + 1 : 0);
}

void CampaignComposerScreen::fillSenders()
{
    const QSignalBlocker block(m_senderBox);
    m_senderBox->clear();
    const QStringList& senders = m_controller->senders();
    const std::optional<QString>& sender = m_controller->sender();
    m_senderBox->addItems(senders);
    // A sender missing from the list makes indexOf return -1, which leaves the box without a
    // selection, as does having no sender.
    m_senderBox->setCurrentIndex(sender ? int(senders.indexOf(*sender)) : -1);
}

void CampaignComposerScreen::fillTemplates()
{
    const QSignalBlocker block(m_templateBox);
    m_templateBox->clear();
    for (const models::WhatsAppTemplate& t : m_controller->templates())
        m_templateBox->addItem(t.name());
    m_templateBox->setCurrentIndex(m_controller->templateIndex());
}

// Refills the controls whose entries come from the loaded lists. The age fields aren't touched, so
// what was typed in them stays.
void CampaignComposerScreen::onListsLoaded()
{
    rebuildStageChips();
    fillBranches();
    fillSenders();
    fillTemplates();
}

// ---- audience ----

bool CampaignComposerScreen::hasAudience() const
{
    return m_controller->hasAudience();
}

// One value per input, in the order of the template's variables. Empty inputs stay in the list as
// empty strings, so later values keep their position.
QStringList CampaignComposerScreen::variableValues() const
{
    QStringList out;
    for (const QLineEdit* field : m_variables)
        out << field->text().trimmed();
    return out;
}

// Common path for a click that alters who receives the message. The clicked control has already
// changed on screen, so a refused change needs a redraw from the controller, while an accepted one
// is applied first and then judged by settleAudience().
void CampaignComposerScreen::changeAudience(const std::function<void()>& apply)
{
    if (asking() || sending()) {
        // The choice stays as it was: put the controls back.
        updateView();
        return;
    }
    apply();
    settleAudience();
}

// Lets the controller judge the choice as it now stands. If it wants an answer first, the question
// takes over and redraws by itself; otherwise the screen is redrawn here.
void CampaignComposerScreen::settleAudience()
{
    if (m_controller->settleAudience() == state::CampaignComposer::Settling::ask) {
        QCoro::connect(askNewCampaign(), this, [] {});
        return;
    }
    updateView();
}

// Asks whether to give up the campaign under way, then passes the answer to the controller. The
// first updateView() locks the audience controls for as long as asking() holds, and the last one
// draws the outcome.
QCoro::Task<void> CampaignComposerScreen::askNewCampaign()
{
    updateView();
    const QString text = QStringLiteral(
        "Les ") + QString::number(sentSoFar()) + QStringLiteral(
        " premiers messages sont déjà partis. Avec ce changement, le prochain envoi ne continuerait pas cette "
        "campagne : il repartirait des premiers destinataires, qui pourraient recevoir le message une seconde fois.\n\n"
        "Annuler garde la campagne en cours et remet le choix précédent.");
    const bool confirmed = co_await guarded(this, confirmAlert(this, QStringLiteral("newCampaign"),
                                                               QStringLiteral("Commencer une nouvelle campagne ?"),
                                                               text, QStringLiteral("Nouvelle campagne")));
    // A true result means the controls no longer match the controller, so they are refilled from
    // it. The age timer goes first, or it could settle the audience again after the answer.
    if (m_controller->answerNewCampaign(confirmed)) {
        m_debounce = {};
        showChoice();
    }
    updateView();
}

// The controller learns the new ages at every keystroke, but the audience is settled after a pause
// in typing. Entering "120" passes through "1" and "12"; each key restarts the timer, so one
// settling takes place, for 120.
void CampaignComposerScreen::onDaysChanged()
{
    m_controller->setDays(m_minDays->text(), m_maxDays->text());
    // Dropping the earlier handle cancels its timer; the screen owns it.
    m_debounce = Clock::current().singleShot(kAgeDebounceMs, [this] {
        m_debounce = {};
        // A send or a question may have begun while the timer was running, so this is checked when
        // it fires and not just when it starts.
        if (asking() || sending())
            return;
        settleAudience();
    });
    updateView();
}

// Builds the preview's filters from the controller, not from the widgets, and hands them over by
// value: later edits don't reach a preview that is already open.
void CampaignComposerScreen::openPreview()
{
    if (!hasAudience())
        return;
    const state::CampaignComposer& c = *m_controller;
    AudienceFilters f;
    f.all = c.all();
    f.channel = c.channel();
    // No chosen branch becomes an empty city, which AudienceFilters treats as no city filter.
    f.city = c.city().value_or(QString());
    f.minDaysOld = days(c.minText());
    f.maxDaysOld = days(c.maxText());
    // With the whole contact book chosen, the stages are left out, even if some are still selected
    // in the controller.
    if (!c.all())
        f.stages = c.selectedStages();
    QCoro::connect(m_openPreview(this, std::move(f)), this, [] {});
}

// ---- sending ----

QWidget* CampaignComposerScreen::feedbackWindow()
{
    // A page of its own closes with its window: the bar goes over the opener's.
    QWidget* w = window();
    // window() returns this widget itself when the screen is a window of its own. Its parent's
    // window is then the one that remains after closing; as an embedded page, the screen uses the
    // window around it.
    if (w == this && parentWidget())
        return parentWidget()->window();
    return w;
}

// Leaving is up to the owner's callback; without one the screen stays where it is.
void CampaignComposerScreen::closeScreen()
{
    if (m_deps.onBack)
        m_deps.onBack();
}

// Collects the texts as they stand at the click, with nothing checked here: the batch size goes as
// typed text and the variables as a list that may contain empty values.
void CampaignComposerScreen::send()
{
    state::CampaignComposer::Message message;
    message.subject = m_subject->text();
    message.body = m_body->toPlainText();
    message.batchText = m_batchField->text();
    message.variables = variableValues();
    QCoro::connect(m_controller->send(std::move(message)), this, [] {});
}

void CampaignComposerScreen::onFinished(const state::CampaignSending::Issue& issue, bool email)
{
    const QString message = state::CampaignComposer::doneText(issue, email);
    // Closing may destroy this screen, so the window for the bar is looked up first and kept in a
    // pointer that turns null if that window goes too. No member of the screen is read after
    // closeScreen().
    const QPointer<QWidget> feedback = feedbackWindow();
    closeScreen();
    // One failed e-mail is enough to show the partial style instead of success.
    if (email)
        SnackBar::showMessage(feedback, message, issue.failed >= 1 ? SnackKind::Partial : SnackKind::Success,
                              kEmailSnackMs, true);
    else
        SnackBar::success(feedback, message);
}

// ---- view ----

QStringList CampaignComposerScreen::offeredChannels() const
{
    // While the tenant is unknown, WhatsApp alone is offered. Once known, each module adds its
    // channel, and with both off the list is empty. E-mail is listed first, so it is the one
    // updateView() falls back to when the current channel isn't offered.
    const std::optional<models::Tenant> tenant =
        m_deps.tenant ? m_deps.tenant->tenant() : std::optional<models::Tenant>();
    QStringList out;
    if (tenant && tenant->modules.email)
        out << kComposerEmail;
    if (!tenant || tenant->modules.whatsapp)
        out << kComposerWhatsapp;
    return out;
}

// Reduces the state to plain values for viewFor(), which decides from them what is shown. A new
// display rule that needs more input gets it through a field filled here.
CampaignComposerScreen::Facts CampaignComposerScreen::facts() const
{
    const state::CampaignComposer& c = *m_controller;
    Facts f;
    f.loading = c.loading();
    f.channels = offeredChannels();
    f.channel = c.channel();
    f.all = c.all();
    f.selectedStages = int(c.selectedStages().size());
    f.branchChosen = c.city().has_value();
    f.ageActive = days(c.minText()) || days(c.maxText());
    f.hasBranches = !c.branches().isEmpty();
    f.isAdmin = m_deps.user && m_deps.user->isAdmin();
    f.counting = c.counting();
    f.count = c.count();
    f.batchSize = batchSize(m_batchField->text());
    f.sending = sending();
    f.campaignUnderWay = c.campaign().underWay();
    f.remaining = remaining();
    f.sentSoFar = sentSoFar();
    f.senderCount = int(c.senders().size());
    f.templateCount = int(c.templates().size());
    const models::WhatsAppTemplate* t = c.chosenTemplate();
    f.templateChosen = t != nullptr;
    // Without a chosen template this is false, so no image is asked for before there is a
    // template.
    f.templateWantsImage = t && t->veutImage();
    f.hasHeaderImage = c.headerImageUrl().has_value();
    f.hasError = c.error().has_value();
    f.listsUnread = c.loadFailed();
    return f;
}

// Brings the widgets in line with the current state and can be called at any time after build().
// It runs for controller and tenant changes, theme changes and typing, so it must stay cheap and
// must not undo what the user has typed.
void CampaignComposerScreen::updateView()
{
    // A channel the workspace does not offer gives way to the first it offers.
    const QStringList channels = offeredChannels();
    // With no channel on offer there is nothing to switch to, so the controller's channel is left
    // alone. The switch comes before facts() is read, or the view would be worked out for the old
    // channel.
    if (!channels.isEmpty() && !channels.contains(m_controller->channel()))
        m_controller->setChannel(channels.first());
    const QString& channel = m_controller->channel();

    const View v = viewFor(facts());
    // The spinner comes before the no-channel page: as long as it is wanted, that page stays
    // hidden.
    m_stack->setCurrentIndex(v.spinner ? 0 : v.noChannel ? 1 : 2);
    m_resumeLabel->setText(m_resumeNotice);
    m_resumeLabel->setVisible(!m_resumeNotice.isEmpty());

    m_emailSegment->setVisible(channels.contains(kComposerEmail));
    m_whatsappSegment->setVisible(channels.contains(kComposerWhatsapp));
    // Also puts back a segment that unchecked itself when clicked again.
    m_emailSegment->setChecked(channel == kComposerEmail);
    m_whatsappSegment->setChecked(channel == kComposerWhatsapp);
    m_whatsappNote->setVisible(v.whatsappNote);

    m_allChip->setChecked(m_controller->all());
    m_stagePart->setVisible(v.stageChips);
    for (QPushButton* chip : m_stageChips->findChildren<QPushButton*>(QStringLiteral("stageChip")))
        chip->setChecked(m_controller->selectedStages().contains(chip->property("stageName").toString()));
    m_branchPart->setVisible(v.branchPicker);
    m_noBranchNote->setVisible(v.noBranchNote);
    m_previewButton->setEnabled(v.previewEnabled);

    m_emailPart->setVisible(v.emailBlock);
    m_senderPart->setVisible(v.senderPicker);
    m_whatsappPart->setVisible(v.whatsappBlock);
    const models::WhatsAppTemplate* t = m_controller->chosenTemplate();
    m_templateBody->setVisible(v.templateBody);
    const int variableCount = t ? t->variableCount() : 0;
    // The inputs are adjusted from the end and not rebuilt, so typed values survive a redraw.
    // Going from 3 variables to 1 removes the last two and keeps the first text; going from 1 to 3
    // adds inputs labelled {{2}} and {{3}}.
    while (m_variables.size() > variableCount)
        delete m_variables.takeLast();
    while (m_variables.size() < variableCount) {
        auto* field = new QLineEdit(m_variablesPart);
        field->setObjectName(QStringLiteral("templateVariable"));
        field->setPlaceholderText(QStringLiteral("Variable {{") + QString::number(m_variables.size() + 1) +
                                  QStringLiteral("}}"));
        // Typing calls updateView() again from here. By then the number of inputs fits the
        // template, so that run adds or removes none and just refreshes the filled-in text.
        connect(field, &QLineEdit::textChanged, this, [this] {
            m_controller->clearError(); // a value typed answers the missing-variable error
            updateView();
        });
        m_variablesPart->layout()->addWidget(field);
        m_variables << field;
    }
    m_variablesPart->setVisible(v.templateBody && variableCount > 0);
    // The template text is shown with the values typed so far, so the preview follows each
    // keystroke.
    m_templateBody->setText(t ? models::WhatsAppTemplate::fillVariables(t->bodyText(), variableValues()) : QString());
    m_imagePart->setVisible(v.imageThumbnail);
    const std::optional<QString>& image = m_controller->headerImageUrl();
    // The label remembers the address it last asked for. As this method runs at every keystroke in
    // several fields, the image would otherwise be requested again each time.
    if (v.imageThumbnail && image && m_thumbnail->property("url").toString() != *image) {
        m_thumbnail->setProperty("url", *image);
        icons::setGlyph(m_thumbnail, u"image", theme::ZeryaTheme::current().hint, 32);
        // The image may arrive after the label is gone, so the callback holds it through a guarded
        // pointer.
        QPointer<QLabel> thumb(m_thumbnail);
        // Asks for 2 × 64 = 128 pixels, twice the shown size, which leaves detail for the smooth
        // scaling below.
        services::ImageCache::instance().fetch(QUrl(*image), kComposerThumb * 2, m_thumbnail,
                                               [thumb](const QImage& image) {
                                                   if (!thumb)
                                                       return;
                                                   if (image.isNull()) {
                                                       icons::setGlyph(thumb, u"broken_image",
                                                                       theme::ZeryaTheme::current().hint, 32);
                                                       return;
                                                   }
                                                   // Scales until the shorter side fills the square: a
                                                   // 128 × 96 image becomes 85 × 64, and the centred
                                                   // label of fixed size shows its middle part.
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
    m_errorLabel->setText(errorText());
    m_errorLabel->setVisible(v.errorLine);

    m_sendButton->setText(v.button);
    m_sendButton->setEnabled(v.buttonEnabled);
    m_sendSpinner->setVisible(v.buttonSpinner);
    // The icon gives way to the ring while the spinner shows. It is made anew at each redraw, so a
    // theme change recolours it.
    m_sendButton->setIcon(v.buttonSpinner ? QIcon()
                                          : icons::icon(u"campaign", theme::ZeryaTheme::current().onPrimary, 20));
    // Nothing of the audience changes while a batch leaves or a choice is asked.
    for (QWidget* w : std::initializer_list<QWidget*>{m_emailSegment, m_whatsappSegment, m_allChip, m_stageChips,
                                                      m_branchBox, m_minDays, m_maxDays, m_templateBox})
        w->setEnabled(!sending() && !asking());
}

} // namespace zerya::ui
