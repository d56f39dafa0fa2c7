/*
 * Shows a sheet that imports a catalogue from a workbook in two steps, then writes it. Choosing a
 * file turns it into a plan, held in m_plan, by comparing its content with the catalogue and
 * categories fetched at that moment; nothing is written until the import button hands that plan to
 * the apply service. The three flows are coroutines started by the buttons, and they share m_busy,
 * so one refuses to start while another holds it. State changes reach the screen by two routes:
 * refresh() updates the fixed buttons and the error line, while rebuildPlan() recreates the plan's
 * widgets and must run after m_plan changes.
 */
#include "catalogue/ui/catalog_import_sheet.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/category_repository.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/theme/zerya_theme.h"
#include "platform/files/open_dialog.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui {

namespace {

// The width in pixels past which refresh() cuts the chosen file's name on the button; the full
// name stays in the tooltip.
constexpr int kCisFileLabelWidth = 260;

// Plain text is forced because some labels show words taken from the workbook, such as category
// names and error lines: with Qt's automatic detection, a name containing markup would be rendered
// instead of shown as typed.
QLabel* cisLabel(const QString& text, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* cisSmallGrey(const QString& text, QWidget* parent)
{
    QLabel* label = cisLabel(text, parent);
    // Nine tenths of the font, whatever its size; the grey comes from the theme.
    label->setFont(theme::ZeryaTheme::scaled(label->font(), 0.9));
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

// A numbered step: its badge, title, explanation and action.
QWidget* cisEtape(int number, const QString& title, const QString& explanation, QWidget* action, QWidget* parent)
{
    // The action arrives without a parent and is adopted further down, so the constructor can
    // create a button and connect it before the row that holds it exists.
    auto* step = new QWidget(parent);
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    row->setSpacing(theme::space::m);
    auto* badge = new QLabel(QString::number(number), step);
    badge->setObjectName(QStringLiteral("stepBadge"));
    badge->setAlignment(Qt::AlignCenter);
    constexpr int badgeSize = 26;
    badge->setFixedSize(badgeSize, badgeSize);
    // The radius is half the side, 26 / 2 = 13, which draws the square label as a disc. The rule
    // is tied to the object name so that it stays on the badge.
    badge->setStyleSheet(QStringLiteral("QLabel#stepBadge { background: %1; color: %2; border-radius: %3px; font-weight: bold; }")
                             .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                             .arg(badgeSize / 2));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xs);
    QLabel* heading = cisLabel(title, step);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addWidget(cisSmallGrey(explanation, step));
    action->setParent(step);
    column->addWidget(action, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    return step;
}

// A counter chip: the count in bold, then its label, in the chip's colour.
QWidget* cisCompteur(const QString& objectName, int count, const QString& label, const QColor& colour, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(objectName);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The first arg() call fills %1 to %3 in one pass and the second fills the lowest marker left,
    // %4, with the radius; splitting or reordering the calls would shift the values. The
    // background is the chip's colour at alpha 30 out of 255, so the same colour stays readable as
    // text on top. objectName also serves as the style selector, so it has to be a valid
    // identifier.
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %4px; } QLabel { color: %3; }")
                            .arg(objectName, theme::css(QColor(colour.red(), colour.green(), colour.blue(), 30)),
                                 theme::css(colour))
                            .arg(theme::radius::m));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    row->setSpacing(theme::space::s);
    QLabel* number = cisLabel(QString::number(count), chip, false);
    number->setObjectName(QStringLiteral("count"));
    QFont bold = number->font();
    bold.setBold(true);
    number->setFont(bold);
    row->addWidget(number);
    QLabel* text = cisLabel(label, chip, false);
    text->setObjectName(QStringLiteral("label"));
    row->addWidget(text);
    return chip;
}

// A notice across the sheet: an icon and its content, in a colour.
QFrame* cisEncart(const QString& objectName, const QString& icon, const QColor& colour, QWidget* content,
                  QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    // Numbered markers may repeat: %1 and %3 each appear twice and are replaced in both places.
    // The second rule colours the labels inside the box, including ones nested in the content, so
    // a label that wants another colour needs a style sheet of its own.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; } "
                                      "QFrame#%1 QLabel { color: %3; }")
                           .arg(objectName, theme::css(QColor(colour.red(), colour.green(), colour.blue(), 20)),
                                theme::css(colour))
                           .arg(theme::radius::l));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    row->setSpacing(theme::space::m);
    auto* glyph = new QLabel(box);
    icons::setGlyph(glyph, icon, colour, 20);
    row->addWidget(glyph, 0, Qt::AlignTop);
    // Takes ownership of the content, which callers build with no parent; the box then deletes it
    // along with itself.
    content->setParent(box);
    row->addWidget(content, 1);
    return box;
}

// Adapts the file service's announcements to a snack bar in the success style. It keeps a bare
// pointer to the widget, so it must not outlive it; telechargerModele() creates it on the spot and
// uses it with no wait in between.
class CisSnackZone final : public services::ZoneMessages {
public:
    explicit CisSnackZone(QWidget* context) : m_context(context) {}
    void afficher(const services::AnnonceRangement& annonce) override
    {
        showAnnonce(m_context, annonce, SnackKind::Success);
    }

private:
    QWidget* m_context;
};

// The repository is taken by value on purpose: a coroutine stores its parameters in its frame, so
// this copy lasts until the fetch ends. A reference parameter would store only the reference,
// which could dangle after the first wait.
QCoro::Task<QList<models::CatalogItem>> cisFetchCatalog(data::CatalogRepository repository)
{
    co_return co_await repository.fetchAll();
}

QCoro::Task<QList<models::ProductCategory>> cisFetchCategories(data::CatalogRepository repository)
{
    // Built from the same tenant and document store as the catalogue, so both lists describe one
    // workspace. The local lives in the coroutine's frame for the whole wait.
    const data::CategoryRepository categories(repository.tenantId(), repository.documents());
    co_return co_await categories.fetch(true);
}

// Both arguments belong to this frame, so the write depends on nothing held by the sheet that
// started it.
QCoro::Task<data::ImportCounts> cisApply(data::CatalogRepository repository, data::PlanImport plan)
{
    co_return co_await repository.appliquerImport(std::move(plan));
}

} // namespace

// Builds the fixed parts once, with the plan's box left empty for rebuildPlan() to fill. The two
// closing calls must stay last: they dereference the buttons, the error box and the plan's layout
// created above them, and they put the sheet in its starting state, with no plan shown and the
// import button disabled.
CatalogImportSheet::CatalogImportSheet(Services services, std::function<void(bool)> close, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("catalogImportSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FittingScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(theme::space::xl, theme::space::m, theme::space::xl, theme::space::xl);
    layout->setSpacing(theme::space::m);

    QLabel* title = cisLabel(QStringLiteral("Importer depuis Excel"), body);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(theme::ZeryaTheme::scaled(title->font(), 1.3));
    layout->addWidget(title);
    layout->addWidget(cisSmallGrey(
        QStringLiteral("Reprenez votre catalogue déjà tenu ailleurs, depuis un classeur Excel. Les produits et les services "
                       "se distinguent par la colonne « Type », et les catégories nommées dans le fichier se créent toutes "
                       "seules."),
        body));

    m_templateButton = new QPushButton(QStringLiteral("Modèle Excel"));
    m_templateButton->setObjectName(QStringLiteral("templateButton"));
    m_templateButton->setIcon(icons::icon(u"download", theme::brandRed(), 18));
    theme::ZeryaTheme::makeOutlined(m_templateButton);
    // The returned task is dropped, which does not stop it: a QCoro task starts running when
    // called and carries on without its handle. No one receives its result, so the flow has to
    // show its own failures in the error line.
    connect(m_templateButton, &QPushButton::clicked, this, [this] { telechargerModele(); });
    layout->addWidget(cisEtape(1, QStringLiteral("Téléchargez le modèle"),
                               QStringLiteral("Il contient les colonnes attendues, quatre exemples et un mode d'emploi en "
                                              "seconde feuille."),
                               m_templateButton, body));

    m_fileButton = new QPushButton(QStringLiteral("Parcourir…"));
    m_fileButton->setObjectName(QStringLiteral("fileButton"));
    m_fileButton->setIcon(icons::icon(u"folder_open", theme::brandRed(), 18));
    theme::ZeryaTheme::makeOutlined(m_fileButton);
    connect(m_fileButton, &QPushButton::clicked, this, [this] { choisirFichier(); });
    layout->addWidget(cisEtape(2, QStringLiteral("Choisissez votre fichier"),
                               QStringLiteral("Vous pouvez déplacer ou retirer des colonnes : elles sont reconnues par leur "
                                              "nom, pas par leur position."),
                               m_fileButton, body));

    // Created without a parent because cisEncart() adopts it. The label and its box are kept as
    // members so that refresh() can change the text and hide the whole notice when there is no
    // error.
    m_errorLabel = cisLabel(QString(), nullptr);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorBox = cisEncart(QStringLiteral("errorBox"), QStringLiteral("error"), theme::brandRed(), m_errorLabel, body);
    layout->addWidget(m_errorBox);

    m_planBox = new QWidget(body);
    m_planBox->setObjectName(QStringLiteral("planBox"));
    m_planLayout = new QVBoxLayout(m_planBox);
    m_planLayout->setContentsMargins(0, 0, 0, 0);
    m_planLayout->setSpacing(theme::space::m);
    layout->addWidget(m_planBox);

    m_importButton = new QPushButton(body);
    m_importButton->setObjectName(QStringLiteral("importButton"));
    theme::ZeryaTheme::makeRaised(m_importButton);
    m_importButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_importButton, &QPushButton::clicked, this, [this] { importer(); });
    layout->addSpacing(theme::space::s);
    layout->addWidget(m_importButton);
    layout->addStretch(1);

    scroll->setWidget(body);
    outer->addWidget(scroll);
    rebuildPlan();
    refresh();
}

// The categories part is left out at zero: 4 created, 0 updated and no new category give "4
// ajouté(s), 0 mis à jour."
QString CatalogImportSheet::resultText(const data::ImportCounts& counts, int nouvellesCategories)
{
    QString text = QStringLiteral("%1 ajouté(s), %2 mis à jour").arg(counts.crees).arg(counts.majs);
    if (nouvellesCategories > 0)
        text += QStringLiteral(", %1 catégorie(s) créée(s)").arg(nouvellesCategories);
    return text + u'.';
}

// Creations and updates are added together: a plan with 4 and 2 reads "Importer 6 référence(s)".
// Without a plan, or with one whose vide() is true, the label has no number, and refresh()
// disables the button under the same condition.
QString CatalogImportSheet::importLabel(const std::optional<data::PlanImport>& plan)
{
    if (!plan || plan->vide())
        return QStringLiteral("Importer");
    return QStringLiteral("Importer %1 référence(s)").arg(plan->creations.size() + plan->misesAJour.size());
}

// Also the way other changes reach the fixed widgets: the flows set m_error, m_fileName or m_plan
// first and call this afterwards, so that one refresh shows everything. Set after the call, they
// would stay unseen until the next refresh.
void CatalogImportSheet::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Derives the state of the buttons and the error line from the members alone, so it can be called
// at any time and any number of times. It leaves the plan's box alone, which is rebuildPlan()'s
// work.
void CatalogImportSheet::refresh()
{
    m_templateButton->setEnabled(!m_busy);
    m_fileButton->setEnabled(!m_busy);
    if (m_fileName.isEmpty()) {
        m_fileButton->setText(QStringLiteral("Parcourir…"));
        m_fileButton->setToolTip(QString());
    } else {
        m_fileButton->setText(
            QFontMetrics(m_fileButton->font()).elidedText(m_fileName, Qt::ElideRight, kCisFileLabelWidth));
        m_fileButton->setToolTip(m_fileName);
    }
    m_errorLabel->setText(m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
    m_importButton->setText(importLabel(m_plan));
    // The order of the tests matters: m_plan is checked before it is dereferenced, since vide() on
    // an empty optional would be undefined behaviour.
    m_importButton->setEnabled(!m_busy && m_plan && !m_plan->vide());
    const QColor onButton = theme::onBrandRed();
    m_importButton->setIcon(m_busy ? QIcon(ProgressRing::frame(18, 2, onButton, 0))
                                   : icons::icon(u"upload", onButton, 18));
}

// Throws away the previous plan's widgets and builds new ones from m_plan, or just hides the box
// when there is none. Counters come first, then the notices that apply, the new categories, the
// skipped lines and the closing reassurance.
void CatalogImportSheet::rebuildPlan()
{
    // takeAt() hands over the layout item, which must be deleted here, but not the widget it
    // refers to. The widget is hidden at once because deleteLater() waits for the event loop, and
    // until then the old plan would show among the new widgets.
    while (QLayoutItem* item = m_planLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_planBox->setVisible(m_plan.has_value());
    if (!m_plan)
        return;
    const data::PlanImport& plan = *m_plan;

    QLabel* heading = cisLabel(QStringLiteral("Ce qui sera écrit"), m_planBox);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_planLayout->addWidget(heading);

    auto* counters = new QWidget(m_planBox);
    counters->setObjectName(QStringLiteral("counters"));
    auto* flow = new FlowLayout(counters, theme::space::s);
    flow->setContentsMargins(0, 0, 0, 0);
    // These three counters appear even at zero, so the user sees that nothing will be added or
    // updated; the one for skipped lines appears only when there are some.
    flow->addWidget(cisCompteur(QStringLiteral("counterCreations"), int(plan.creations.size()),
                                QStringLiteral("à ajouter"), theme::successGreen(), counters));
    flow->addWidget(cisCompteur(QStringLiteral("counterMisesAJour"), int(plan.misesAJour.size()),
                                QStringLiteral("à mettre à jour"), theme::infoBlue(), counters));
    flow->addWidget(cisCompteur(QStringLiteral("counterCategories"), int(plan.nouvellesCategories.size()),
                                QStringLiteral("catégorie(s) créée(s)"), theme::accentPurple(), counters));
    if (!plan.erreurs.isEmpty())
        flow->addWidget(cisCompteur(QStringLiteral("counterErreurs"), int(plan.erreurs.size()),
                                    QStringLiteral("ligne(s) ignorée(s)"), theme::brandRed(), counters));
    m_planLayout->addWidget(counters);

    // Only a warning: the import button stays available, and the plan goes through as it is.
    if (plan.colonneTypeAbsente) {
        QLabel* text = cisLabel(
            QStringLiteral("Votre fichier n'a pas de colonne « Type » : tout sera repris comme PRODUIT. Ajoutez la colonne "
                           "si vous vendez aussi des services — un service pris pour un produit fait bouger un stock qui "
                           "n'existe pas."),
            nullptr);
        m_planLayout->addWidget(cisEncart(QStringLiteral("typeWarning"), QStringLiteral("warning"),
                                          theme::warningOrange(), text, m_planBox));
    }

    if (plan.quantitesHorsStock > 0) {
        // The stock of a branch moves only through its entries and exits.
        QLabel* text = cisLabel(
            QStringLiteral("%1 article(s) du fichier portent une quantité en stock : elle est gardée sur la fiche à "
                           "titre indicatif et N'ENTRE PAS dans le stock. Pour la mettre en stock, faites une entrée "
                           "dans l'écran Stock, succursale par succursale.")
                .arg(plan.quantitesHorsStock),
            nullptr);
        m_planLayout->addWidget(cisEncart(QStringLiteral("stockNote"), QStringLiteral("info"), theme::infoBlue(), text,
                                          m_planBox));
    }

    // Names the categories counted above, one chip each, so that a misspelt category can be
    // spotted before it is created.
    if (!plan.nouvellesCategories.isEmpty()) {
        m_planLayout->addWidget(cisSmallGrey(QStringLiteral("Nouvelles catégories"), m_planBox));
        auto* chips = new QWidget(m_planBox);
        chips->setObjectName(QStringLiteral("newCategories"));
        auto* chipFlow = new FlowLayout(chips, theme::space::s);
        chipFlow->setContentsMargins(0, 0, 0, 0);
        for (const models::ProductCategory& category : plan.nouvellesCategories) {
            QLabel* chip = cisLabel(category.name, chips, false);
            chip->setObjectName(QStringLiteral("categoryChip"));
            chip->setStyleSheet(QStringLiteral("QLabel#categoryChip { border: 1px solid %1; border-radius: %2px; "
                                               "padding: %3px %4px; }")
                                    .arg(theme::css(theme::accentPurple()))
                                    .arg(theme::radius::s)
                                    .arg(theme::space::xxs)
                                    .arg(theme::space::s));
            chipFlow->addWidget(chip);
        }
        m_planLayout->addWidget(chips);
    }

    if (!plan.erreurs.isEmpty()) {
        // Has no parent until cisEncart() adopts it at the end of this block; the labels added
        // meanwhile are its children and follow it.
        auto* content = new QWidget;
        auto* lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(theme::space::xs);
        lines->addWidget(cisLabel(QStringLiteral("Ces lignes ne seront pas importées. Le reste le sera quand même — "
                                                 "corrigez-les et réimportez le fichier, les articles déjà passés seront "
                                                 "mis à jour, pas dédoublés."),
                                  content));
        // With 13 errors, 10 lines are listed and the label below reads "… et 3 autre(s)."; with
        // exactly 10 they are all listed and that label is not created.
        const qsizetype shown = std::min<qsizetype>(plan.erreurs.size(), kErreursMontrees);
        for (qsizetype i = 0; i < shown; ++i) {
            QLabel* line = cisLabel(QStringLiteral("• ") + plan.erreurs.at(i), content);
            line->setObjectName(QStringLiteral("errorLine"));
            lines->addWidget(line);
        }
        if (plan.erreurs.size() > kErreursMontrees) {
            QLabel* more = cisLabel(QStringLiteral("… et %1 autre(s).").arg(plan.erreurs.size() - kErreursMontrees),
                                    content);
            more->setObjectName(QStringLiteral("moreErrors"));
            // Its own sheet, over the red the notice gives its texts.
            theme::ZeryaTheme::styleWith(more, [](const theme::ThemeData& t) {
                return QStringLiteral("QLabel#moreErrors { color: %1; }").arg(theme::css(t.hint));
            });
            lines->addWidget(more);
        }
        m_planLayout->addWidget(
            cisEncart(QStringLiteral("errorsBox"), QStringLiteral("report"), theme::brandRed(), content, m_planBox));
    }

    m_planLayout->addWidget(cisSmallGrey(QStringLiteral("Les photos, les prix saisis à l'écran et les colonnes absentes de "
                                                        "votre fichier ne sont jamais effacés."),
                                         m_planBox));
}

// Builds the template in memory, then hands it to the save service. The busy flag is set before
// the dialog opens, so neither button can start another flow while it is up. A failure at any step
// ends in the error line, and both outcomes release the flag.
QCoro::Task<void> CatalogImportSheet::telechargerModele()
{
    if (m_busy)
        co_return;
    QPointer<CatalogImportSheet> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        QByteArray bytes = data::construireModeleCatalogue();
        // Copies that live in this frame: the sheet may close meanwhile.
        const auto saveFile = m_services.saveFile;
        // The save dialog runs before the task's first wait.
        QCoro::Task<services::RangementFichier> saving =
            saveFile(std::move(bytes), QStringLiteral("modele-catalogue-zerya.xlsx"));
        // The sheet may have been destroyed while the dialog was open, so this check has to come
        // before the next use of this.
        endIfGone(self);
        const services::RangementFichier rangement = co_await guarded(this, std::move(saving));
        CisSnackZone zone(this);
        services::annoncerRangement(zone, rangement, QStringLiteral("Modèle"));
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure)
        m_error = QStringLiteral("Modèle indisponible : ") + zerya::errorText(failure);
    setBusy(false);
}

// Turns the picked file into a plan: pick, read and analyse in the background, fetch the catalogue
// and categories, then compare. Without a pickFile service, or when the user cancels, it returns
// with the sheet unchanged.
QCoro::Task<void> CatalogImportSheet::choisirFichier()
{
    if (m_busy || !m_services.pickFile)
        co_return;
    QPointer<CatalogImportSheet> self(this);
    const std::optional<PickedFile> file = m_services.pickFile(this);
    // The picker returns only once the user has answered, and the sheet may have gone in the
    // meantime; no member is touched before this check.
    endIfGone(self);
    // A picker may supply the bytes or just a path. One that gives neither counts as a cancel.
    if (!file || (file->bytes.isEmpty() && file->path.isEmpty()))
        co_return;
    // An empty file leaves the sheet as it was, its error line with it.
    const QString previousError = std::exchange(m_error, QString());
    // The refresh inside also hides the old error, which has just been moved out of m_error.
    setBusy(true);
    std::exception_ptr failure;
    try {
        // The file is read and analysed off the UI thread; an empty one, or
        // one that cannot be opened, is left as the dialog's cancel is.
        auto work = [bytes = file->bytes, path = file->path]() -> std::optional<data::AnalyseCatalogue> {
            // The task holds its own copies of the bytes and the path and touches no member of the
            // sheet, since it runs on another thread. Bytes already supplied win; the path is
            // opened only when there are none.
            QByteArray content = bytes;
            if (content.isEmpty()) {
                QFile input(path);
                if (!input.open(QIODevice::ReadOnly))
                    return std::nullopt;
                content = services::readWithinFileBound(input);
            }
            if (content.isEmpty())
                return std::nullopt;
            return data::analyserCatalogue(content);
        };
        const std::optional<data::AnalyseCatalogue> read = co_await guarded(this, inBackground(std::move(work)));
        // No content means no analysis, so the earlier error is put back and the flag released;
        // the file name and the plan of an earlier choice were not touched.
        if (!read) {
            m_error = previousError;
            setBusy(false);
            co_return;
        }
        const data::AnalyseCatalogue& analyse = *read;
        // Copies that live in this frame: the sheet may close meanwhile.
        const auto loadCatalog = m_services.loadCatalog;
        const auto loadCategories = m_services.loadCategories;
        const QList<models::CatalogItem> catalog = co_await guarded(this, loadCatalog());
        const QList<models::ProductCategory> categories = co_await guarded(this, loadCategories());
        // Assigned only after the analysis and both fetches have succeeded, so a failure in one of
        // them leaves the previous file name and plan in place. There is no wait from here to
        // rebuildPlan(), so the name and the plan on screen change together.
        m_fileName = file->name;
        m_plan = data::planifierImport(analyse, categories, catalog);
        rebuildPlan();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString reason = zerya::errorText(failure);
        // The size limit's message already says what is wrong, so it is shown alone; other
        // failures get the "Fichier illisible" prefix. The two are told apart by comparing texts,
        // so the message must come from the same function on both sides.
        m_error = reason == services::spreadsheetFileTooLargeText() ? reason
                                                                    : QStringLiteral("Fichier illisible : ") + reason;
    }
    setBusy(false);
}

// Sends the plan on display to the apply service, without reading the file or the catalogue again.
// The tests at the top repeat the button's condition because the method is public and can be
// called without a click.
QCoro::Task<void> CatalogImportSheet::importer()
{
    if (m_busy || !m_plan || m_plan->vide())
        co_return;
    setBusy(true);
    // Copied into the frame because it is needed again after the wait, to count the new categories
    // in the message.
    const data::PlanImport plan = *m_plan;
    // A copy that lives in this frame: the import goes on if the sheet closes.
    const auto apply = m_services.apply;
    const auto counts = co_await attempt(this, apply(plan));
    // The plan is kept on failure and the flag released, so the user can read the reason and press
    // the button again.
    if (!counts) {
        m_error = zerya::errorText(counts.error());
        setBusy(false);
        co_return;
    }
    // The message goes to the window under the sheet, which stays.
    const ZeryaSheet* sheet = ZeryaSheet::of(this);
    QWidget* host = sheet && sheet->parentWidget() ? sheet->parentWidget() : window();
    // On success the flag is not released: the buttons stay disabled, so the same plan cannot be
    // sent twice while the sheet closes.
    SnackBar::showMessage(host, resultText(*counts, int(plan.nouvellesCategories.size())), SnackKind::Success);
    // Must stay the last step, as closing may destroy the sheet; the message is shown before it
    // because finding its host needs this.
    if (m_close)
        m_close(true);
}

// Wires the sheet to the real dialogs and to the repository. Each lambda captures its own copy, so
// the reference passed in need only last for this call.
CatalogImportSheet::Services CatalogImportSheet::defaultServices(const data::CatalogRepository& repository)
{
    Services s;
    s.pickFile = [](QWidget* parent) -> std::optional<PickedFile> {
        const QString path = files::askOpenPath(parent, QStringLiteral("Choisir un classeur"),
                                                QStringLiteral("Classeurs (*.xlsx *.xls *.csv)"));
        if (path.isEmpty())
            return std::nullopt;
        // The bytes are left empty and the path given, which makes choisirFichier() read the file
        // in its background task rather than here on the UI thread.
        return PickedFile{QFileInfo(path).fileName(), {}, path};
    };
    // The coroutines own copies of the repositories: a closed sheet must
    // not leave them dangling, and an import started still completes.
    s.loadCatalog = [repository]() { return cisFetchCatalog(repository); };
    s.loadCategories = [repository]() { return cisFetchCategories(repository); };
    s.saveFile = [](QByteArray bytes, QString nom) { return services::rangerFichier(std::move(bytes), std::move(nom)); };
    s.apply = [repository](data::PlanImport plan) { return cisApply(repository, std::move(plan)); };
    return s;
}

QCoro::Task<bool> CatalogImportSheet::ouvrir(QWidget* context, data::CatalogRepository repository)
{
    const bool written = co_await open(context, defaultServices(repository));
    co_return written;
}

// Shows the sheet and waits for it to close. The services are captured by value in the builder,
// and the sheet's close callback is turned into a pop carrying the result.
QCoro::Task<bool> CatalogImportSheet::open(QWidget* context, Services services)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = [services](ZeryaSheet& sheet) -> QWidget* {
        // A weak pointer, because the callback may be called after the sheet has gone; it then
        // does nothing.
        QPointer<ZeryaSheet> s(&sheet);
        return new CatalogImportSheet(services, [s](bool written) {
            if (s)
                s->pop(written);
        });
    };
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    // A sheet closed without a result gives an invalid value, read as false. importer() reports
    // true only after a successful write, so a failed import followed by closing the sheet also
    // ends as false.
    co_return value.isValid() && value.toBool();
}

} // namespace zerya::ui
