/*
 * Shows the form that sends a WhatsApp template to stored contacts or to numbers from a file, in
 * batches now or at a set time. The state of the campaign lives in m_flows: the controls write to
 * it and updateView() redraws from it, mostly on its changed signal. What touches the outside,
 * such as pickers and repositories, comes in as Services, filled by defaultServices() when opened
 * through show(). m_flows must exist before build(), which reads it, and the widgets must exist
 * before its signals are connected. A change of audience starts a new count; send() ends by
 * closing the sheet or leaving it open for the next batch.
 */
#include "templates/ui/send_template_sheet.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/values.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/models/whatsapp_template.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "contacts/stage_repository.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/time_picker.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kUnreadableMs = 4000;
// These three texts are the first entry of their drop-down and stand for no choice. They carry no
// item data, so they never reach m_flows as the name of a stage or a city.
const QString kNoStage = QStringLiteral("Tous les contacts");
const QString kNoCity = ui::texts::toutesLesSuccursales();
const QString kNoTag = QStringLiteral("Ne pas changer d'étape");

QLabel* sendHint(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

QLabel* sendHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// Builds the arguments from a loosely typed map, for a sheet opened by parameters. A missing key
// leaves an empty text, an empty list or whatever values::integer() gives for it.
SendTemplateArgs SendTemplateArgs::fromParams(const QVariantMap& p)
{
    SendTemplateArgs a;
    a.body = values::text(p, QStringLiteral("body"));
    a.buttons = p.value(QStringLiteral("buttons")).toStringList();
    // The footer, like the header below, stays unset when the key is absent or null. A value that
    // is present sets it, so "no footer" and "an empty footer" remain distinct.
    if (p.contains(QStringLiteral("footer")) && !p.value(QStringLiteral("footer")).isNull())
        a.footer = values::text(p, QStringLiteral("footer"));
    if (p.contains(QStringLiteral("header")) && !p.value(QStringLiteral("header")).isNull())
        a.header = values::text(p, QStringLiteral("header"));
    a.language = values::text(p, QStringLiteral("language"));
    a.name = values::text(p, QStringLiteral("name"));
    a.tenantId = values::text(p, QStringLiteral("tenantId"));
    a.variableCount = int(values::integer(p, QStringLiteral("variableCount")));
    const QString stage = values::text(p, QStringLiteral("initialStage"));
    // An empty stage is treated as none, which makes the audience all contacts rather than those
    // of a stage without a name.
    if (!stage.isEmpty())
        a.initialStage = stage;
    return a;
}

SendTemplateSheet::SendTemplateSheet(SendTemplateArgs args, std::optional<models::AppUser> user, Services services,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_user(std::move(user)), m_services(std::move(services)),
      m_close(std::move(close))
{
    setObjectName(QStringLiteral("sendTemplateSheet"));
    // Filled by position: the header and footer sit between the body and the buttons, and several
    // neighbours are texts, so a changed order could compile and send the wrong part. The same
    // care applies to the calls below.
    state::BroadcastTemplate tpl{m_args.name,   m_args.language, m_args.body,         m_args.header,
                                 m_args.footer, m_args.buttons,  m_args.variableCount};
    state::BroadcastCalls calls{m_services.repository, m_services.loadStages, m_services.loadCities,
                                m_services.recentRecipients, m_services.schedule};
    m_flows = new state::TemplateBroadcast(std::move(tpl), m_user, std::move(calls), this);
    // Set before build() so that the drop-down opens on the initial stage, and before the
    // connections so that no signal reaches a sheet that is still unfinished.
    m_flows->setStage(m_args.initialStage);
    build();
    // Connected only after build(), because updateView() uses nearly all the widgets that build()
    // creates.
    connect(m_flows, &state::TemplateBroadcast::changed, this, &SendTemplateSheet::updateView);
    // A new count brings another list of recipients, so the preview goes back to its first page.
    connect(m_flows, &state::TemplateBroadcast::countStarted, this, [this] { m_page = 0; });
    // One list of stages feeds two boxes: who receives, and where the recipients are placed
    // afterwards. Each is refilled with its own current choice.
    connect(m_flows, &state::TemplateBroadcast::stagesLoaded, this, [this] {
        fillDropdown(m_stageBox, m_flows->stageNames(), m_flows->stage());
        fillDropdown(m_tagBox, m_flows->stageNames(), m_flows->tagStage());
    });
    // The view is redrawn as well, because the city part and its hint appear or vanish depending
    // on whether the list is empty.
    connect(m_flows, &state::TemplateBroadcast::citiesLoaded, this, [this] {
        fillDropdown(m_cityBox, m_flows->cityNames(), m_flows->city());
        updateView();
    });
    // The empty callbacks have nothing to do, as the names arrive through stagesLoaded and
    // citiesLoaded. The first count does not wait for either list.
    QCoro::connect(m_flows->loadStages(), this, [] {});
    QCoro::connect(m_flows->loadCities(), this, [] {});
    startCount();
}

SendTemplateSheet::~SendTemplateSheet() = default;

// Reads a bound in days. "7 " gives 7 and "0" gives 0, a real bound; an empty text, "abc" and "-3"
// give none, so that side is not filtered.
std::optional<int> SendTemplateSheet::ageBound(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// Always gives a usable size, whatever was typed. "0" and "-5" become 1 and a number above
// kMaxBatch becomes kMaxBatch. An empty text or "abc" gives kDefaultBatch, and so does a number
// too large for an int, because toInt() then fails.
int SendTemplateSheet::batchSize(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return std::clamp(ok ? value : kDefaultBatch, 1, kMaxBatch);
}

QStringList SendTemplateSheet::numbersFromCsv(const QByteArray& bytes)
{
    return state::numbersFromCsv(bytes);
}

QStringList SendTemplateSheet::numbersFromXlsx(const QByteArray& bytes)
{
    return state::numbersFromXlsx(bytes);
}

// ---- building ----

QComboBox* SendTemplateSheet::stageDropdown(const QString& noChoice, const QString& label, QVBoxLayout* into,
                                            std::function<void(std::optional<QString>)> onChange)
{
    if (!label.isEmpty())
        into->addWidget(sendHint(label, this));
    auto* box = new QComboBox(this);
    box->setPlaceholderText(noChoice);
    // Kept on the box itself, because fillDropdown() clears all the entries and needs this text to
    // put the first one back.
    box->setProperty("noChoice", noChoice);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The layout gives the box the parent of its own widget. The city box thus belongs to
    // m_cityPart and is hidden with it, despite being created on the sheet.
    into->addWidget(box);
    // activated answers to the user only, so refilling a box never looks like a choice and never
    // starts a count.
    connect(box, &QComboBox::activated, this, [box, onChange](int index) {
        // The first entry was added without data, so its variant is invalid and becomes "no
        // choice"; the others carry their name.
        const QVariant v = box->itemData(index);
        onChange(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    return box;
}

// Rebuilds the entries when the names arrive and selects the current choice again, since clear()
// loses the selection.
void SendTemplateSheet::fillDropdown(QComboBox* box, const QStringList& names, const std::optional<QString>& current)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(box->property("noChoice").toString());
    QStringList shown = names;
    // A choice the list does not hold (yet) stays visible.
    if (current && !shown.contains(*current))
        shown.prepend(*current);
    for (const QString& name : shown)
        box->addItem(name, name);
    // The added 1 skips the "no choice" entry at 0. With "Nouveau" and "Client" as names, "Client"
    // is at 1 in the list and 2 in the box. A choice missing from the list has just been put at
    // its front, so it gets 1.
    box->setCurrentIndex(current ? int(shown.indexOf(*current)) + 1 : 0);
}

// Creates the widgets once; after that updateView() only shows, hides or relabels them, except for
// the preview rows, which are made anew each time. The handlers use m_flows directly, so it must
// already be set.
void SendTemplateSheet::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    layout->setSpacing(theme::space::s);

    auto* title = new QLabel(QStringLiteral("Envoyer « ") + m_args.name + QStringLiteral(" »"), this);
    title->setObjectName(QStringLiteral("sendTitle"));
    QFont tf = title->font();
    tf.setPixelSize(theme::text::title);
    tf.setBold(true);
    title->setFont(tf);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    m_contactsSegment = new QPushButton(QStringLiteral("Contacts existants"), this);
    m_contactsSegment->setObjectName(QStringLiteral("sourceContacts"));
    m_fileSegment = new QPushButton(QStringLiteral("Depuis un fichier"), this);
    m_fileSegment->setObjectName(QStringLiteral("sourceFile"));
    for (QPushButton* b : {m_contactsSegment, m_fileSegment}) {
        b->setCheckable(true);
        // Auto-exclusive buttons with the same parent act as a radio group, so the two sources can
        // never both be checked.
        b->setAutoExclusive(true);
        segments->addWidget(b, 1);
    }
    m_contactsSegment->setChecked(true);
    // clicked, not toggled: updateView() sets the checked state itself, and with toggled each such
    // change would call setSource() and start another count.
    connect(m_contactsSegment, &QPushButton::clicked, this, [this] { setSource(false); });
    connect(m_fileSegment, &QPushButton::clicked, this, [this] { setSource(true); });
    layout->addLayout(segments);

    m_fileButton = new QPushButton(this);
    m_fileButton->setObjectName(QStringLiteral("pickNumbers"));
    theme::ZeryaTheme::follow(m_fileButton, [button = m_fileButton] {
        button->setIcon(icons::icon(u"upload_file", theme::ZeryaTheme::current().primary, 20));
    });
    theme::ZeryaTheme::makeOutlined(m_fileButton);
    connect(m_fileButton, &QPushButton::clicked, this, &SendTemplateSheet::pickFile);
    layout->addWidget(m_fileButton);

    m_contactsPart = new QWidget(this);
    auto* contacts = new QVBoxLayout(m_contactsPart);
    contacts->setContentsMargins(0, 0, 0, 0);
    m_stageBox = stageDropdown(kNoStage, {}, contacts, [this](std::optional<QString> v) {
        // The stage must be stored before the count starts, since the count takes its filters from
        // m_flows. The city below follows the same order.
        m_flows->setStage(std::move(v));
        startCount();
    });
    m_stageBox->setObjectName(QStringLiteral("audienceStage"));
    // The label and the box share one widget so that updateView() can hide them together while the
    // workspace has no city.
    m_cityPart = new QWidget(m_contactsPart);
    auto* cityLayout = new QVBoxLayout(m_cityPart);
    cityLayout->setContentsMargins(0, 0, 0, 0);
    m_cityBox = stageDropdown(kNoCity, QStringLiteral("Succursale (optionnel)"), cityLayout,
                              [this](std::optional<QString> v) {
                                  m_flows->setCity(std::move(v));
                                  startCount();
                              });
    m_cityBox->setObjectName(QStringLiteral("audienceCity"));
    contacts->addWidget(m_cityPart);
    m_noCityHint = sendHint(QStringLiteral("Aucune succursale définie — Réglages → Succursales."), m_contactsPart);
    m_noCityHint->setObjectName(QStringLiteral("noBranchHint"));
    contacts->addWidget(m_noCityHint);

    auto* ages = new QHBoxLayout();
    m_minDays = new QLineEdit(m_contactsPart);
    m_minDays->setObjectName(QStringLiteral("minDays"));
    m_minDays->setPlaceholderText(QStringLiteral("Depuis ≥ (jours)"));
    m_maxDays = new QLineEdit(m_contactsPart);
    m_maxDays->setObjectName(QStringLiteral("maxDays"));
    m_maxDays->setPlaceholderText(QStringLiteral("Jusqu'à ≤ (jours)"));
    for (QLineEdit* field : {m_minDays, m_maxDays}) {
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setToolTip(field->placeholderText());
        connect(field, &QLineEdit::textChanged, this, &SendTemplateSheet::onDaysChanged);
        ages->addWidget(field, 1);
    }
    contacts->addLayout(ages);
    contacts->addWidget(sendHint(QStringLiteral("Contacts arrivés depuis au moins / au plus N jours, comptés depuis "
                                                "leur enregistrement dans Zerya. Laissez vide pour ne pas filtrer."),
                                 m_contactsPart));
    auto* preview = new QPushButton(QStringLiteral("👁 Aperçu des destinataires"), m_contactsPart);
    preview->setObjectName(QStringLiteral("previewRecipients"));
    preview->setFlat(true);
    connect(preview, &QPushButton::clicked, this, &SendTemplateSheet::openAudiencePreview);
    contacts->addWidget(preview, 0, Qt::AlignLeft);
    layout->addWidget(m_contactsPart);

    m_tagBox = stageDropdown(kNoTag, QStringLiteral("Placer les destinataires à l'étape… (optionnel)"), layout,
                             [this](std::optional<QString> v) {
                                 // Tagging is not part of who receives: a running campaign goes on.
                                 m_flows->setTagStage(std::move(v));
                                 updateView();
                             });
    m_tagBox->setObjectName(QStringLiteral("tagStage"));

    if (m_args.variableCount >= 1) {
        layout->addWidget(sendHeading(QStringLiteral("Variables du modèle"), this));
        // Template variables are numbered from 1, and the fields enter m_vars in that order.
        // parameters() relies on it: field 0 fills {{1}}, field 1 fills {{2}}.
        for (int i = 1; i <= m_args.variableCount; ++i) {
            auto* field = new QLineEdit(this);
            field->setObjectName(QStringLiteral("templateVariable"));
            field->setPlaceholderText(QStringLiteral("Variable {{") + QString::number(i) + QStringLiteral("}}"));
            field->setToolTip(field->placeholderText());
            m_vars << field;
            layout->addWidget(field);
        }
    }

    auto* summaryBox = new QFrame(this);
    summaryBox->setObjectName(QStringLiteral("sendSummary"));
    summaryBox->setStyleSheet(QStringLiteral("#sendSummary { background: %1; border-radius: %2px; }")
                                  .arg(theme::css(theme::brandRed(0.08)))
                                  .arg(theme::radius::l));
    auto* summary = new QHBoxLayout(summaryBox);
    m_spinner = new ProgressRing(16, 2, summaryBox);
    m_spinner->setObjectName(QStringLiteral("countingSpinner"));
    summary->addWidget(m_spinner, 0, Qt::AlignTop);
    auto* summaryTexts = new QVBoxLayout();
    m_summary = new QLabel(summaryBox);
    m_summary->setObjectName(QStringLiteral("summaryLine"));
    m_summary->setWordWrap(true);
    m_breakdown = sendHint({}, summaryBox);
    m_breakdown->setObjectName(QStringLiteral("breakdownLine"));
    summaryTexts->addWidget(m_summary);
    summaryTexts->addWidget(m_breakdown);
    summary->addLayout(summaryTexts, 1);
    layout->addWidget(summaryBox);

    m_previewPart = new QWidget(this);
    m_previewPart->setObjectName(QStringLiteral("previewPart"));
    auto* previewLayout = new QVBoxLayout(m_previewPart);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(sendHeading(QStringLiteral("Aperçu"), m_previewPart));
    // The rows get a widget of their own, so updatePreview() can empty their layout without
    // touching the heading or the page buttons. It also serves as the parent of each new row.
    auto* rows = new QWidget(m_previewPart);
    m_previewRows = new QVBoxLayout(rows);
    m_previewRows->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(rows);
    auto* pager = new QHBoxLayout();
    m_prev = new QPushButton(QStringLiteral("Précédent"), m_previewPart);
    m_prev->setObjectName(QStringLiteral("previewPrev"));
    m_pageLabel = new QLabel(m_previewPart);
    m_pageLabel->setObjectName(QStringLiteral("previewPage"));
    m_next = new QPushButton(QStringLiteral("Suivant"), m_previewPart);
    m_next->setObjectName(QStringLiteral("previewNext"));
    connect(m_prev, &QPushButton::clicked, this, [this] {
        m_page = std::max(0, m_page - 1);
        updatePreview();
    });
    // Moves on without checking the end: updatePreview() brings the page back to the last one. The
    // campaign does not change, so only the preview is redrawn.
    connect(m_next, &QPushButton::clicked, this, [this] {
        ++m_page;
        updatePreview();
    });
    pager->addWidget(m_prev);
    pager->addStretch(1);
    pager->addWidget(m_pageLabel);
    pager->addStretch(1);
    pager->addWidget(m_next);
    previewLayout->addLayout(pager);
    layout->addWidget(m_previewPart);

    auto* scheduleBox = new QFrame(this);
    auto* schedule = new QVBoxLayout(scheduleBox);
    auto* scheduleRow = new QHBoxLayout();
    auto* clock = new QLabel(scheduleBox);
    theme::ZeryaTheme::follow(
        clock, [clock] { icons::setGlyph(clock, u"schedule", theme::ZeryaTheme::current().onSurface, 20); });
    scheduleRow->addWidget(clock);
    scheduleRow->addWidget(new QLabel(QStringLiteral("Programmer l'envoi"), scheduleBox), 1);
    m_scheduleSwitch = new ToggleSwitch(scheduleBox);
    m_scheduleSwitch->setObjectName(QStringLiteral("scheduleSwitch"));
    connect(m_scheduleSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_flows->setScheduled(on);
        updateView();
    });
    scheduleRow->addWidget(m_scheduleSwitch);
    schedule->addLayout(scheduleRow);
    m_schedulePart = new QWidget(scheduleBox);
    auto* scheduleDetails = new QVBoxLayout(m_schedulePart);
    scheduleDetails->setContentsMargins(0, 0, 0, 0);
    m_timeButton = new QPushButton(m_schedulePart);
    m_timeButton->setObjectName(QStringLiteral("pickSendTime"));
    theme::ZeryaTheme::makeOutlined(m_timeButton);
    connect(m_timeButton, &QPushButton::clicked, this, &SendTemplateSheet::pickSendTime);
    scheduleDetails->addWidget(m_timeButton);
    scheduleDetails->addWidget(sendHint(QStringLiteral("Répétition"), m_schedulePart));
    m_repeatBox = new QComboBox(m_schedulePart);
    m_repeatBox->setObjectName(QStringLiteral("repeat"));
    // The second text is the key handed to setRepeat(), the first is only for display. The wording
    // can change freely, but the keys cannot.
    m_repeatBox->addItem(QStringLiteral("Une seule fois"), QStringLiteral("none"));
    m_repeatBox->addItem(QStringLiteral("Chaque jour"), QStringLiteral("daily"));
    m_repeatBox->addItem(QStringLiteral("Chaque semaine"), QStringLiteral("weekly"));
    m_repeatBox->addItem(QStringLiteral("Chaque mois"), QStringLiteral("monthly"));
    connect(m_repeatBox, &QComboBox::activated, this,
            [this](int index) { m_flows->setRepeat(m_repeatBox->itemData(index).toString()); });
    scheduleDetails->addWidget(m_repeatBox);
    m_scheduleWarning = new QLabel(QStringLiteral("Les filtres de succursale et d'ancienneté ne s'appliquent qu'à "
                                                  "l'envoi immédiat : un envoi programmé toucherait toute l'étape."),
                                   m_schedulePart);
    m_scheduleWarning->setObjectName(QStringLiteral("scheduleWarning"));
    m_scheduleWarning->setWordWrap(true);
    m_scheduleWarning->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme::css(SnackBar::colorFor(SnackKind::Partial))));
    scheduleDetails->addWidget(m_scheduleWarning);
    schedule->addWidget(m_schedulePart);
    layout->addWidget(scheduleBox);

    m_batchPart = new QWidget(this);
    auto* batch = new QVBoxLayout(m_batchPart);
    batch->setContentsMargins(0, 0, 0, 0);
    batch->addWidget(sendHint(QStringLiteral("Nombre à envoyer par lot"), m_batchPart));
    // The starting text goes through the constructor, before the connection, so updateView() does
    // not run while the send button is still missing. Later edits redraw because the button's text
    // may show the size of the next batch.
    m_batchField = new QLineEdit(QString::number(kDefaultBatch), m_batchPart);
    m_batchField->setObjectName(QStringLiteral("batchSize"));
    m_batchField->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_batchField, &QLineEdit::textChanged, this, &SendTemplateSheet::updateView);
    batch->addWidget(m_batchField);
    batch->addWidget(sendHint(QStringLiteral("Entre 1 et 500 (300 par défaut)."), m_batchPart));
    m_batchProgress = new QLabel(m_batchPart);
    m_batchProgress->setObjectName(QStringLiteral("batchProgress"));
    m_batchProgress->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme::css(SnackBar::colorFor(SnackKind::Success))));
    batch->addWidget(m_batchProgress);
    layout->addWidget(m_batchPart);

    m_sendButton = new QPushButton(this);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setMinimumHeight(44);
    theme::ZeryaTheme::makeFilled(m_sendButton);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { QCoro::connect(send(), this, [] {}); });
    layout->addWidget(m_sendButton);

    // Fills the boxes before the names are loaded: each has at least its "no choice" entry, and
    // the initial stage is visible from the start.
    fillDropdown(m_stageBox, m_flows->stageNames(), m_flows->stage());
    fillDropdown(m_cityBox, m_flows->cityNames(), m_flows->city());
    fillDropdown(m_tagBox, m_flows->stageNames(), m_flows->tagStage());
    // The send button's icon takes the colours of the look of the moment.
    theme::ZeryaTheme::follow(m_sendButton, [this] { updateView(); });
}

// ---- state ----

QStringList SendTemplateSheet::parameters() const
{
    // An empty field stays in the list as an empty text, so the later values keep their place:
    // "Ana", a blank and "12" give "Ana", "" and "12", not two values.
    QStringList params;
    for (const QLineEdit* field : m_vars)
        params << field->text().trimmed();
    return params;
}

// The widget that carries a message meant to outlast the sheet. m_feedback falls to null when its
// widget is destroyed, and the sheet then takes its place.
QWidget* SendTemplateSheet::feedbackContext()
{
    return m_feedback ? m_feedback.data() : this;
}

// Lets the plain signal handlers start the count, which is a coroutine. The callback is empty
// because the result shows through m_flows and its signals.
void SendTemplateSheet::startCount()
{
    QCoro::connect(refreshTargets(), this, [] {});
}

void SendTemplateSheet::setSource(bool fromFile)
{
    m_flows->setFromFile(fromFile);
    startCount();
}

// Stores the bounds at once but delays the count, so typing "30" quickly gives one count for 30
// and none for the 3 on the way.
void SendTemplateSheet::onDaysChanged()
{
    m_flows->setAges(ageBound(m_minDays->text()), ageBound(m_maxDays->text()));
    // Dropping the earlier handle cancels its timer; the sheet owns the
    // handle, so a closed sheet never counts.
    m_debounce = Clock::current().singleShot(kAgeDebounceMs, [this] { startCount(); });
}

QCoro::Task<void> SendTemplateSheet::refreshTargets()
{
    co_await m_flows->refreshTargets();
}

void SendTemplateSheet::pickFile()
{
    if (!m_services.pickFile)
        return;
    std::optional<PickedFile> file = m_services.pickFile(this);
    // Either the contents or a path is enough. The default picker returns only a path, so testing
    // the bytes alone would refuse all its files.
    if (!file || (file->bytes.isEmpty() && file->path.isEmpty()))
        return;
    QCoro::connect(readNumberFile(std::move(*file)), this, [] {});
}

// m_flows answers with a text only when the reading failed. No message is shown on success.
QCoro::Task<void> SendTemplateSheet::readNumberFile(PickedFile file)
{
    const std::optional<QString> failure =
        co_await m_flows->readNumberFile(std::move(file.name), std::move(file.bytes), std::move(file.path));
    if (failure)
        SnackBar::showMessage(this, *failure, SnackKind::Failure, kUnreadableMs);
}

void SendTemplateSheet::pickSendTime()
{
    if (!m_services.pickDateTime)
        return;
    // Opens on the earlier choice, or else one hour from now in local time: at 14:20 the picker
    // starts at 15:20. Cancelling leaves the stored time as it was.
    const QDateTime initial = m_flows->sendAt().value_or(now().toLocalTime().addSecs(3600));
    if (const std::optional<QDateTime> chosen = m_services.pickDateTime(this, initial))
        m_flows->setSendAt(*chosen);
    updateView();
}

// Describes the audience with the filters held in m_flows, so the preview matches what the form
// has set.
void SendTemplateSheet::openAudiencePreview()
{
    if (!m_services.previewAudience)
        return;
    AudienceQuery query;
    // all and stages go together: with the stage "Client", all is false and the list holds that
    // one name; without a stage, all is true and the list stays empty.
    query.all = !m_flows->stage().has_value();
    query.city = m_flows->city().value_or(QString());
    query.maxDaysOld = m_flows->maxDays();
    query.minDaysOld = m_flows->minDays();
    if (m_flows->stage())
        query.stages = QStringList{*m_flows->stage()};
    QCoro::connect(m_services.previewAudience(this, query), this, [] {});
}

QCoro::Task<void> SendTemplateSheet::send()
{
    // A second click while a send is under way ends here, so the same batch is not started twice.
    if (m_flows->sending())
        co_return;
    // The variables and the batch size are read at this moment, so edits made during the send
    // count only for the next batch.
    const state::BroadcastOutcome sent = co_await m_flows->send(parameters(), batchSize(m_batchField->text()));
    switch (sent.kind) {
    case state::BroadcastOutcome::Failed:
        SnackBar::failure(this, sent.text);
        updateView();
        break;
    // More recipients remain after a batch, so the sheet stays open and the redraw offers the next
    // ones. A failure also keeps it open, with the form as it was.
    case state::BroadcastOutcome::BatchSent:
        SnackBar::success(this, sent.text);
        updateView();
        break;
    case state::BroadcastOutcome::Scheduled:
    case state::BroadcastOutcome::Done:
        // The message goes to the widget behind the sheet, as the sheet is about to close and
        // would take its own message with it. m_close() therefore comes last.
        SnackBar::success(feedbackContext(), sent.text);
        if (m_close)
            m_close();
        break;
    }
}

// ---- view ----

QString SendTemplateSheet::mainButtonText() const
{
    // The tests run in the same order as those that enable the button at the end of updateView().
    // Change both together, or the text will announce something the button does not do.
    if (m_flows->sending())
        return QStringLiteral("En cours…");
    if (m_flows->scheduled())
        return QStringLiteral("Programmer pour ") + QString::number(m_flows->recipients()) + QStringLiteral(" contact(s)");
    // Nothing remaining means that no campaign is partly sent, so the text gives the whole
    // audience: the numbers of the file, or the net count of the contacts.
    if (m_flows->remaining() < 1) {
        const int n = m_flows->fromFile() ? m_flows->recipients() : m_flows->net();
        return QStringLiteral("Envoyer à ") + QString::number(n) + QStringLiteral(" contact(s)");
    }
    // Capped by what is left. With 700 remaining and a batch of 300 it reads "Envoyer les 300
    // suivants (700 restants)"; with 120 remaining, both numbers are 120.
    return QStringLiteral("Envoyer les ") + QString::number(std::min(m_flows->remaining(), batchSize(m_batchField->text())))
           + QStringLiteral(" suivants (") + QString::number(m_flows->remaining()) + QStringLiteral(" restants)");
}

void SendTemplateSheet::updatePreview()
{
    // A layout item does not own its widget, so both are deleted. This can be done at once, as the
    // page buttons that lead here lie outside the rows.
    while (QLayoutItem* item = m_previewRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Rounds up: if a page held 5 rows, 11 rows would give (11 + 4) / 5 = 3 pages. An empty list
    // gives 0.
    const int pages = int((m_flows->previewRows().size() + kPreviewPageSize - 1) / kPreviewPageSize);
    // Brings the page back into range after "Suivant" on the last page, or when the list has
    // shrunk. The inner max() keeps the upper limit at 0 for an empty list, since clamp() needs it
    // not to be below the lower one.
    m_page = std::clamp(m_page, 0, std::max(0, pages - 1));
    m_previewPart->setVisible(!m_flows->previewRows().isEmpty());
    QWidget* holder = m_previewRows->parentWidget();
    // Runs from the page's first row to its end or the end of the list, whichever comes first, so
    // the last page may be shorter.
    for (qsizetype i = qsizetype(m_page) * kPreviewPageSize;
         i < std::min<qsizetype>(m_flows->previewRows().size(), qsizetype(m_page + 1) * kPreviewPageSize); ++i) {
        auto* row = new QWidget(holder);
        row->setObjectName(QStringLiteral("previewRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
        auto* icon = new QLabel(row);
        theme::ZeryaTheme::follow(icon,
                                  [icon] { icons::setGlyph(icon, u"person", theme::ZeryaTheme::current().hint, 18); });
        h->addWidget(icon);
        auto* label = new QLabel(row);
        label->setObjectName(QStringLiteral("previewLabel"));
        // The label is cut to 220 pixels so that a long name does not push the phone number away;
        // the tooltip keeps it whole.
        label->setText(label->fontMetrics().elidedText(m_flows->previewRows()[i].label, Qt::ElideRight, 220));
        label->setToolTip(m_flows->previewRows()[i].label);
        h->addWidget(label, 1);
        auto* phone = new QLabel(QStringLiteral("+") + m_flows->previewRows()[i].phone, row);
        phone->setObjectName(QStringLiteral("previewPhone"));
        h->addWidget(phone);
        m_previewRows->addWidget(row);
    }
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pages);
    m_pageLabel->setText(QString::number(m_page + 1) + QStringLiteral(" / ") + QString::number(std::max(pages, 1)));
}

// Copies the state of m_flows to the widgets and never writes to it, so any handler may call it,
// as often as it likes.
void SendTemplateSheet::updateView()
{
    // Both calls are needed. Qt refuses to uncheck the checked button of an exclusive pair, so
    // when the source becomes the file, this line does nothing and the next one switches both.
    m_contactsSegment->setChecked(!m_flows->fromFile());
    m_fileSegment->setChecked(m_flows->fromFile());
    m_fileButton->setVisible(m_flows->fromFile());
    m_fileButton->setText(m_flows->numbers().isEmpty()
                              ? QStringLiteral("Choisir un fichier (CSV / XLSX)")
                              : QString::number(m_flows->numbers().size()) + QStringLiteral(" numéro(s) importé(s)"));
    m_contactsPart->setVisible(!m_flows->fromFile());
    m_cityPart->setVisible(!m_flows->cityNames().isEmpty());
    // Only an administrator sees the hint about defining a city; the others just see no city box.
    // m_user is tested first, as it may be unset.
    m_noCityHint->setVisible(m_flows->cityNames().isEmpty() && m_user && m_user->isAdmin());

    m_spinner->setVisible(m_flows->counting());
    if (m_flows->fromFile()) {
        m_summary->setText(QString::number(m_flows->recipients()) + QStringLiteral(" contact(s) recevront le modèle."));
        m_breakdown->hide();
    } else {
        m_summary->setText(QStringLiteral("Total : ") + QString::number(m_flows->total()) + QStringLiteral(" · Recevront : ")
                           + QString::number(m_flows->net()));
        m_breakdown->setText(breakdownLine());
        // The detail line appears only when at least one of its three counts is above zero.
        m_breakdown->setVisible(m_flows->lost() > 0 || m_flows->workers() > 0 || m_flows->noDate() > 0);
    }
    updatePreview();

    m_schedulePart->setVisible(m_flows->scheduled());
    // The locale is fixed to French to match the texts around it, whatever the system's language.
    m_timeButton->setText(m_flows->sendAt() ? QLocale(QLocale::French).toString(*m_flows->sendAt(), QStringLiteral("ddd d MMM · HH:mm"))
                                   : QStringLiteral("Choisir date et heure"));
    // The filters count only for contacts, so the warning needs that source and an active city or
    // age. It also lies inside m_schedulePart, so it stays hidden while scheduling is off.
    m_scheduleWarning->setVisible(!m_flows->fromFile() && (m_flows->city() || m_flows->ageActive()));
    // Batches apply only to sending at once, so the size and its progress vanish when a time is
    // being set.
    m_batchPart->setVisible(!m_flows->scheduled());
    m_batchProgress->setVisible(m_flows->batchRunning());
    m_batchProgress->setText(QString::number(m_flows->sentSoFar()) + QStringLiteral(" envoyé(s) — ")
                             + QString::number(m_flows->remaining()) + QStringLiteral(" restant(s)"));

    const auto& th = theme::ZeryaTheme::current();
    m_sendButton->setText(mainButtonText());
    if (m_flows->sending())
        m_sendButton->setIcon(icons::icon(u"hourglass_top", th.onPrimary, 20));
    else
        m_sendButton->setIcon(icons::icon(m_flows->scheduled() ? u"schedule_send" : u"send", th.onPrimary, 20));
    // A scheduled send needs recipients and a time; a first batch needs at least one recipient; a
    // campaign with people remaining can always go on. While sending, the button stays disabled,
    // in line with the check at the start of send().
    bool enabled = false;
    if (m_flows->sending())
        enabled = false;
    else if (m_flows->scheduled())
        enabled = m_flows->recipients() != 0 && m_flows->sendAt().has_value();
    else if (m_flows->remaining() < 1)
        enabled = (m_flows->fromFile() ? m_flows->recipients() : m_flows->net()) != 0;
    else
        enabled = true;
    m_sendButton->setEnabled(enabled);
}

// ---- opening ----

SendTemplateSheet::Services SendTemplateSheet::defaultServices(const QString& tenantId,
                                                               const std::optional<models::AppUser>& user)
{
    // The lambdas take the tenant's id by value, because they run long after this function has
    // returned. Those that are coroutines build their repository before the first co_await and use
    // no capture after it, so a suspended task does not depend on the lambda still existing.
    Services s;
    s.repository = [] { return data::TemplateRepository(); };
    s.loadStages = [tenantId]() -> QCoro::Task<QStringList> {
        const data::StageRepository stages(tenantId);
        const QList<models::SaleStage> fetched = co_await stages.fetch();
        QStringList names;
        // The names keep the order of the repository, unlike the cities below, which are sorted
        // for the user's language.
        for (const auto& stage : fetched)
            names << stage.name;
        co_return names;
    };
    s.loadCities = [tenantId]() -> QCoro::Task<QStringList> {
        const data::CityRepository cities(tenantId);
        const QList<models::City> fetched = co_await cities.fetch();
        QStringList names;
        for (const auto& city : fetched)
            names << city.name;
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
        co_return names;
    };
    // Only a commercial user passes an assignee, their own uid; for the others, and when there is
    // no user, it stays empty.
    const std::optional<QString> assignee = user && user->isCommercial() ? std::optional<QString>(user->uid) : std::nullopt;
    s.recentRecipients = [tenantId, assignee](std::optional<QString> stage, std::optional<QString> city) {
        return data::recentRecipients(tenantId, std::move(stage), std::move(city), 300, nullptr, assignee);
    };
    s.pickFile = [](QWidget* parent) -> std::optional<PickedFile> {
        const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un fichier"), QString(),
                                                          QStringLiteral("Numéros (*.csv *.xlsx *.xls)"));
        if (path.isEmpty())
            return std::nullopt;
        // Leaves the contents empty and gives the path, so choosing a file does not read it here;
        // readNumberFile() receives the path instead.
        return PickedFile{path, {}, path};
    };
    s.pickDateTime = [](QWidget* parent, QDateTime initial) -> std::optional<QDateTime> {
        const QDate today = now().toLocalTime().date();
        // Offers today and the 365 days after it. Cancelling either the date or the time gives up
        // both, so a date without a time is never returned.
        const std::optional<QDate> day =
            pickDate(parent, QStringLiteral("Choisir date et heure"), initial.date(), today, today.addDays(365));
        if (!day)
            return std::nullopt;
        // The seconds are dropped: a start of 15:20:43 opens the picker at 15:20.
        const std::optional<QTime> time = pickTime(parent, QTime(initial.time().hour(), initial.time().minute()));
        if (!time)
            return std::nullopt;
        return QDateTime(*day, *time);
    };
    s.schedule = [tenantId](data::ScheduledTemplate request) -> QCoro::Task<void> {
        const data::ScheduledMessageRepository scheduled(tenantId);
        co_await scheduled.scheduleTemplate(std::move(request));
    };
    // A filter that is not set is left out of the parameters. The day bounds are tested for
    // presence, not value, so a bound of 0 is still passed on.
    s.previewAudience = [](QWidget* parent, AudienceQuery q) {
        // The preview belongs to the campaigns: it is opened by name.
        QVariantMap params{{QStringLiteral("all"), q.all}, {QStringLiteral("channel"), QStringLiteral("whatsapp")}};
        if (!q.city.isEmpty())
            params.insert(QStringLiteral("city"), q.city);
        if (q.maxDaysOld)
            params.insert(QStringLiteral("maxDaysOld"), *q.maxDaysOld);
        if (q.minDaysOld)
            params.insert(QStringLiteral("minDaysOld"), *q.minDaysOld);
        if (!q.stages.isEmpty())
            params.insert(QStringLiteral("stages"), q.stages);
        ScreenArgs args;
        args.params = std::move(params);
        return openSheet(QStringLiteral("AudiencePreviewDialog"), std::move(args), QPointer<QWidget>(parent));
    };
    return s;
}

QCoro::Task<void> SendTemplateSheet::show(QWidget* from, state::AppContext context, SendTemplateArgs args)
{
    std::optional<models::AppUser> user;
    if (context.auth)
        user = context.auth->user();
    // args.tenantId must be read here, before args is moved into open() on the next line.
    Services services = defaultServices(args.tenantId, user);
    co_await open(from, std::move(args), std::move(user), std::move(services));
}

// Opens the sheet with the services it is given, so another caller can supply its own pickers and
// repositories in place of the defaults from show().
QCoro::Task<void> SendTemplateSheet::open(QWidget* from, SendTemplateArgs args, std::optional<models::AppUser> user,
                                          Services services)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.showDragHandle = true;
    options.heightRange = std::make_pair(0.5, 0.95);
    // The opening widget may be destroyed while the sheet is up. The QPointer then becomes null,
    // and both the height below and feedbackContext() allow for it.
    QPointer<QWidget> feedback(from);
    SheetBuilder builder = [args, user, services, feedback](ZeryaSheet& sheet) -> QWidget* {
        QPointer<ZeryaSheet> guard(&sheet);
        // The content knows its sheet only through this function. The guard makes it do nothing
        // once the sheet is gone, for instance when a send ends after the user has closed it.
        auto* content = new SendTemplateSheet(args, user, services, [guard] {
            if (guard)
                guard->pop();
        });
        content->setFeedbackContext(feedback);
        auto* scroll = new FittingScrollArea();
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        // Starts at 85 % of the height of the window behind: 850 pixels for 1000. Without that
        // widget the sheet keeps its own initial height.
        if (QWidget* window = feedback ? feedback->window() : nullptr)
            sheet.setInitialHeight(int(window->height() * 0.85));
        return scroll;
    };
    co_await showZeryaSheet(from, builder, options);
}

} // namespace zerya::ui
