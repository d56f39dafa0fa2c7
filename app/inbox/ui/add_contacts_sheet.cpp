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

// How long the sheet waits for new contacts to reach the device, and for
// how many of a file's.
constexpr qint64 kAddContactsStoredWaitMs = 5000;
constexpr qsizetype kAddContactsStoredAtMost = 200;
// A manual number needs at least this many digits, its country code included.
constexpr qsizetype kAddContactsMinDigits = 8;

// How the file's columns were read, under the count of contacts.
QString columnsText(const data::ColumnsRead& columns, bool customReader)
{
    if (customReader)
        return {};
    if (!columns.header)
        return QStringLiteral("Pas de ligne d'en-tête : seuls le numéro WhatsApp et le nom sont lus.");
    QString out = QStringLiteral("Colonnes lues : ") + columns.read.join(QStringLiteral(", ")) + u'.';
    if (!columns.ignored.isEmpty())
        out += QStringLiteral("\nNon importées (colonne inconnue) : ") + columns.ignored.join(QStringLiteral(", ")) + u'.';
    return out;
}

int countOf(const QVariantMap& reply, const QString& key)
{
    return static_cast<int>(reply.value(key).toDouble());
}

// The field's border, red in error: always drawn, so that turning red never
// changes its height.
QString addContactsFieldBorder(const QColor& colour)
{
    return QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(theme::css(colour));
}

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

AddContactsSheet::AddContactsSheet(const models::AppUser& user, bool homeTenant, QString initialMode,
                                   Services services, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_isAdmin(user.isAdmin())
    , m_homeTenant(homeTenant)
    , m_mode(std::move(initialMode))
    , m_services(std::move(services))
    , m_close(std::move(close))
    , m_repository(m_services.functions)
{
    setObjectName(QStringLiteral("AddContactsSheet"));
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
    if (m_isAdmin && m_homeTenant)
        modes.append({QStringLiteral("abonnes"), QStringLiteral("Abonnés Dosra")});
    // The chosen mode is filled; keyboard focus only gets a thin dotted ring.
    const auto segmentStyle = [](const theme::ThemeData& t) {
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
        group->addButton(b);
        segments->addWidget(b);
        const QString v = value;
        connect(b, &QPushButton::clicked, this, [this, v] { setMode(v); });
    }
    segments->addStretch(1);
    layout->addLayout(segments);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(buildManual());
    m_stack->addWidget(buildFile());
    m_stack->addWidget(buildAbonnes());
    // The form scrolls here, between the mode switch and the save button,
    // which stays in view.
    m_formScroll = new QScrollArea(this);
    m_formScroll->setObjectName(QStringLiteral("contactsForm"));
    m_formScroll->setFrameShape(QFrame::NoFrame);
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
    if (m_mode != u"file" && m_mode != u"abonnes")
        m_mode = QStringLiteral("manual");
    setMode(m_mode);
    loadAll();
}

QWidget* AddContactsSheet::buildManual()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    m_phone = field(page, QStringLiteral("Numéro (avec indicatif, ex. 243900000000)"), QStringLiteral("phone"), v);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setStyleSheet(addContactsFieldBorder(Qt::transparent));
    m_phoneError = reservedFieldError(QStringLiteral("phoneError"), page);
    v->insertWidget(v->indexOf(m_phone) + 1, m_phoneError);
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
    m_finAbonnement->setReadOnly(true);
    m_finAbonnement->installEventFilter(this);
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
    dosra->setVisible(m_homeTenant);
    v->addWidget(dosra);
    v->addStretch(1);
    return page;
}

QWidget* AddContactsSheet::keepInvalidTile()
{
    auto* tile = new QWidget(this);
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(QStringLiteral("Importer les fiches au numéro invalide (à corriger)"), tile);
    box->setObjectName(QStringLiteral("keepInvalid"));
    box->setChecked(m_keepInvalid);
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
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        m_keepInvalid = on;
        if (m_save)
            updateState();
        for (QCheckBox* other : m_keepInvalidBoxes)
            if (other->isChecked() != on)
                other->setChecked(on);
    });
    m_keepInvalidBoxes.append(box);
    return tile;
}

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
    connect(m_autoRefresh, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_services.saveAutoRefresh)
            return;
        QPointer<AddContactsSheet> self(this);
        auto save = m_services.saveAutoRefresh;
        [](QPointer<AddContactsSheet> self, std::function<QCoro::Task<void>(bool)> save, bool on) -> QCoro::Task<void> {
            try {
                co_await save(on);
            } catch (...) {
                const QString text = errorText(std::current_exception());
                if (self) {
                    self->m_autoRefresh->setChecked(!on);
                    self->snack(QStringLiteral("Réglage non enregistré : ") + text);
                }
            }
        }(self, save, on);
    });
    v->addStretch(1);
    return page;
}

void AddContactsSheet::setMode(const QString& mode)
{
    m_mode = mode;
    m_stack->setCurrentIndex(mode == u"file" ? 1 : mode == u"abonnes" ? 2 : 0);
    updateState();
}

void AddContactsSheet::updateState()
{
    m_save->setVisible(m_mode != u"abonnes");
    const qsizetype toSend = contacts().size();
    m_save->setEnabled(!m_saving && (m_mode != u"file" || (toSend > 0 && !m_reading)));
    m_save->setText(m_saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    m_count->setVisible(toSend > 0);
    m_columns->setVisible(toSend > 0 && !m_columns->text().isEmpty());
    m_count->setText(QStringLiteral("%1 contact(s) détecté(s).").arg(toSend));
    m_fileButton->setText(m_fileName.isEmpty() ? QStringLiteral("Choisir un fichier (CSV / XLSX)") : m_fileName);
    m_fileButton->setEnabled(!m_reading);
    m_templateButton->setEnabled(!m_writingTemplate);
    m_fileProgress->setVisible(m_reading || m_writingTemplate);
    m_importButton->setEnabled(!m_importing);
    m_importButton->setText(m_importing ? QStringLiteral("Import en cours…") : QStringLiteral("Importer les abonnés Dosra"));
    m_refreshButton->setEnabled(!m_refreshing && !m_importing);
    m_refreshButton->setText(m_refreshing ? QStringLiteral("Actualisation en cours…")
                                          : QStringLiteral("🔄 Actualiser les infos entreprise depuis Dosra"));
}

void AddContactsSheet::snack(const QString& text, int ms)
{
    showSnack(text, SnackKind::Info, ms);
}

SnackBar* AddContactsSheet::showSnack(const QString& text, SnackKind kind, int ms, bool closeButton)
{
    SnackBar* bar = SnackBar::showMessage(this, text, kind, ms, closeButton);
    if (!bar)
        return nullptr;
    // The bar sits at the bottom of the sheet's window: the button moves up
    // above it while it shows.
    m_snackRoom->setFixedHeight(bar->height() + 16);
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
    return window();
}

void AddContactsSheet::showFieldError(QLineEdit* edit, QLabel* label, const QString& text)
{
    label->setText(text);
    label->show();
    edit->setProperty("error", true);
    edit->setStyleSheet(addContactsFieldBorder(theme::brandRed()));
    // The label lays out on the next pass; bring the field and its error into view then.
    if (QWidget* page = edit->parentWidget(); page && page->layout())
        page->layout()->activate();
    m_formScroll->widget()->adjustSize();
    m_formScroll->ensureWidgetVisible(label, 0, theme::space::m);
    m_formScroll->ensureWidgetVisible(edit, 0, theme::space::m);
    edit->setFocus(Qt::OtherFocusReason);
}

void AddContactsSheet::clearFieldError(QLineEdit* edit, QLabel* label)
{
    if (!edit->property("error").toBool())
        return;
    edit->setProperty("error", false);
    edit->setStyleSheet(addContactsFieldBorder(Qt::transparent));
    label->hide();
}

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

QList<data::ContactMap> AddContactsSheet::contacts() const
{
    if (m_keepInvalid)
        return m_contacts;
    QList<data::ContactMap> valid;
    for (const data::ContactMap& c : m_contacts)
        if (data::ContactRepository::hasValidPhone(c))
            valid.append(c);
    return valid;
}

int AddContactsSheet::fittingHeight(int available) const
{
    // The form's own height, not its scroll area's (which caps its hint at a few lines).
    const QMargins m = layout()->contentsMargins();
    int wanted = m.top() + m.bottom();
    for (int i = 0; i < layout()->count(); ++i) {
        QLayoutItem* item = layout()->itemAt(i);
        if (item->widget() == m_formScroll)
            wanted += m_stack->currentWidget()->sizeHint().height() + 2 * m_formScroll->frameWidth();
        else if (!item->isEmpty())
            wanted += item->sizeHint().height();
        wanted += layout()->spacing();
    }
    wanted += static_cast<int>(ZeryaSheet::kCrossClearance) + 8;
    return available > 0 ? std::min(available, wanted) : wanted;
}

void AddContactsSheet::loadAll()
{
    // Side by side: a slow sector list must not hold back the stages.
    loadSectors();
    loadStages();
    if (m_isAdmin && m_homeTenant)
        loadAutoRefresh();
}

QCoro::Task<void> AddContactsSheet::loadSectors()
{
    QPointer<AddContactsSheet> self(this);
    auto sectors = m_services.loadSectors;
    if (!sectors)
        co_return;
    try {
        const QStringList list = co_await sectors();
        if (self) {
            self->m_sector->addItems(list);
            self->m_sector->setCurrentIndex(-1); // nothing chosen at first
        }
    } catch (...) {
    }
}

QCoro::Task<void> AddContactsSheet::loadStages()
{
    QPointer<AddContactsSheet> self(this);
    auto stages = m_services.loadStages;
    if (!stages)
        co_return;
    try {
        const QStringList list = co_await stages();
        if (self && !list.isEmpty()) {
            self->m_stage->addItem(QStringLiteral("— Hors pipeline —"), QString());
            self->m_fileStage->addItem(QStringLiteral("Selon la colonne « Étape de vente » du fichier"), QVariant());
            for (const QString& s : list) {
                self->m_stage->addItem(s, s);
                self->m_fileStage->addItem(QStringLiteral("Tous → ") + s, s);
            }
            self->m_stageBox->setVisible(true);
            self->m_fileStageBox->setVisible(true);
        }
    } catch (...) {
    }
}

QCoro::Task<void> AddContactsSheet::loadAutoRefresh()
{
    QPointer<AddContactsSheet> self(this);
    auto autoRefresh = m_services.loadAutoRefresh;
    if (!autoRefresh)
        co_return;
    try {
        const bool on = co_await autoRefresh();
        if (self)
            self->m_autoRefresh->setChecked(on);
    } catch (...) {
    }
}

void AddContactsSheet::pickFile()
{
    if (!m_services.pickFile || m_reading)
        return;
    std::optional<PickedFile> file = m_services.pickFile(this);
    if (!file)
        return;
    readFile(std::move(*file));
}

QCoro::Task<void> AddContactsSheet::readFile(PickedFile file)
{
    QPointer<AddContactsSheet> self(this);
    m_reading = true;
    updateState();
    const auto parse = m_services.parseFile;
    struct Read {
        bool empty = false;      // no byte at all
        bool unopenable = false; // the file could not be opened
        bool tooLarge = false;   // over the contact files' limit
        std::optional<QList<data::ContactMap>> contacts;
        data::ColumnsRead columns;
        QString refusal; // the reader's own words when it refuses the file
    };
    // Read and parsed on a worker thread: a large workbook must not hold the screen.
    auto work = [file, parse]() -> Read {
        const qint64 limit = data::ContactRepository::kMaxFileBytes;
        QByteArray bytes = file.bytes;
        if (bytes.isEmpty()) {
            QFile input(file.path);
            Read unopenable;
            unopenable.unopenable = true;
            if (!input.open(QIODevice::ReadOnly))
                return unopenable;
            // Refused before it is read: a huge file would take the memory first.
            Read tooLarge;
            tooLarge.tooLarge = true;
            if (input.size() > limit)
                return tooLarge;
            bytes = input.read(limit + 1);
            if (bytes.isEmpty() && input.error() != QFileDevice::NoError)
                return unopenable;
        }
        Read read;
        read.empty = bytes.isEmpty();
        if (read.empty)
            return read;
        const QString extension = QFileInfo(file.name).suffix().toLower();
        if (extension != u"csv" && extension != u"xlsx" && extension != u"xls")
            return read;
        read.tooLarge = bytes.size() > limit;
        if (!read.tooLarge)
            read.contacts = parse ? parse(bytes, extension)
                                  : data::ContactRepository::parseFile(bytes, extension, true, &read.columns);
        return read;
    };
    Read read;
    try {
        read = co_await inBackground(std::move(work));
    } catch (const services::SpreadsheetError& e) {
        read = {};
        read.refusal = e.message();
    } catch (...) {
        read = {};
    }
    if (!self)
        co_return; // closed meanwhile: the result is dropped
    m_reading = false;
    if (read.contacts && !read.contacts->isEmpty()) {
        m_contacts = std::move(*read.contacts);
        m_fileName = file.name;
        m_columns->setText(columnsText(read.columns, parse != nullptr));
        updateState();
        co_return;
    }
    // Nothing to import: the previous file is let go too, so what shows is what would be sent.
    m_contacts.clear();
    m_fileName.clear();
    m_columns->clear();
    updateState();
    if (read.empty)
        snack(QStringLiteral("Le fichier « %1 » est vide : choisissez un fichier CSV ou Excel qui contient vos "
                             "contacts.")
                  .arg(file.name));
    else if (read.unopenable)
        snack(QStringLiteral("Impossible d'ouvrir « %1 » : vérifiez que le fichier existe toujours et que vous "
                             "avez le droit de le lire.")
                  .arg(file.name));
    else if (read.tooLarge)
        snack(QStringLiteral("Le fichier « %1 » est trop volumineux : %2 Mo au plus. Découpez-le en plusieurs "
                             "fichiers.")
                  .arg(file.name, QString::number(data::ContactRepository::kMaxFileBytes / (1024 * 1024))));
    else if (read.contacts)
        snack(QStringLiteral("Aucun contact trouvé dans « %1 » : sous la ligne d'en-tête, mettez une ligne par "
                             "contact avec son numéro WhatsApp.")
                  .arg(file.name));
    else if (!read.refusal.isEmpty())
        snack(QStringLiteral("Fichier illisible : « %1 ». %2").arg(file.name, read.refusal));
    else
        snack(QStringLiteral("Fichier illisible : « %1 » n'est ni un fichier CSV ni un classeur Excel (.xlsx).")
                  .arg(file.name));
}

QCoro::Task<void> AddContactsSheet::downloadTemplate()
{
    if (m_writingTemplate)
        co_return;
    QPointer<AddContactsSheet> self(this);
    QString folder = m_services.templateFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    m_writingTemplate = true;
    updateState();
    // Built and written on a worker thread.
    auto work = [folder]() {
        const QByteArray bytes = data::ContactRepository::buildTemplateXlsx();
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("zerya_modele_contacts.xlsx"));
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw std::runtime_error(fileErrorText(out).toStdString());
        return path;
    };
    QString path;
    QString failure;
    try {
        path = co_await inBackground(std::move(work));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_writingTemplate = false;
    updateState();
    if (path.isEmpty()) {
        snack(QStringLiteral("Modèle indisponible : ") + failure);
        co_return;
    }
    snack(QStringLiteral("Modèle enregistré : ") + path);
    if (m_services.openFile)
        m_services.openFile(path);
}

QString AddContactsSheet::invalidNotice(int invalid)
{
    if (invalid <= 0)
        return {};
    return QStringLiteral(" — %1 fiche(s) importée(s) sans numéro valide : corrigez leur numéro WhatsApp dans la fiche "
                          "(tuile rouge « Numéro invalide »).")
        .arg(invalid);
}

QCoro::Task<void> AddContactsSheet::submit()
{
    QPointer<AddContactsSheet> self(this);
    const bool manual = m_mode == u"manual";
    const QString digits = asciiDigitsOf(m_phone->text());
    if (manual) {
        if (digits.size() < kAddContactsMinDigits) {
            showFieldError(m_phone, m_phoneError,
                           QStringLiteral("Indiquez au moins 8 chiffres, avec l'indicatif du pays (ex. 243900000000)."));
            snack(QStringLiteral("Numéro invalide."));
            co_return;
        }
        clearFieldError(m_phone, m_phoneError);
        std::optional<QString> existing;
        if (m_services.existing) {
            auto lookup = m_services.existing;
            existing = co_await lookup(models::idClientDepuisTelephone(digits));
        }
        if (!self)
            co_return;
        if (existing) {
            if (!m_services.confirmOverwrite || !m_services.confirmOverwrite(this, *existing))
                co_return;
            m_overwrite = true;
        }
    }
    m_saving = true;
    updateState();
    try {
        int created = 0, updated = 0, invalid = 0;
        if (!manual) {
            QVariantList list;
            for (const data::ContactMap& c : contacts())
                list.append(c.toVariantMap());
            QVariantMap args{{QStringLiteral("contacts"), list},
                             {QStringLiteral("overwrite"), m_overwrite},
                             {QStringLiteral("keepInvalid"), m_keepInvalid}};
            const QString stage = m_fileStage->currentData().toString();
            if (!stage.isEmpty())
                args.insert(QStringLiteral("assignStage"), stage);
            const data::CallableClient client = m_services.functions;
            const QVariantMap reply = co_await client.call(QStringLiteral("importContacts"), args);
            created = countOf(reply, QStringLiteral("created"));
            updated = countOf(reply, QStringLiteral("updated"));
            invalid = countOf(reply, QStringLiteral("invalid"));
        } else {
            data::ContactExtras extras;
            extras.telAppel = m_telAppel->text().trimmed();
            extras.email = m_email->text().trimmed();
            extras.adresse = m_address->text().trimmed();
            extras.secteur = m_sector->currentText();
            extras.stage = m_stage->currentData().toString();
            extras.idmClient = m_idm->text().trimmed();
            extras.finAbonnement = m_finAbonnement->text().trimmed();
            extras.montantAbonnement = m_amount->text().trimmed().replace(u',', u'.');
            extras.overwrite = m_overwrite;
            const data::ContactRepository repository = m_repository;
            const QString name = m_name->text().trimmed();
            const QString company = m_company->text().trimmed();
            const data::ImportResult result = co_await repository.addOne(digits, name, company, extras);
            created = result.created;
            updated = result.updated;
        }
        if (!self)
            co_return;
        if (m_services.stored && created + updated > 0) {
            QStringList ids;
            if (manual) {
                ids << models::idClientDepuisTelephone(digits);
            } else {
                for (const data::ContactMap& c : contacts()) {
                    const QString id = models::idClientDepuisTelephone(c.value(QStringLiteral("phone")));
                    if (id.size() >= 8 && id.size() <= 15 && ids.size() < kAddContactsStoredAtMost)
                        ids << id;
                }
            }
            auto stored = m_services.stored;
            co_await stored(std::move(ids));
            if (!self)
                co_return;
        }
        SnackBar::showMessage(messageHost(),
                              QStringLiteral("%1 ajouté(s), %2 mis à jour ✅").arg(created).arg(updated)
                                  + invalidNotice(invalid),
                              SnackKind::Success, invalid == 0 ? 4000 : 10000);
        m_saving = false;
        if (m_close)
            m_close();
        co_return;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (self)
            showSnack(QStringLiteral("Échec : ") + text, SnackKind::Failure);
    }
    if (self)
        endCall(m_saving, nullptr);
}

void AddContactsSheet::endCall(bool& busy, std::exception_ptr failure)
{
    if (failure)
        showSnack(failureText(failure), SnackKind::Failure);
    busy = false;
    updateState();
}

QCoro::Task<void> AddContactsSheet::importSubscribers()
{
    QPointer<AddContactsSheet> self(this);
    std::exception_ptr failure;
    m_importing = true;
    updateState();
    try {
        const data::CallableClient client = m_services.functions;
        QVariantMap args{{QStringLiteral("keepInvalid"), m_keepInvalid}};
        const QVariantMap r = co_await client.call(QStringLiteral("importSubscribers"), args);
        if (!self)
            co_return;
        const int skipped = countOf(r, QStringLiteral("skipped"));
        QString text = QStringLiteral("Abonnés importés : %1 créé(s), %2 mis à jour, %3 client(s)")
                           .arg(countOf(r, QStringLiteral("created")))
                           .arg(countOf(r, QStringLiteral("updated")))
                           .arg(countOf(r, QStringLiteral("clients")));
        if (skipped >= 1)
            text += QStringLiteral(", %1 ignoré(s)").arg(skipped);
        text += u'.' + invalidNotice(countOf(r, QStringLiteral("invalid")));
        SnackBar::showMessage(messageHost(), text, SnackKind::Success, 10000, true);
        m_importing = false;
        if (m_close)
            m_close();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endCall(m_importing, failure);
}

QCoro::Task<void> AddContactsSheet::refreshInfos()
{
    QPointer<AddContactsSheet> self(this);
    std::exception_ptr failure;
    m_refreshing = true;
    updateState();
    try {
        const data::ContactRepository repository = m_repository;
        const data::RefreshResult r = co_await repository.refreshDosraInfo();
        if (self)
            self->showSnack(QStringLiteral("Infos entreprise actualisées : %1 fiche(s) rapprochée(s), %2 mise(s) à jour.")
                                      .arg(r.matched)
                                      .arg(r.updated),
                                  SnackKind::Success, 8000, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endCall(m_refreshing, failure);
}

bool AddContactsSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_finAbonnement && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pickFinAbonnement();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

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
    const QDate typed = QDate::fromString(m_finAbonnement->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QDate first(today.year() - 5, 1, 1);
    const QDate last(today.year() + 6, 1, 1);
    const std::optional<QDate> chosen =
        m_services.pickDate(this, QStringLiteral("Fin d'abonnement"), typed.isValid() ? typed : today, first, last);
    if (chosen && chosen->isValid())
        m_finAbonnement->setText(chosen->toString(QStringLiteral("yyyy-MM-dd")));
}

void AddContactsSheet::clearFinAbonnement()
{
    m_finAbonnement->clear();
}

AddContactsSheet::Services AddContactsSheet::defaultServices(const models::AppUser& user)
{
    Services s;
    s.pickFile = [](QWidget* parent) -> std::optional<PickedFile> {
        const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un fichier"), QString(),
                                                          QStringLiteral("Contacts (*.csv *.xlsx *.xls)"));
        if (path.isEmpty())
            return std::nullopt;
        return PickedFile{QFileInfo(path).fileName(), {}, path};
    };
    const QString tenant = user.tenantId;
    if (!tenant.isEmpty()) {
        s.loadSectors = [tenant]() -> QCoro::Task<QStringList> {
            data::SectorRepository repository(tenant);
            try {
                co_await repository.ensureDefaults();
            } catch (...) {
                // Seeding is best effort; the list reads what there is.
            }
            const QStringList names = co_await repository.fetch();
            co_return names;
        };
        s.loadStages = [tenant]() -> QCoro::Task<QStringList> {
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
        return box.clickedButton() == yes;
    };
    s.pickDate = [](QWidget* parent, const QString& title, QDate initial, QDate first,
                    QDate last) -> std::optional<QDate> { return pickDate(parent, title, initial, first, last); };
    s.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return s;
}

QCoro::Task<void> AddContactsSheet::show(QWidget* context, const models::AppUser& user, bool homeTenant,
                                         QString initialMode)
{
    Services services = defaultServices(user);
    co_await open(context, user, homeTenant, initialMode, services);
}

QCoro::Task<void> AddContactsSheet::open(QWidget* context, const models::AppUser& user, bool homeTenant,
                                         QString initialMode, Services services)
{
    const models::AppUser copy = user;
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = [copy, homeTenant, initialMode, services](ZeryaSheet& sheet) -> QWidget* {
        QPointer<ZeryaSheet> s(&sheet);
        auto* content = new AddContactsSheet(copy, homeTenant, initialMode, services, [s] {
            if (s)
                s->pop();
        });
        // The whole window's height: the form grows as its lists load and
        // its errors show, and switching modes must not squeeze it.
        const QWidget* owner = sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr;
        sheet.setInitialHeight(owner && owner->height() > 0 ? owner->height() : content->fittingHeight(0));
        return content;
    };
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
