/*
 * Builds the form that adds contacts by typing one, importing a spreadsheet or, for an
 * administrator of the home tenant, importing Dosra subscribers. The widgets hold only what is
 * typed; file contents, running operations and calls to the data layer belong to an
 * `AddContactsController`, whose `changed` signal makes `updateState()` redraw buttons and labels.
 * Dialogs and file opening come in as replaceable services. A successful save or import posts its
 * message on a widget that outlives the sheet and then closes it, while a failure leaves the form
 * open with its input.
 */
#include "inbox/ui/add_contacts_sheet.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/tasks.h"
#include "base/text.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/models/app_user.h"
#include "common/models/client_phone.h"
#include "common/models/sale_stage.h"
#include "common/theme/zerya_theme.h"
#include "common/theme/zerya_theme.h"
#include "contacts/sector_repository.h"
#include "contacts/stage_repository.h"
#include "inbox/data/inbox_paths.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <utility>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// How long a save waits for new contacts to reach the device.
constexpr qint64 kAddContactsStoredWaitMs = 5000;
// A manual number needs at least this many digits, its country code included.
constexpr qsizetype kAddContactsMinDigits = 8;

// The field's border, red in error: always drawn, so that turning red never
// changes its height.
QString addContactsFieldBorder(const QColor& colour)
{
    return QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(theme::css(colour));
}

// Appends a caption and its edit to `into`, in that order, so calls must follow the order seen on
// screen. The object name is the edit's stable handle, separate from the French caption.
QLineEdit* field(QWidget* parent, const QString& label, const QString& name, QVBoxLayout* into)
{
    auto* caption = new QLabel(label, parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    into->addWidget(caption);
    into->addWidget(edit);
    return edit;
}

// Two columns of fields side by side under `into`.
std::pair<QVBoxLayout*, QVBoxLayout*> sideBySide(QVBoxLayout* into)
{
    // Equal stretch factors give both columns half the width whatever their captions. `addLayout`
    // hands the layouts to their parent, so callers only fill the returned columns.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    into->addLayout(row);
    return {left, right};
}

} // namespace

// The order of construction matters: the controller comes first because the pages read
// `keepInvalid()` from it while being built, then the pages, then the save button. `setMode()`
// comes after them because it refreshes widgets of every page.
AddContactsSheet::AddContactsSheet(const models::AppUser& user, bool homeTenant, QString initialMode,
                                   Services services, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_isAdmin(user.isAdmin())
    , m_homeTenant(homeTenant)
    , m_mode(std::move(initialMode))
    , m_services(std::move(services))
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("AddContactsSheet"));
    // The controller gets the data and file calls. The services that put something on screen,
    // `pickFile`, `pickDate`, `confirmOverwrite` and `openFile`, are called from the sheet itself.
    state::inbox::AddContactsCalls calls;
    calls.functions = m_services.functions;
    calls.parseFile = m_services.parseFile;
    calls.loadSectors = m_services.loadSectors;
    calls.loadStages = m_services.loadStages;
    calls.existing = m_services.existing;
    calls.stored = m_services.stored;
    calls.loadAutoRefresh = m_services.loadAutoRefresh;
    calls.saveAutoRefresh = m_services.saveAutoRefresh;
    calls.templateFolder = m_services.templateFolder;
    m_flows = new state::inbox::AddContactsController(std::move(calls), this);
    // The save button is made after the three pages, so its presence also means that everything
    // `updateState()` touches exists.
    connect(m_flows, &state::inbox::AddContactsController::changed, this, [this] {
        if (m_save)
            updateState();
    });
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Enregistrer des contacts"), this);
    QFont f = title->font();
    f.setBold(true);
    f = theme::ZeryaTheme::scaled(f, 1.2);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Les contacts sont ajoutés à Zerya et enregistrés dans le CRM."), this));

    auto* segments = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    QList<std::pair<QString, QString>> modes{{QStringLiteral("manual"), QStringLiteral("Manuel")},
                                             {QStringLiteral("file"), QStringLiteral("Excel")}};
    // Only the button depends on the user. The subscribers' page is built for everyone, which
    // keeps the stack's indexes fixed and lets `updateState()` use its buttons without checks.
    if (m_isAdmin && m_homeTenant)
        modes.append({QStringLiteral("abonnes"), QStringLiteral("Abonnés Dosra")});
    // The chosen mode is filled; keyboard focus only gets a thin dotted ring.
    const auto segmentStyle = [](const theme::ThemeData& t) {
        // The first `arg` fills %1, %2 and %3 together; each later one fills the lowest number
        // left, so the radius goes to %4, the vertical padding to %5 and the horizontal padding to
        // %6. Reordering the calls would swap them silently.
        return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %4px; padding: %5px %6px; "
                              "background: transparent; outline: none; }"
                              "QPushButton:checked { background: %2; color: %3; border-color: %3; }"
                              "QPushButton:focus { border-style: dotted; }"
                              "QPushButton:checked:focus { border-style: solid; border-width: 2px; }")
            .arg(theme::css(t.divider), theme::css(theme::brandRed(0.12)), theme::css(theme::brandRed()))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    };
    for (const auto& [value, label] : modes) {
        auto* b = new QPushButton(label, this);
        b->setObjectName(QStringLiteral("mode_") + value);
        theme::ZeryaTheme::styleWith(b, segmentStyle);
        b->setCheckable(true);
        b->setChecked(value == m_mode);
        // A button group is exclusive by default: checking one mode unchecks the others.
        group->addButton(b);
        segments->addWidget(b);
        // The handler outlives the local `modes` list that `value` refers to, so it captures its
        // own copy.
        const QString v = value;
        connect(b, &QPushButton::clicked, this, [this, v] { setMode(v); });
    }
    segments->addStretch(1);
    layout->addLayout(segments);

    m_stack = new QStackedWidget(this);
    // The order of these three pages is the index `setMode()` uses: 0 manual, 1 file, 2
    // subscribers.
    m_stack->addWidget(buildManual());
    m_stack->addWidget(buildFile());
    m_stack->addWidget(buildAbonnes());
    // The form scrolls here, between the mode switch and the save button,
    // which stays in view.
    m_formScroll = new QScrollArea(this);
    m_formScroll->setObjectName(QStringLiteral("contactsForm"));
    m_formScroll->setFrameShape(QFrame::NoFrame);
    // The form follows the viewport's width, so wrapped labels break there instead of needing the
    // horizontal bar, which is turned off.
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formScroll->setWidget(m_stack);
    layout->addWidget(m_formScroll, 1);

    m_save = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("saveContacts"));
    m_save->setIcon(icons::icon(u"save", palette().buttonText().color(), 18));
    connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
    layout->addWidget(m_save);
    // Room under the save button for a message of the sheet, so it never covers the button.
    m_snackRoom = new QWidget(this);
    m_snackRoom->setObjectName(QStringLiteral("snackRoom"));
    m_snackRoom->setFixedHeight(0);
    layout->addWidget(m_snackRoom);
    // `submit()` treats every mode but "manual" as a file save, so an unrecognised name has to
    // become "manual" here.
    if (m_mode != u"file" && m_mode != u"abonnes")
        m_mode = QStringLiteral("manual");
    setMode(m_mode);
    loadAll();
}

// Builds the typed-contact page. The sector and stage lists start empty and are filled by
// `loadAll()` when their calls answer.
QWidget* AddContactsSheet::buildManual()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    m_phone = field(page, QStringLiteral("Numéro (avec indicatif, ex. 243900000000)"), QStringLiteral("phone"), v);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setStyleSheet(addContactsFieldBorder(Qt::transparent));
    m_phoneError = reservedFieldError(QStringLiteral("phoneError"), page);
    // `field()` only appends, so the error label is placed by index to sit directly under the
    // number.
    v->insertWidget(v->indexOf(m_phone) + 1, m_phoneError);
    // Typing can only remove the error; `submit()` is what raises it. "+243 90 00" has 7 digits
    // and keeps the error, and the eighth digit clears it.
    connect(m_phone, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (asciiDigitsOf(text).size() >= kAddContactsMinDigits)
            clearFieldError(m_phone, m_phoneError);
    });
    m_name = field(page, QStringLiteral("Nom du contact"), QStringLiteral("name"), v);
    m_company = field(page, QStringLiteral("Nom de l'entreprise"), QStringLiteral("company"), v);
    m_company->setPlaceholderText(QStringLiteral("Ets Lumière SARL"));
    v->addWidget(new QLabel(QStringLiteral("Secteur d'activité"), page));
    m_sector = new QComboBox(page);
    m_sector->setObjectName(QStringLiteral("sector"));
    v->addWidget(m_sector);
    m_stageBox = new QWidget(page);
    auto* sv = new QVBoxLayout(m_stageBox);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->addWidget(new QLabel(QStringLiteral("Étape de vente"), m_stageBox));
    m_stage = new QComboBox(m_stageBox);
    m_stage->setObjectName(QStringLiteral("stage"));
    sv->addWidget(m_stage);
    auto* help = new QLabel(QStringLiteral("Où en est ce prospect ? Alimente l'entonnoir et les objectifs."), m_stageBox);
    help->setWordWrap(true);
    sv->addWidget(help);
    // Stays hidden until `loadAll()` receives at least one stage. Until then the combo has no item
    // and `submit()` reads an empty stage from it.
    m_stageBox->setVisible(false);
    v->addWidget(m_stageBox);
    const auto [callColumn, mailColumn] = sideBySide(v);
    m_telAppel = field(page, QStringLiteral("Téléphone d'appel"), QStringLiteral("telAppel"), callColumn);
    m_email = field(page, QStringLiteral("Email"), QStringLiteral("email"), mailColumn);
    m_address = field(page, QStringLiteral("Adresse"), QStringLiteral("address"), v);
    auto* dosra = new QWidget(page);
    auto* dv = new QVBoxLayout(dosra);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->addWidget(new QLabel(QStringLiteral("Abonnement Dosra"), dosra));
    const auto [idmColumn, endColumn] = sideBySide(dv);
    m_idm = field(dosra, QStringLiteral("Idm client"), QStringLiteral("idm"), idmColumn);
    m_finAbonnement = field(dosra, QStringLiteral("Fin d'abonnement"), QStringLiteral("finAbonnement"), endColumn);
    m_finAbonnement->setPlaceholderText(QStringLiteral("AAAA-MM-JJ"));
    // Read-only, so the text comes from the date picker alone and keeps the yyyy-MM-dd form that
    // `pickFinAbonnement()` parses back.
    m_finAbonnement->setReadOnly(true);
    // `QLineEdit` has no clicked signal; the filter lets a click anywhere in the field open the
    // picker.
    m_finAbonnement->installEventFilter(this);
    // One trailing action does two jobs: it opens the picker while the field is empty and clears
    // the date once there is one. The icon is set by `updateFinAbonnementAction()`.
    m_finAbonnementAction = m_finAbonnement->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_finAbonnementAction->setObjectName(QStringLiteral("finAbonnementAction"));
    connect(m_finAbonnementAction, &QAction::triggered, this, [this] {
        if (m_finAbonnement->text().isEmpty())
            pickFinAbonnement();
        else
            clearFinAbonnement();
    });
    connect(m_finAbonnement, &QLineEdit::textChanged, this, [this] { updateFinAbonnementAction(); });
    // Its grey follows the look.
    theme::ZeryaTheme::follow(m_finAbonnementAction, [this] { updateFinAbonnementAction(); });
    m_amount = field(dosra, QStringLiteral("Montant d'abonnement (USD / mois)"), QStringLiteral("amount"), dv);
    m_amount->setPlaceholderText(QStringLiteral("12"));
    dosra->setObjectName(QStringLiteral("dosraFields"));
    // Hidden rather than left out for other tenants: `submit()` reads these fields without checks
    // and gets empty strings.
    dosra->setVisible(m_homeTenant);
    v->addWidget(dosra);
    v->addStretch(1);
    return page;
}

// Called once for the file page and once for the subscribers' page. Both boxes show the single
// setting held by the controller, so a change in one has to be carried to the other.
QWidget* AddContactsSheet::keepInvalidTile()
{
    auto* tile = new QWidget(this);
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(QStringLiteral("Importer les fiches au numéro invalide (à corriger)"), tile);
    box->setObjectName(QStringLiteral("keepInvalid"));
    // Set before the handler is connected, so showing the current value does not write it back.
    box->setChecked(m_flows->keepInvalid());
    auto* line = new QLabel(QStringLiteral("Elles sont créées avec la mention « Numéro invalide » et le numéro lu tel "
                                           "quel. Aucun message WhatsApp ne leur est envoyé tant que leur numéro n'a "
                                           "pas été corrigé."),
                            tile);
    line->setObjectName(QStringLiteral("keepInvalidLine"));
    line->setWordWrap(true);
    // Aligned with the box's text, under it.
    line->setIndent(box->style()->pixelMetric(QStyle::PM_IndicatorWidth)
                    + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    v->addWidget(box);
    v->addWidget(line);
    // Setting another box fires its own `toggled`, which runs this handler again with the same
    // value. That nested run finds the boxes agreeing or brings them to agree, and the chain ends
    // there.
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        m_flows->setKeepInvalid(on);
        for (QCheckBox* other : m_keepInvalidBoxes)
            if (other->isChecked() != on)
                other->setChecked(on);
    });
    // The handlers read this list when they run, so the first box also reaches the one added
    // later.
    m_keepInvalidBoxes.append(box);
    return tile;
}

// Builds the spreadsheet page: template download, file choice, then the outcome of the reading.
// The count, columns and stage choice appear once there is something to show.
QWidget* AddContactsSheet::buildFile()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* tpl = new QPushButton(QStringLiteral("Télécharger le modèle Excel"), page);
    tpl->setObjectName(QStringLiteral("downloadTemplate"));
    tpl->setIcon(icons::icon(u"download", palette().buttonText().color(), 18));
    connect(tpl, &QPushButton::clicked, this, [this] { downloadTemplate(); });
    v->addWidget(tpl);
    m_templateButton = tpl;
    m_fileButton = new QPushButton(QStringLiteral("Choisir un fichier (CSV / XLSX)"), page);
    m_fileButton->setObjectName(QStringLiteral("pickFile"));
    m_fileButton->setIcon(icons::icon(u"upload_file", palette().buttonText().color(), 18));
    connect(m_fileButton, &QPushButton::clicked, this, &AddContactsSheet::pickFile);
    v->addWidget(m_fileButton);
    // Reading a file or writing the template: busy, without a known end.
    m_fileProgress = new QProgressBar(page);
    m_fileProgress->setObjectName(QStringLiteral("fileProgress"));
    // An equal minimum and maximum of 0 is how `QProgressBar` shows a moving busy bar.
    m_fileProgress->setRange(0, 0);
    m_fileProgress->setTextVisible(false);
    m_fileProgress->setVisible(false);
    v->addWidget(m_fileProgress);
    m_count = new QLabel(page);
    m_count->setObjectName(QStringLiteral("contactCount"));
    QFont bold = m_count->font();
    bold.setBold(true);
    m_count->setFont(bold);
    v->addWidget(m_count);
    m_columns = new QLabel(page);
    m_columns->setObjectName(QStringLiteral("contactColumns"));
    m_columns->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_columns, theme::TextRole::hint);
    v->addWidget(m_columns);
    m_fileStageBox = new QWidget(page);
    auto* sv = new QVBoxLayout(m_fileStageBox);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->addWidget(new QLabel(QStringLiteral("Étape de vente des contacts importés"), m_fileStageBox));
    m_fileStage = new QComboBox(m_fileStageBox);
    m_fileStage->setObjectName(QStringLiteral("fileStage"));
    sv->addWidget(m_fileStage);
    // Shown by `loadAll()` together with the manual page's stage box, from the same list.
    m_fileStageBox->setVisible(false);
    v->addWidget(m_fileStageBox);
    v->addWidget(keepInvalidTile());
    auto* note = new QLabel(importNote(), page);
    note->setObjectName(QStringLiteral("importNote"));
    note->setWordWrap(true);
    v->addWidget(note);
    v->addStretch(1);
    return page;
}

// Builds the page for subscribers. Its two buttons start their own operations, which is why the
// shared save button is hidden in this mode.
QWidget* AddContactsSheet::buildAbonnes()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* text = new QLabel(
        QStringLiteral("Importe tous les abonnés Dosra : les fiches au statut Client sont placées à l'étape gagnante du "
                       "pipeline, les autres à l'étape Prospects Dosra. Chaque fiche reçoit son idm, sa date de fin et "
                       "son montant d'abonnement, l'entreprise, le secteur, l'adresse et l'e-mail. Relançable sans "
                       "risque : une fiche existante est complétée, jamais écrasée par du vide, et une étape déjà posée "
                       "n'est pas déplacée."),
        page);
    text->setWordWrap(true);
    v->addWidget(text);
    v->addWidget(keepInvalidTile());
    m_importButton = new QPushButton(QStringLiteral("Importer les abonnés Dosra"), page);
    m_importButton->setObjectName(QStringLiteral("importSubscribers"));
    m_importButton->setIcon(icons::icon(u"cloud_download", palette().buttonText().color(), 18));
    connect(m_importButton, &QPushButton::clicked, this, [this] { importSubscribers(); });
    v->addWidget(m_importButton);
    m_refreshButton = new QPushButton(QStringLiteral("🔄 Actualiser les infos entreprise depuis Dosra"), page);
    m_refreshButton->setObjectName(QStringLiteral("refreshInfos"));
    m_refreshButton->setIcon(icons::icon(u"sync", palette().buttonText().color(), 18));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refreshInfos(); });
    v->addWidget(m_refreshButton);
    m_autoRefresh = new QCheckBox(QStringLiteral("Actualisation automatique (toutes les 48 h)"), page);
    m_autoRefresh->setObjectName(QStringLiteral("autoRefresh"));
    v->addWidget(m_autoRefresh);
    auto* line = new QLabel(QStringLiteral("Entreprise, adresse, e-mail et téléphone d'appel sont resynchronisés depuis "
                                           "Dosra toutes les 48 heures."),
                            page);
    line->setWordWrap(true);
    v->addWidget(line);
    // `clicked` fires for the user's action only. `setChecked()`, used by `loadAll()` and by the
    // rollback below, does not emit it, so neither triggers another save.
    connect(m_autoRefresh, &QCheckBox::clicked, this, [this](bool on) {
        QCoro::connect(m_flows->saveAutoRefresh(on), this, [this, on](const QString& failure) {
            if (failure.isEmpty())
                return;
            // The box has already changed by the time the save fails; turning it back keeps it
            // showing the value that was stored.
            m_autoRefresh->setChecked(!on);
            snack(QStringLiteral("Réglage non enregistré : ") + failure);
        });
    });
    v->addStretch(1);
    return page;
}

void AddContactsSheet::setMode(const QString& mode)
{
    m_mode = mode;
    // Any name other than "file" and "abonnes" shows page 0, the manual one.
    m_stack->setCurrentIndex(mode == u"file" ? 1 : mode == u"abonnes" ? 2 : 0);
    updateState();
}

// Recomputes every dependent widget from the mode and the controller's flags, keeping no state of
// its own. It can run at any moment and any number of times, but needs all three pages built.
void AddContactsSheet::updateState()
{
    m_save->setVisible(m_mode != u"abonnes");
    // Set before the visibility is decided below, which tests this label's text.
    m_columns->setText(m_flows->columnsText());
    const bool saving = m_flows->saving();
    const bool reading = m_flows->reading();
    const bool writingTemplate = m_flows->writingTemplate();
    const bool importing = m_flows->importing();
    const bool refreshing = m_flows->refreshing();
    const QString& fileName = m_flows->fileName();
    const qsizetype toSend = contacts().size();
    // A file save needs at least one contact and no reading in progress: with 12 contacts loaded
    // the button works, and it goes grey while another file is read. A manual save is only held
    // back by a running one, since the number is checked in `submit()`.
    m_save->setEnabled(!saving && (m_mode != u"file" || (toSend > 0 && !reading)));
    m_save->setText(saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    m_count->setVisible(toSend > 0);
    m_columns->setVisible(toSend > 0 && !m_columns->text().isEmpty());
    m_count->setText(QStringLiteral("%1 contact(s) détecté(s).").arg(toSend));
    // The chosen file's name replaces the caption, so the button also tells which file is loaded.
    m_fileButton->setText(fileName.isEmpty() ? QStringLiteral("Choisir un fichier (CSV / XLSX)") : fileName);
    m_fileButton->setEnabled(!reading);
    m_templateButton->setEnabled(!writingTemplate);
    // Both operations share the bar, so it stays until neither is running.
    m_fileProgress->setVisible(reading || writingTemplate);
    m_importButton->setEnabled(!importing);
    m_importButton->setText(importing ? QStringLiteral("Import en cours…") : QStringLiteral("Importer les abonnés Dosra"));
    // A refresh also waits for a running import to end.
    m_refreshButton->setEnabled(!refreshing && !importing);
    m_refreshButton->setText(refreshing ? QStringLiteral("Actualisation en cours…")
                                          : QStringLiteral("🔄 Actualiser les infos entreprise depuis Dosra"));
}

void AddContactsSheet::snack(const QString& text, int ms)
{
    showSnack(text, SnackKind::Info, ms);
}

// Shows a message inside the sheet and makes room for it under the save button. Returns null,
// leaving the layout alone, when no bar was made.
SnackBar* AddContactsSheet::showSnack(const QString& text, SnackKind kind, int ms, bool closeButton)
{
    SnackBar* bar = SnackBar::showMessage(this, text, kind, ms, closeButton);
    if (!bar)
        return nullptr;
    // The bar sits at the bottom of the sheet's window: the button moves up
    // above it while it shows.
    m_snackRoom->setFixedHeight(bar->height() + 16);
    // The room collapses when the bar is destroyed, which can also happen while the sheet itself
    // is being torn down. The context object and the guarded pointer both keep the handler from
    // touching a deleted widget.
    QPointer<QWidget> room(m_snackRoom);
    connect(bar, &QObject::destroyed, m_snackRoom, [room] {
        if (room)
            room->setFixedHeight(0);
    });
    return bar;
}

QWidget* AddContactsSheet::messageHost() const
{
    // The sheet closes after a success: its message goes to what stays.
    if (ZeryaSheet* sheet = ZeryaSheet::of(this); sheet && sheet->parentWidget())
        return sheet->parentWidget();
    // Used when the form stands outside a sheet, or in a sheet that has no parent.
    return window();
}

void AddContactsSheet::showFieldError(QLineEdit* edit, QLabel* label, const QString& text)
{
    label->setText(text);
    label->show();
    // This property is the record that the field is in error; `clearFieldError()` does nothing
    // without it.
    edit->setProperty("error", true);
    edit->setStyleSheet(addContactsFieldBorder(theme::brandRed()));
    // The label lays out on the next pass; bring the field and its error into view then.
    if (QWidget* page = edit->parentWidget(); page && page->layout())
        page->layout()->activate();
    // Applies the new size now: the scroll area would otherwise work out the positions below from
    // a form without its error line.
    m_formScroll->widget()->adjustSize();
    m_formScroll->ensureWidgetVisible(label, 0, theme::space::m);
    // The field comes last so that it wins if both do not fit in the viewport.
    m_formScroll->ensureWidgetVisible(edit, 0, theme::space::m);
    edit->setFocus(Qt::OtherFocusReason);
}

// Runs on each keystroke once the number is long enough, so it returns at once unless an error is
// showing; reapplying a style sheet every time would be needless work.
void AddContactsSheet::clearFieldError(QLineEdit* edit, QLabel* label)
{
    if (!edit->property("error").toBool())
        return;
    edit->setProperty("error", false);
    edit->setStyleSheet(addContactsFieldBorder(Qt::transparent));
    label->hide();
}

// The column names come from the repository's own list, so the note follows it when a column is
// added or renamed. Only "Fin abonnement" gets its accepted date formats appended.
QString AddContactsSheet::importNote()
{
    QStringList columns;
    for (const QString& title : data::ContactRepository::columnTitles())
        columns << (title == u"Fin abonnement" ? title + QStringLiteral(" (AAAA-MM-JJ ou JJ/MM/AAAA)") : title);
    return QStringLiteral("Le numéro WhatsApp identifie le contact : indiquez-le sur chaque ligne. Sans numéro valable, "
                          "la fiche est tout de même créée si l'option ci-dessus est cochée, puis signalée pour "
                          "correction. Colonnes reconnues : %1. Une cellule vide reste vide : rien d'existant n'est "
                          "effacé. Sans ligne d'en-tête, seuls le numéro et le nom sont devinés.")
        .arg(columns.join(QStringLiteral(", ")));
}

// Adds up the margins, each item's hint and the spacing to get the height at which the current
// page needs no scrolling. An `available` of 0 or less means no limit.
int AddContactsSheet::fittingHeight(int available) const
{
    // The form's own height, not its scroll area's (which caps its hint at a few lines).
    const QMargins m = layout()->contentsMargins();
    int wanted = m.top() + m.bottom();
    for (int i = 0; i < layout()->count(); ++i) {
        QLayoutItem* item = layout()->itemAt(i);
        // The current page is measured, not the stack, whose hint is that of its largest page and
        // would leave a gap under a shorter one.
        if (item->widget() == m_formScroll)
            wanted += m_stack->currentWidget()->sizeHint().height() + 2 * m_formScroll->frameWidth();
        else if (!item->isEmpty())
            wanted += item->sizeHint().height();
        wanted += layout()->spacing();
    }
    wanted += static_cast<int>(ZeryaSheet::kCrossClearance) + 8;
    // A wanted height of 900 with 700 available gives 700; with 0 available it stays 900.
    return available > 0 ? std::min(available, wanted) : wanted;
}

// Starts the loads without waiting for them: the form is usable at once and each answer fills its
// own widgets. Passing `this` as context drops an answer that arrives after the sheet is gone.
void AddContactsSheet::loadAll()
{
    // Side by side: a slow sector list must not hold back the stages.
    QCoro::connect(m_flows->loadSectors(), this, [this](const QStringList& list) {
        m_sector->addItems(list);
        // Adding items to an empty combo selects the first one, which would give every contact a
        // sector nobody picked. With index -1, `submit()` reads an empty text.
        m_sector->setCurrentIndex(-1); // nothing chosen at first
    });
    QCoro::connect(m_flows->loadStages(), this, [this](const QStringList& list) {
        // Without stages both choices stay hidden and their combos empty, so the saves receive an
        // empty stage.
        if (list.isEmpty())
            return;
        // The label is for display and the attached data is what gets saved. This entry is
        // selected by default and carries an empty stage.
        m_stage->addItem(QStringLiteral("— Hors pipeline —"), QString());
        // An invalid variant converts to an empty string, so `saveFile()` receives no stage for
        // the whole file when the column is to decide.
        m_fileStage->addItem(QStringLiteral("Selon la colonne « Étape de vente » du fichier"), QVariant());
        for (const QString& s : list) {
            m_stage->addItem(s, s);
            // The prefix is in the label only: choosing "Tous → Gagné" passes "Gagné".
            m_fileStage->addItem(QStringLiteral("Tous → ") + s, s);
        }
        m_stageBox->setVisible(true);
        m_fileStageBox->setVisible(true);
    });
    // The same condition as for the subscribers' mode button, so nobody else's sheet asks for this
    // setting.
    if (m_isAdmin && m_homeTenant)
        QCoro::connect(m_flows->loadAutoRefresh(), this, [this](std::optional<bool> on) {
            // An unset value means there is no known setting, and the box is left as it is.
            if (on)
                m_autoRefresh->setChecked(*on);
        });
}

void AddContactsSheet::pickFile()
{
    // One reading at a time: a second file is refused until the first is done. Without a picker
    // service the button does nothing.
    if (!m_services.pickFile || m_flows->reading())
        return;
    std::optional<PickedFile> file = m_services.pickFile(this);
    if (!file)
        return;
    // An empty text means the file was read; anything else is the reason to show.
    QCoro::connect(m_flows->readFile(std::move(*file)), this, [this](const QString& problem) {
        if (!problem.isEmpty())
            snack(problem);
    });
}

QCoro::Task<void> AddContactsSheet::downloadTemplate()
{
    // The button is disabled while a template is written, but this check also covers a call that
    // comes by another way.
    if (m_flows->writingTemplate())
        co_return;
    const state::inbox::ContactsCallOutcome written = co_await m_flows->writeTemplate();
    // The outcome's `text` has two meanings: the reason when it failed, the written file's path
    // when it succeeded.
    if (!written.ok) {
        snack(QStringLiteral("Modèle indisponible : ") + written.text);
        co_return;
    }
    snack(QStringLiteral("Modèle enregistré : ") + written.text);
    if (m_services.openFile)
        m_services.openFile(written.text);
}

QString AddContactsSheet::invalidNotice(int invalid)
{
    return state::inbox::AddContactsController::invalidNotice(invalid);
}

// Saves the file's contacts or the typed one, both ending in `endSave()`. The typed path checks
// the number, looks for an existing contact and asks before updating it; an early return at any of
// these steps saves nothing and leaves the form as typed.
QCoro::Task<void> AddContactsSheet::submit()
{
    if (m_mode != u"manual") {
        // The stage is read from the item's data, so "by the file's column" arrives as an empty
        // string.
        const state::inbox::ContactsCallOutcome saved =
            co_await m_flows->saveFile(m_overwrite, m_fileStage->currentData().toString());
        endSave(saved);
        co_return;
    }
    // Spaces and punctuation do not count: "+243 900-000-000" becomes "243900000000", 12 digits.
    const QString digits = asciiDigitsOf(m_phone->text());
    if (digits.size() < kAddContactsMinDigits) {
        showFieldError(m_phone, m_phoneError,
                       QStringLiteral("Indiquez au moins 8 chiffres, avec l'indicatif du pays (ex. 243900000000)."));
        snack(QStringLiteral("Numéro invalide."));
        co_return;
    }
    clearFieldError(m_phone, m_phoneError);
    const std::optional<QString> existing = co_await m_flows->existingName(digits);
    if (existing) {
        // Without a confirmation service the answer counts as no, so an existing contact is never
        // updated unasked.
        if (!m_services.confirmOverwrite || !m_services.confirmOverwrite(this, *existing))
            co_return;
        m_overwrite = true;
    }
    state::inbox::TypedContact contact;
    contact.digits = digits;
    contact.name = m_name->text().trimmed();
    contact.company = m_company->text().trimmed();
    data::ContactExtras& extras = contact.extras;
    extras.telAppel = m_telAppel->text().trimmed();
    extras.email = m_email->text().trimmed();
    extras.adresse = m_address->text().trimmed();
    extras.secteur = m_sector->currentText();
    // The data and not the shown text, otherwise "— Hors pipeline —" would be saved as a stage
    // name.
    extras.stage = m_stage->currentData().toString();
    extras.idmClient = m_idm->text().trimmed();
    extras.finAbonnement = m_finAbonnement->text().trimmed();
    // A decimal comma becomes a point: "12,5" is saved as "12.5".
    extras.montantAbonnement = m_amount->text().trimmed().replace(u',', u'.');
    extras.overwrite = m_overwrite;
    const state::inbox::ContactsCallOutcome saved = co_await m_flows->saveTyped(std::move(contact));
    endSave(saved);
}

// A failure is shown inside the sheet, which stays open so that nothing has to be typed again. A
// success closes it.
void AddContactsSheet::endSave(const state::inbox::ContactsCallOutcome& outcome)
{
    if (!outcome.ok) {
        showSnack(outcome.text, SnackKind::Failure);
        return;
    }
    // Posted before closing, because `messageHost()` finds its place through the sheet that is
    // about to go. It stays 10 seconds instead of 4 when some numbers were invalid, since there is
    // more to read.
    SnackBar::showMessage(messageHost(), outcome.text, SnackKind::Success, outcome.invalid == 0 ? 4000 : 10000);
    if (m_close)
        m_close();
}

// Ends like a save: a failure keeps the sheet open, a success closes it after posting the message
// outside. That message lasts 10 seconds and has a close button.
QCoro::Task<void> AddContactsSheet::importSubscribers()
{
    const state::inbox::ContactsCallOutcome imported = co_await m_flows->importSubscribers();
    if (!imported.ok) {
        showSnack(imported.text, SnackKind::Failure);
        co_return;
    }
    SnackBar::showMessage(messageHost(), imported.text, SnackKind::Success, 10000, true);
    if (m_close)
        m_close();
}

// The sheet stays open either way, so both messages are shown within it, unlike those of an
// import.
QCoro::Task<void> AddContactsSheet::refreshInfos()
{
    const state::inbox::ContactsCallOutcome refreshed = co_await m_flows->refreshInfos();
    if (refreshed.ok)
        showSnack(refreshed.text, SnackKind::Success, 8000, true);
    else
        showSnack(refreshed.text, SnackKind::Failure);
}

// Opens the date picker when the left button is released over the end-date field. The event type
// is tested before the cast, which is valid only for mouse events.
bool AddContactsSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_finAbonnement && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pickFinAbonnement();
        // Consumes the release, so the line edit does not also handle it once the picker has
        // closed.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the icon in step with what a click on it does: a cross while there is a date to clear, a
// calendar while the field is empty.
void AddContactsSheet::updateFinAbonnementAction()
{
    const bool filled = !m_finAbonnement->text().isEmpty();
    m_finAbonnementAction->setIcon(
        icons::icon(filled ? QStringView(u"clear") : QStringView(u"calendar_today"),
                    theme::ZeryaTheme::current().hint, 20));
    m_finAbonnementAction->setToolTip(filled ? QStringLiteral("Effacer la date") : QString());
}

void AddContactsSheet::pickFinAbonnement()
{
    if (!m_services.pickDate)
        return;
    const QDate today = zerya::now().toLocalTime().date();
    // An empty or unreadable text gives an invalid date, and the picker then opens on today.
    const QDate typed = QDate::fromString(m_finAbonnement->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    // The range runs on whole years around today: in 2025 it goes from 1 January 2020 to 1 January
    // 2031, so 2030 is the last full year offered.
    const QDate first(today.year() - 5, 1, 1);
    const QDate last(today.year() + 6, 1, 1);
    const std::optional<QDate> chosen =
        m_services.pickDate(this, QStringLiteral("Fin d'abonnement"), typed.isValid() ? typed : today, first, last);
    // Cancelling keeps the date already in the field.
    if (chosen && chosen->isValid())
        m_finAbonnement->setText(chosen->toString(QStringLiteral("yyyy-MM-dd")));
}

void AddContactsSheet::clearFinAbonnement()
{
    // Clearing emits `textChanged`, which brings back the calendar icon.
    m_finAbonnement->clear();
}

// Fills in the services used by the running application. The lambdas outlive this call, so they
// capture a copy of the tenant id and nothing from `user` itself.
AddContactsSheet::Services AddContactsSheet::defaultServices(const models::AppUser& user)
{
    Services s;
    s.pickFile = [](QWidget* parent) -> std::optional<PickedFile> {
        const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un fichier"), QString(),
                                                          QStringLiteral("Contacts (*.csv *.xlsx *.xls)"));
        // An empty path is how the file dialog reports a cancel.
        if (path.isEmpty())
            return std::nullopt;
        return PickedFile{QFileInfo(path).fileName(), {}, path};
    };
    const QString tenant = user.tenantId;
    // Without a tenant the workspace services stay unset, so no repository is opened on an empty
    // id.
    if (!tenant.isEmpty()) {
        s.loadSectors = [tenant]() -> QCoro::Task<QStringList> {
            // The captured tenant is read only here, before the first await; afterwards the
            // coroutine uses the repository held in its own frame.
            data::SectorRepository repository(tenant);
            try {
                co_await repository.ensureDefaults();
            } catch (...) {
                // Seeding is best effort; the list reads what there is.
            }
            // Outside the try on purpose: a failed seeding is ignored, but a failed read reaches
            // the caller.
            const QStringList names = co_await repository.fetch();
            co_return names;
        };
        s.loadStages = [tenant]() -> QCoro::Task<QStringList> {
            // Unlike the sectors, stages are only read here and not seeded; the names keep the
            // order the repository gives.
            data::StageRepository repository(tenant);
            const QList<models::SaleStage> stages = co_await repository.fetch();
            QStringList names;
            for (const auto& stage : stages)
                names << stage.name;
            co_return names;
        };
        s.existing = [tenant](QString digits) { return data::ContactRepository::existingContactName(tenant, digits); };
        s.stored = [tenant](QStringList ids) {
            return data::ContactRepository::waitForLocalContacts(tenant, std::move(ids), kAddContactsStoredWaitMs);
        };
        s.loadAutoRefresh = [tenant] { return data::ContactRepository::dosraAutoRefresh(tenant); };
        s.saveAutoRefresh = [tenant](bool on) { return data::ContactRepository::setDosraAutoRefresh(tenant, on); };
    }
    s.confirmOverwrite = [](QWidget* parent, const QString& name) {
        QMessageBox box(parent);
        box.setWindowTitle(QStringLiteral("Contact déjà enregistré"));
        box.setText(QStringLiteral("Le numéro saisi appartient déjà à « %1 ». Voulez-vous mettre à jour sa fiche avec les "
                                   "informations que vous venez de saisir ?\n\nLes champs laissés vides ne seront pas "
                                   "effacés.")
                        .arg(name));
        box.addButton(QStringLiteral("Ne rien changer"), QMessageBox::RejectRole);
        auto* yes = box.addButton(QStringLiteral("Mettre à jour"), QMessageBox::AcceptRole);
        runOverWindow(box);
        // Only the update button counts as a yes. Escape or closing the window ends on the
        // rejecting button, so it leaves the contact unchanged.
        return box.clickedButton() == yes;
    };
    s.pickDate = [](QWidget* parent, const QString& title, QDate initial, QDate first,
                    QDate last) -> std::optional<QDate> { return pickDate(parent, title, initial, first, last); };
    // `fromLocalFile` builds a proper file URL from a path with spaces or a drive letter, which
    // parsing the plain string as a URL would not.
    s.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return s;
}

// The application's way in, with the default services; `open()` takes them as a parameter so that
// others can be supplied.
QCoro::Task<void> AddContactsSheet::show(QWidget* context, const models::AppUser& user, bool homeTenant,
                                         QString initialMode)
{
    Services services = defaultServices(user);
    co_await open(context, user, homeTenant, initialMode, services);
}

QCoro::Task<void> AddContactsSheet::open(QWidget* context, const models::AppUser& user, bool homeTenant,
                                         QString initialMode, Services services)
{
    // A coroutine does not copy what its reference parameters point to, so the builder gets its
    // own user, which stays valid however late it runs.
    const models::AppUser copy = user;
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = [copy, homeTenant, initialMode, services](ZeryaSheet& sheet) -> QWidget* {
        // The form calls its close function after an awaited save, when the sheet may already be
        // gone; the guarded pointer then makes it do nothing.
        QPointer<ZeryaSheet> s(&sheet);
        auto* content = new AddContactsSheet(copy, homeTenant, initialMode, services, [s] {
            if (s)
                s->pop();
        });
        // The whole window's height: the form grows as its lists load and
        // its errors show, and switching modes must not squeeze it.
        const QWidget* owner = sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr;
        // Falls back to the form's own height, without a cap, when there is no owner window or it
        // has no height yet.
        sheet.setInitialHeight(owner && owner->height() > 0 ? owner->height() : content->fittingHeight(0));
        return content;
    };
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
