/*
 * Shows a form for the stock settings and sends the edited values to the repository in one go. The
 * constructor builds the controls from the settings it is given; the ticked products live in a set
 * of identifiers, while the three switches hold their own state. Edits that affect other controls
 * end in refresh(), which derives enabled states, the count and the button texts from the current
 * state. Saving gathers the controls into a settings value, awaits the repository and closes the
 * sheet on success, or leaves it open with the error on failure. The static-style entry point
 * checks the user first, then puts the form in a sheet.
 */
#include "stock/ui/stock_settings_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Plain text keeps any markup characters in the text visible as typed instead of being rendered.
// The object name is how a label can be found again from outside.
QLabel* settingsSheetLabel(const QString& text, QWidget* parent, const QString& name, bool hint = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (hint)
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// A switch with its title and the text under it.
QCheckBox* settingsSheetSwitch(QVBoxLayout* lay, QWidget* parent, const QString& name, const QString& title,
                               const QString& text, bool on)
{
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    // The parts are named from the switch: "stockSettingsBlock" gives "stockSettingsBlockTitle"
    // and "stockSettingsBlockText", and the bare name goes to the toggle itself.
    auto* heading = settingsSheetLabel(title, parent, name + QStringLiteral("Title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
    texts->addWidget(settingsSheetLabel(text, parent, name + QStringLiteral("Text"), true));
    // The stretch of 1 gives the texts all the spare width, so long ones wrap while the toggle
    // keeps its own size on the right.
    row->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(parent);
    toggle->setObjectName(name);
    toggle->setChecked(on);
    row->addWidget(toggle, 0, Qt::AlignTop);
    lay->addLayout(row);
    return toggle;
}

} // namespace

// Builds every control, then calls refresh() once at the end. That order matters: refresh() uses
// the switches and the save button without checking them for null.
StockSettingsSheet::StockSettingsSheet(Deps deps, QWidget* below, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_below(below)
{
    setObjectName(QStringLiteral("stockSettingsSheet"));
    // Reads m_deps, not deps, which has been moved from by now. The repository must carry the user
    // before enregistrer() copies it.
    if (m_deps.user)
        m_deps.repo.setUser(*m_deps.user);
    const models::StockSettings& s = m_deps.args.settings;
    // The set starts from the saved identifiers, whether or not a product in the list matches. One
    // without a match has no box to untick it, so it stays in the set, and in what settings()
    // returns, until toutBasculer() rebuilds it.
    for (const QString& id : s.agentEntryProductIds)
        m_entryIds.insert(id);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    lay->setSpacing(theme::space::m);
    auto* title = settingsSheetLabel(QStringLiteral("Réglages du stock"), this, QStringLiteral("stockSettingsTitle"));
    QFont big = theme::ZeryaTheme::scaled(title->font(), 1.25);
    big.setBold(true);
    title->setFont(big);
    lay->addWidget(title);

    m_enabled = settingsSheetSwitch(
        lay, this, QStringLiteral("stockSettingsEnabled"), QStringLiteral("Activer la gestion de stock"),
        QStringLiteral("Entrées, sorties motivées, inventaires, affectations aux agents — succursale par succursale. "
                       "Les ventes de produits décomptent le stock automatiquement."),
        s.enabled);
    m_block = settingsSheetSwitch(
        lay, this, QStringLiteral("stockSettingsBlock"), QStringLiteral("Bloquer la vente sans stock"),
        QStringLiteral("Une vente de produit est refusée si la succursale n'a pas la quantité en stock. Coupé : la "
                       "vente passe et le stock devient négatif (visible en rouge au rapport)."),
        s.blockSaleWithoutStock);
    lay->addWidget(theme::ZeryaTheme::divider(this));

    auto* supply = new QHBoxLayout;
    auto* icon = new QLabel(this);
    theme::ZeryaTheme::follow(icon, [icon] {
        icon->setPixmap(icons::pixmap(u"inventory", theme::ZeryaTheme::current().onSurface, 20));
    });
    supply->addWidget(icon);
    auto* supplyTitle = settingsSheetLabel(QStringLiteral("Approvisionnement par les gestionnaires"), this,
                                           QStringLiteral("stockSettingsSupplyTitle"));
    QFont bold = supplyTitle->font();
    bold.setBold(true);
    supplyTitle->setFont(bold);
    supply->addWidget(supplyTitle, 1);
    lay->addLayout(supply);
    lay->addWidget(settingsSheetLabel(
        QStringLiteral("Un gestionnaire de stock (droit « Gérer le stock », succursale de rattachement) peut saisir une "
                       "ENTRÉE sur les références cochées ci-dessous, et sur elles seules. Aucune coche = personne, "
                       "hors l'administrateur. Les sorties et les inventaires restent à l'administrateur dans tous "
                       "les cas."),
        this, QStringLiteral("stockSettingsSupplyText"), true));
    m_approval = settingsSheetSwitch(
        lay, this, QStringLiteral("stockSettingsApproval"), QStringLiteral("Valider les entrées des gestionnaires"),
        QStringLiteral("Leur entrée n'entre PAS en stock tout de suite : elle attend votre validation dans « Entrées à "
                       "valider ». Coupé : elle compte immédiatement, comme la vôtre."),
        s.entryNeedsApproval);

    const QList<models::CatalogItem>& products = m_deps.args.products;
    // Without products neither the count nor the button that ticks everything is created, which is
    // why refresh() tests m_count before using either.
    if (products.isEmpty()) {
        lay->addWidget(settingsSheetLabel(QStringLiteral("Aucun produit au catalogue : rien à ouvrir pour l'instant."),
                                          this, QStringLiteral("stockSettingsNoProduct")));
    } else {
        auto* countRow = new QHBoxLayout;
        m_count = settingsSheetLabel({}, this, QStringLiteral("stockSettingsCount"));
        countRow->addWidget(m_count, 1);
        m_all = new QPushButton(this);
        m_all->setObjectName(QStringLiteral("stockSettingsAll"));
        theme::ZeryaTheme::makeTextButton(m_all);
        connect(m_all, &QPushButton::clicked, this, &StockSettingsSheet::toutBasculer);
        countRow->addWidget(m_all);
        lay->addLayout(countRow);
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("stockSettingsProducts"));
        scroll->setWidgetResizable(true);
        // The cap makes a long catalogue scroll inside its own area, so the save button below
        // isn't pushed down by one row per product.
        scroll->setMaximumHeight(260);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* list = new QWidget(scroll);
        auto* ll = new QVBoxLayout(list);
        ll->setContentsMargins(0, 0, 0, 0);
        ll->setSpacing(0);
        for (const models::CatalogItem& p : products) {
            auto* box = new QCheckBox(p.name, list);
            box->setObjectName(QStringLiteral("stockSettingsProduct"));
            // toutBasculer() reads this property to match a box with its product; names would not
            // do, as two products may share one.
            box->setProperty("productId", p.id);
            // Set before the connection below, so filling in the initial state doesn't run the
            // handler, whose refresh() needs m_save, not yet created here.
            box->setChecked(m_entryIds.contains(p.id));
            connect(box, &QCheckBox::toggled, this, [this, id = p.id](bool on) {
                if (on)
                    m_entryIds.insert(id);
                else
                    m_entryIds.remove(id);
                refresh();
            });
            ll->addWidget(box);
            m_boxes << box;
        }
        ll->addStretch(1);
        scroll->setWidget(list);
        lay->addWidget(scroll);
    }
    lay->addWidget(settingsSheetLabel(
        QStringLiteral("À faire aussi : donnez une succursale de rattachement à chaque vendeur (Paramètres → "
                       "Utilisateurs), et — si une succursale a un dépôt Dosra — son code succursale (Paramètres → "
                       "Succursales) pour que les mouvements y soient recopiés."),
        this, QStringLiteral("stockSettingsTodo"), true));

    m_save = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("stockSettingsSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    // The ring sits in a layout on the button itself, centred where the text normally is;
    // refresh() empties the text while the ring shows.
    auto* ringBox = new QHBoxLayout(m_save);
    ringBox->setContentsMargins(0, 0, 0, 0);
    auto* ring = new ProgressRing(18, 2, m_save);
    ring->setObjectName(QStringLiteral("stockSettingsBusy"));
    ring->hide();
    ringBox->addWidget(ring, 0, Qt::AlignCenter);
    // The task is tied to this widget and its result is ignored, since enregistrer() reports
    // success and failure itself.
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    lay->addWidget(m_save);

    // Only this switch needs a handler among the three: the other two change nothing else on the
    // form and are read when saving.
    connect(m_enabled, &QCheckBox::toggled, this, [this] { refresh(); });
    refresh();
}

// Ticks every product, or unticks them all when the set is already as large as the list. With 3
// products and 2 ticked, the first click gives 3 and the next one 0.
void StockSettingsSheet::toutBasculer()
{
    const QList<models::CatalogItem>& products = m_deps.args.products;
    const bool all = m_entryIds.size() == products.size();
    // Both replace the set: identifiers of products gone from the list go too.
    m_entryIds.clear();
    if (!all) {
        for (const models::CatalogItem& p : products)
            m_entryIds.insert(p.id);
    }
    for (QCheckBox* box : std::as_const(m_boxes)) {
        // The set is already final here. Unblocked, each box that changes would edit it again and
        // run a full refresh().
        const QSignalBlocker quiet(box);
        box->setChecked(m_entryIds.contains(box->property("productId").toString()));
    }
    refresh();
}

// Brings every control in line with m_saving, the main switch and the set. It changes no setting,
// so it can be called after any change, as often as needed.
void StockSettingsSheet::refresh()
{
    const bool on = !m_saving;
    const bool managed = m_enabled->isChecked();
    m_enabled->setEnabled(on);
    // Dependent controls are greyed out when stock management is off, but keep their checked
    // state, so switching it back on restores the earlier choices.
    m_block->setEnabled(on && managed);
    m_approval->setEnabled(on && managed);
    for (QCheckBox* box : std::as_const(m_boxes))
        box->setEnabled(on && managed);
    if (m_count) {
        const qsizetype total = m_deps.args.products.size();
        m_count->setText(QString::number(m_entryIds.size()) + QStringLiteral(" référence(s) ouverte(s) sur ")
                         + QString::number(total));
        // The label announces what the next click does, so it uses the same size comparison as
        // toutBasculer().
        m_all->setText(m_entryIds.size() == total ? QStringLiteral("Tout décocher") : QStringLiteral("Tout cocher"));
        m_all->setEnabled(on && managed);
    }
    // Stays available with management switched off, otherwise that very choice could not be saved.
    m_save->setEnabled(on);
    m_save->setText(m_saving ? QString() : QStringLiteral("Enregistrer"));
    // The ring is a local of the constructor, so it is found again by its object name; both places
    // must use the same one.
    if (auto* ring = m_save->findChild<ProgressRing*>(QStringLiteral("stockSettingsBusy")))
        ring->setVisible(m_saving);
}

// Reads the controls as they stand, greyed out or not: with management off, the other choices are
// still returned.
models::StockSettings StockSettingsSheet::settings() const
{
    models::StockSettings out;
    out.enabled = m_enabled->isChecked();
    out.blockSaleWithoutStock = m_block->isChecked();
    out.entryNeedsApproval = m_approval->isChecked();
    QStringList ids(m_entryIds.cbegin(), m_entryIds.cend());
    // A set gives no useful order; sorting makes the same selection always yield the same list.
    std::sort(ids.begin(), ids.end());
    out.agentEntryProductIds = ids;
    return out;
}

QCoro::Task<void> StockSettingsSheet::enregistrer()
{
    // A second click during a save ends here. The flag is raised before the first suspension, so
    // two saves from this sheet can't overlap.
    if (m_saving)
        co_return;
    QPointer<StockSettingsSheet> self(this);
    m_saving = true;
    refresh();
    // The repository, the value and the pointer to the widget below are copied into the coroutine,
    // because the sheet may be destroyed during the wait and its members with it.
    const data::StockRepository repo = m_deps.repo;
    const models::StockSettings value = settings();
    QPointer<QWidget> below = m_below;
    try {
        co_await repo.saveSettings(value);
    } catch (...) {
        const QString why = errorText(std::current_exception());
        endIfGone(self);
        // Reached only while the sheet still exists. Lowering the flag before refresh() re-enables
        // the controls with the user's edits intact, ready for another try.
        m_saving = false;
        refresh();
        SnackBar::failure(this, QStringLiteral("Enregistrement impossible : ") + why);
        co_return;
    }
    // Told below the sheet, which may have closed meanwhile.
    SnackBar::showMessage(below ? below.data() : self.data(), QStringLiteral("Réglages du stock enregistrés ✅"),
                          SnackKind::Success, 4000);
    endIfGone(self);
    m_saving = false;
    refresh();
    // Outside a sheet there is nothing to close; the form then simply stays usable, having been
    // refreshed just above.
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

// Opens the form above the given widget and resumes once the sheet's task completes. A missing
// user is refused like one who isn't an administrator, before any sheet is created.
QCoro::Task<void> StockSettingsSheet::ouvrir(QWidget* from, Deps deps)
{
    if (!deps.user || !deps.user->isAdmin()) {
        SnackBar::failure(from, QStringLiteral("Accès refusé : réservé à l'administrateur."));
        co_return;
    }
    QPointer<QWidget> below(from);
    SheetOptions options;
    options.isScrollControlled = true;
    options.heightRange = std::make_pair(0.5, 0.95);
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [deps = std::move(deps), below](ZeryaSheet& sheet) -> QWidget* {
        // The widget below is held weakly and may be gone when the builder runs; the height is
        // then left alone. For a window 800 pixels high, the sheet starts at 680.
        if (below && below->window())
            sheet.setInitialHeight(int(below->window()->height() * 0.85));
        // The builder passes on a copy of its captured dependencies, and the sheet, as Qt parent,
        // owns the form.
        return new StockSettingsSheet(deps, below, &sheet);
    };
    // The result carries nothing of use: the form saves through the repository and closes without
    // handing a value back.
    const QVariant closed = co_await showZeryaSheet(from, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
