/*
 * Lets the platform's operator list, search, add, rename and switch off business sectors, and tick
 * the modules each one opens. Rows are drawn from the last list delivered by a live subscription,
 * narrowed by the search text; a successful write leaves them alone and relies on that stream to
 * bring the new state. Adding, editing and switching all go through one write step, which on
 * failure redraws the stored state and can offer a retry. For any other user the constructor stops
 * at a refusal text and creates no repository, so the methods that need one check for it first.
 */
#include "operator/ui/business_sectors_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

using models::BusinessSector;

namespace {

constexpr int kSectorsIcon = 22;
// Bottom margin of the scrolled column, so that the last row can be scrolled clear of the floating
// add button.
constexpr int kSectorsFabRoom = 88;

// Reads the palette at each call rather than keeping a colour, so a style function that calls it
// gets the theme in force at that moment.
QColor sectorsDisabledColour()
{
    return theme::ZeryaTheme::current().palette().color(QPalette::Disabled, QPalette::Text);
}

QLabel* sectorsSmallText(const QString& text, qreal pixelSize, QWidget* parent, const QString& name)
{
    QLabel* label = plainText(text, parent, name);
    QFont f = label->font();
    // setPixelSize takes whole pixels, so half sizes round up: 12.5 gives 13 and 11.5 gives 12.
    f.setPixelSize(qRound(pixelSize));
    label->setFont(f);
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;").arg(theme::css(t.hint));
    });
    return label;
}

QLabel* sectorsCentred(const QString& text, QWidget* parent, const QString& name)
{
    QLabel* label = plainText(text, parent, name);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(theme::space::xl);
    return label;
}

} // namespace

// The key is what a sector stores in its modules; the label is only shown. A new entry here is
// enough to get its checkbox in the edit dialog. The list is static, so the returned reference
// stays valid.
const QList<SectorModule>& BusinessSectorsScreen::moduleCatalogue()
{
    static const QList<SectorModule> catalogue{
        {QStringLiteral("formation"),
         QStringLiteral("Centre de formation — promotions, inscriptions, présences, attestations")},
    };
    return catalogue;
}

// Builds the record to store without touching the screen. The name is trimmed, so "  Pharmacie "
// is saved as "Pharmacie", and a name made only of spaces gives nullopt, which the caller treats
// like a cancel.
std::optional<BusinessSector> BusinessSectorsScreen::sectorToSave(const std::optional<BusinessSector>& existant,
                                                                  const QString& typedName,
                                                                  const QSet<QString>& modules)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    BusinessSector sector;
    if (existant) {
        // Starting from the whole existing record keeps what the dialog does not edit: the id, the
        // order and the active flag. Renaming a withdrawn sector therefore leaves it withdrawn.
        sector = *existant;
    } else {
        sector.active = true;
        sector.order = kNewSectorOrder;
    }
    sector.name = name;
    // The set replaces the earlier one outright, so the caller must pass every key to keep, not
    // just the changes.
    sector.modules = modules;
    return sector;
}

// Keeps the order of the input; the name is the only text searched.
QList<BusinessSector> BusinessSectorsScreen::matching(const QList<BusinessSector>& sectors, const QString& query)
{
    QList<BusinessSector> out;
    for (const BusinessSector& s : sectors)
        if (ZeryaSearchField::correspond(query, {s.name}))
            out << s;
    return out;
}

BusinessSectorsScreen::BusinessSectorsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("businessSectorsScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Secteurs d'activité"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    // The list is the platform's: the hub offers it to the operator alone,
    // and nothing is read for anyone else.
    if (!m_deps.user || !m_deps.user->isSuperAdmin()) {
        lay->addWidget(sectorsCentred(QStringLiteral("Ce référentiel est commun à toute la plateforme : seul l'éditeur "
                                                     "le tient. Vous pouvez en revanche rattacher vos succursales à un "
                                                     "secteur dans Réglages → Succursales."),
                                      this, QStringLiteral("sectorsRefused")),
                       1);
        // From here on a refused user has no stack, rows or repository. listen(), showSectors(),
        // setActive() and editer() each return early in that state.
        return;
    }
    m_repository.emplace(m_deps.documents, &*m_deps.user);

    const PageBody body = pageBody(this, QStringLiteral("sectorsLoading"));
    m_stack = body.stack;
    lay->addWidget(body.widget, 1);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("sectorsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, theme::space::m, 0, kSectorsFabRoom);
    column->setSpacing(theme::space::s);
    auto* intro = sectorsSmallText(QStringLiteral("Toutes les entreprises voient cette liste et y rattachent leurs "
                                                  "succursales. Elle servira à n'ouvrir certains modules qu'aux "
                                                  "succursales d'un secteur donné."),
                                   12.5, content, QStringLiteral("sectorsIntro"));
    intro->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    column->addWidget(intro);
    // Built once, so that typing keeps its focus while the rows redraw.
    m_search = new ZeryaSearchField(
        [this](const QString& text) {
            m_query = text;
            showSectors();
        },
        QStringLiteral("Rechercher un secteur…"), ZeryaSearchField::standardInsets(), QString(), content);
    m_search->setObjectName(QStringLiteral("sectorsSearch"));
    // Hidden until the first list arrives; showSectors() then decides from the number of sectors.
    m_search->hide();
    column->addWidget(m_search);
    column->addWidget(theme::ZeryaTheme::divider(content));
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addStretch(1);
    scroll->setWidget(readableColumn(content, scroll));
    m_listPage = scroll;
    m_stack->addWidget(m_listPage);

    auto* add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), kSectorsIcon), QStringLiteral("Ajouter"), this);
    add->setObjectName(QStringLiteral("sectorsAdd"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(body.grid, add);
    // Called without a sector, editer() opens its dialog for a new one.
    connect(add, &QPushButton::clicked, this, [this] { QCoro::connect(editer(), this, [] {}); });

    // Must stay last: the callbacks use the stack, the search field, the rows layout and the list
    // page, all of which have to exist by the time the stream answers.
    listen();
}

BusinessSectorsScreen::~BusinessSectorsScreen() = default;

// Starts, or restarts after a failure, the stream that feeds the list. The member holds one
// subscription at a time, so a retry takes the place of the earlier one instead of adding a
// second.
void BusinessSectorsScreen::listen()
{
    if (!m_repository)
        return;
    m_subscription = Subscription();
    // The loading page shows only while no list has ever arrived. On a later retry the current
    // page stays up until the stream answers.
    if (!m_loaded)
        m_stack->setCurrentIndex(0);
    // The callbacks hold a guarded pointer, so an answer that comes after the screen is destroyed
    // is dropped.
    QPointer<BusinessSectorsScreen> self(this);
    m_subscription = m_repository->watchAll().listen(
        [self](const QList<BusinessSector>& sectors) {
            if (!self)
                return;
            self->m_sectors = sectors;
            self->m_loaded = true;
            self->showSectors();
        },
        [self](std::exception_ptr error) {
            if (self)
                self->showFailure(errorText(error));
        });
}

void BusinessSectorsScreen::showFailure(const QString& error)
{
    // Deferred deletion matters here: the retry button inside this page calls listen(), and an
    // error delivered during that click would otherwise destroy the button while its handler still
    // runs.
    if (m_failurePage)
        m_failurePage->deleteLater();
    m_failurePage = new QWidget(m_stack);
    auto* centre = new QVBoxLayout(m_failurePage);
    centre->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    // "Réessayer" listens again at once rather than waiting for the stream's own retry.
    QWidget* failure = loadFailure(QStringLiteral("Référentiel illisible : ") + error, [this] { listen(); },
                                   QStringLiteral("sectorsFailure"), m_failurePage);
    if (auto* text = failure->findChild<QLabel*>(QStringLiteral("sectorsFailureText"))) {
        text->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(text, theme::TextRole::error);
    }
    centre->addStretch(1);
    centre->addWidget(failure, 0, Qt::AlignCenter);
    centre->addStretch(1);
    m_stack->addWidget(m_failurePage);
    m_stack->setCurrentWidget(m_failurePage);
    emit changed();
}

// Redraws all rows from m_sectors and m_query, and brings the list page back in front of a loading
// or failure page. It runs on new data, on typing and after a failed write, and does nothing
// before the first list has arrived.
void BusinessSectorsScreen::showSectors()
{
    if (!m_rows || !m_loaded)
        return;
    clearLayout(m_rows);
    QWidget* parent = m_rows->parentWidget();
    // Counts all sectors, not the matching ones: otherwise a narrow search would hide the very
    // field needed to clear it.
    m_search->setVisible(m_sectors.size() >= kSearchFrom);
    const QList<BusinessSector> shown = matching(m_sectors, m_query);
    // Two cases look alike here: no sector exists at all, or some exist but none matches the
    // search. Each has its own text, and the second quotes the query.
    if (shown.isEmpty()) {
        const QString text = m_sectors.isEmpty()
                                 ? QStringLiteral("Aucun secteur. Tant que la liste est vide, le champ reste absent du "
                                                  "formulaire des succursales.")
                                 : QStringLiteral("Aucun secteur ne correspond à « ") + m_query + QStringLiteral(" ».");
        m_rows->addWidget(sectorsCentred(text, parent, QStringLiteral("sectorsEmpty")));
    }
    for (const BusinessSector& s : shown)
        m_rows->addWidget(row(s, parent));
    m_stack->setCurrentWidget(m_listPage);
    emit changed();
}

QWidget* BusinessSectorsScreen::row(const BusinessSector& sector, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("sectorRow"));
    line->setProperty("sectorId", sector.id);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::m, theme::space::s);
    h->setSpacing(theme::space::m);
    // A withdrawn sector keeps its row, greyed and struck through, so that its switch can bring it
    // back.
    const bool active = sector.active;
    h->addWidget(icons::glyphLabel(u"business", active ? theme::brandRed() : sectorsDisabledColour(), kSectorsIcon, line));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* name = plainText(sector.name, line, QStringLiteral("sectorName"));
    QFont f = name->font();
    f.setWeight(QFont::DemiBold);
    f.setStrikeOut(!active);
    name->setFont(f);
    if (!active)
        theme::ZeryaTheme::styleWith(name, [](const theme::ThemeData&) {
            return QStringLiteral("color:%1;").arg(theme::css(sectorsDisabledColour()));
        });
    texts->addWidget(name);
    if (!active)
        texts->addWidget(sectorsSmallText(QStringLiteral("Retiré des listes de choix"), 11.5, line,
                                          QStringLiteral("sectorWithdrawn")));
    h->addLayout(texts, 1);

    auto* rename = new QPushButton(icons::icon(u"edit", theme::ZeryaTheme::current().hint, 18), QStringLiteral("Renommer"),
                                   line);
    rename->setObjectName(QStringLiteral("sectorRename"));
    theme::ZeryaTheme::makeTextButton(rename);
    // The row captures its own copy of the sector, so the dialog opens with the values this row
    // was drawn from. New data rebuilds the rows and so renews the copies.
    connect(rename, &QPushButton::clicked, this, [this, sector] { QCoro::connect(editer(sector), this, [] {}); });
    h->addWidget(rename);

    auto* toggle = new ToggleSwitch(line);
    toggle->setObjectName(QStringLiteral("sectorActive"));
    toggle->setAccessibleName(sector.name);
    // Set before the signal is connected; in the other order, drawing an active row would itself
    // trigger a write.
    toggle->setChecked(active);
    const QString id = sector.id;
    connect(toggle, &QCheckBox::toggled, this,
            [this, id](bool on) { QCoro::connect(setActive(id, on), this, [] {}); });
    h->addWidget(toggle);
    return line;
}

// Common end of every write: waits for the work, reports a failure and emits written() whether it
// succeeded or not. An empty `again` means the failure message carries no retry action.
QCoro::Task<void> BusinessSectorsScreen::write(QCoro::Task<void> work, std::function<void()> again)
{
    const Attempt<void> done = co_await attempt(this, std::move(work));
    if (!done) {
        // The rows show what the store holds, a switch just flipped included.
        showSectors();
        SnackBar* bar = SnackBar::failure(this, failureText(done.error()));
        if (bar && again)
            bar->setAction(QStringLiteral("Réessayer"), std::move(again));
    }
    emit written();
}

// The id is taken by value because the coroutine can outlive the row whose switch started it: any
// redraw deletes that row.
QCoro::Task<void> BusinessSectorsScreen::setActive(QString sectorId, bool active)
{
    if (!m_repository)
        co_return;
    // This copy lives in the coroutine's frame until the awaited write ends, independently of the
    // member.
    const data::BusinessSectorRepository repository = *m_repository;
    QPointer<BusinessSectorsScreen> self(this);
    std::function<void()> again = [self, sectorId, active] {
        if (self)
            QCoro::connect(self->setActive(sectorId, active), self.data(), [] {});
    };
    co_await write(repository.setActive(sectorId, active), std::move(again));
}

// One dialog for both cases: without a sector it adds, with one it edits. Nothing is stored until
// the dialog is accepted with a name that is not blank.
QCoro::Task<void> BusinessSectorsScreen::editer(std::optional<BusinessSector> existant)
{
    if (!m_repository)
        co_return;
    const bool fresh = !existant.has_value();
    QDialog* dialog = alertDialog(this, QStringLiteral("sectorEditDialog"),
                                  fresh ? QStringLiteral("Nouveau secteur") : QStringLiteral("Modifier le secteur"));
    // The cast is unchecked, so it depends on alertDialog() giving its dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* caption = plainText(QStringLiteral("Nom du secteur"), dialog, QStringLiteral("sectorNameCaption"));
    lay->addWidget(caption);
    auto* field = new QLineEdit(existant ? existant->name : QString(), dialog);
    field->setObjectName(QStringLiteral("sectorNameField"));
    field->setPlaceholderText(QStringLiteral("Pharmacie, Restauration, Distribution…"));
    field->setMinimumWidth(360);
    // Outlined: on the dialog's surface a filled field would not show.
    theme::ZeryaTheme::styleWith(field, [](const theme::ThemeData& t) {
        return QStringLiteral("QLineEdit{border:1px solid %1;}").arg(theme::css(t.divider));
    });
    lay->addWidget(field);
    if (!fresh)
        lay->addWidget(sectorsSmallText(QStringLiteral("Les succursales déjà rattachées le restent : elles portent "
                                                       "l'identifiant du secteur, pas son nom."),
                                        11.5, dialog, QStringLiteral("sectorKeepsNote")));
    auto* heading = boldText(QStringLiteral("Écrans ouverts par ce métier"), dialog, QStringLiteral("sectorModulesHeading"),
                             12);
    theme::ZeryaTheme::styleWith(heading, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;").arg(theme::css(t.hint));
    });
    lay->addSpacing(theme::space::s);
    lay->addWidget(heading);
    // Shared between the checkbox handlers and this coroutine, so it can still be read once the
    // dialog is gone. It starts from the sector's own keys, and a box changes only its own: with
    // "formation" and a key absent from the catalogue, unticking "formation" leaves the other in
    // place.
    auto modules = std::make_shared<QSet<QString>>(existant ? existant->modules : QSet<QString>());
    for (const SectorModule& m : moduleCatalogue()) {
        auto* box = new QCheckBox(m.label, dialog);
        box->setObjectName(QStringLiteral("sectorModule_") + m.key);
        box->setChecked(modules->contains(m.key));
        const QString key = m.key;
        connect(box, &QCheckBox::toggled, dialog, [modules, key](bool on) {
            if (on)
                modules->insert(key);
            else
                modules->remove(key);
        });
        lay->addWidget(box);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel = addDialogAction(actions, dialog, QStringLiteral("sectorEditCancel"), QStringLiteral("Annuler"));
    auto* confirm = new QPushButton(fresh ? QStringLiteral("Ajouter") : QStringLiteral("Enregistrer"), dialog);
    confirm->setObjectName(QStringLiteral("sectorEditConfirm"));
    theme::ZeryaTheme::makeFilled(confirm);
    actions->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    field->setFocus();

    QString typed;
    // Copies the name out through the dialog's callback, so the code after the wait never touches
    // the field, which belongs to the dialog.
    const std::function<void(int)> read = [field, &typed](int) { typed = field->text(); };
    const int result = co_await guarded(this, runAlertDialog(dialog, read));
    const std::optional<BusinessSector> toSave =
        result == QDialog::Accepted ? sectorToSave(existant, typed, *modules) : std::nullopt;
    // Cancelling and confirming a blank name end alike: nothing is saved, but written() is still
    // emitted.
    if (!toSave) {
        emit written();
        co_return;
    }
    const data::BusinessSectorRepository repository = *m_repository;
    QPointer<BusinessSectorsScreen> self(this);
    const BusinessSector sector = *toSave;
    // The retry saves the sector already built, without reopening the dialog, so nothing has to be
    // typed again. It passes no further retry, so a second failure shows its message alone.
    std::function<void()> again = [self, repository, sector] {
        if (self)
            QCoro::connect(self->write(repository.save(sector), {}), self.data(), [] {});
    };
    co_await write(repository.save(sector), std::move(again));
}

QWidget* creerBusinessSectorsScreen(const ScreenArgs& args, QWidget* parent)
{
    BusinessSectorsScreen::Deps deps;
    // The user is read once, when the screen is created. Without an auth controller there is no
    // user, and the constructor shows the refusal text.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new BusinessSectorsScreen(std::move(deps), parent);
}

} // namespace zerya::ui
