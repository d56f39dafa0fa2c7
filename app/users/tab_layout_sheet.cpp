/*
 * Shows an editable choice of tab keys, with a preview of the resulting bar, a list to reorder by
 * dragging and a checkbox for each tab on offer. m_choix is the single source: once the sheet is
 * built, ticking, removing, dragging and resetting all end in setChoix(), which stores the new
 * list and has rebuild() replace the whole scrolled body. Widgets in that body are therefore
 * short-lived, and no pointer to them is kept between rebuilds. Saving emits the current keys, and
 * ouvrir() turns that signal into the result its caller awaits.
 */
#include "users/tab_layout_sheet.h"

#include "common/models/app_tabs.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

using state::OngletApp;

namespace {

// The settings tab is filtered out of what can be chosen and drawn apart as a locked row.
const QString kReglages = QStringLiteral("reglages");
constexpr int kOrderRowHeight = 40;
// Four rows need 4 × 40 = 160 pixels plus the frame and fit without scrolling. A longer initial
// list is not cut by the constructor: six rows would need 240 and are held at 220.
constexpr int kOrderListMaxHeight = 220;

// One line, cut with an ellipsis when the cell is too narrow.
class ElidedTabLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A width of 0 lets the layout shrink a cell below its text. With QLabel's own hint, long
    // labels would force the preview wider than the sheet.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Cuts the text to the width the label has at this moment, so a resize needs no extra
    // handling. The pen follows the palette, which is where buildBody() puts the cell's colour.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QLabel* iconLabel(const QString& name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    icons::setGlyph(label, name, colour, size);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("tabSheetHeading"));
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(theme::text::body);
    label->setFont(f);
    return label;
}

} // namespace

TabLayoutSheet::TabLayoutSheet(models::AppUser account, const QStringList& initial, QString title,
                               QString explanation, QWidget* parent)
    : QWidget(parent)
    , m_account(std::move(account))
{
    setObjectName(QStringLiteral("tabLayoutSheet"));
    const QStringList offered = proposables();
    // The order of the initial list is kept, not that of the table: with a, b and c on offer, an
    // initial c, x, a becomes c, a.
    for (const QString& key : initial) {
        if (offered.contains(key))
            m_choix << key;
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    root->setSpacing(theme::space::s);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("tabSheetTitle"));
    QFont tf = titleLabel->font();
    tf.setBold(true);
    tf.setPixelSize(theme::text::title);
    titleLabel->setFont(tf);
    titleLabel->setWordWrap(true);
    root->addWidget(titleLabel);

    auto* explanationLabel = new QLabel(
        explanation.isEmpty()
            ? QStringLiteral("Le PREMIER écran de la liste est celui qui s'ouvre au lancement. Quatre au maximum : "
                             "« Réglages » occupe la cinquième place, toujours à droite. Au-delà, les libellés se "
                             "coupent et ne guident plus.")
            : explanation,
        this);
    explanationLabel->setObjectName(QStringLiteral("tabSheetExplanation"));
    explanationLabel->setWordWrap(true);
    root->addWidget(explanationLabel);

    // Only the list scrolls: the buttons stay in view.
    m_scroll = new FittingScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    root->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    m_reset = new QPushButton(QStringLiteral("Revenir au défaut"), this);
    m_reset->setObjectName(QStringLiteral("resetTabs"));
    theme::ZeryaTheme::makeTextButton(m_reset);
    auto* save = new QPushButton(QStringLiteral("Enregistrer"), this);
    save->setObjectName(QStringLiteral("saveTabs"));
    theme::ZeryaTheme::makeFilled(save);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    buttons->addWidget(save);
    root->addLayout(buttons);
    connect(m_reset, &QPushButton::clicked, this, &TabLayoutSheet::revenirAuDefaut);
    // m_choix is read at the click, so the signal carries the latest choice. An empty list is a
    // valid answer and stands for the role's default bar.
    connect(save, &QPushButton::clicked, this, [this] { emit saved(m_choix); });

    // The preview and the rows draw their icons in colours of the look.
    theme::ZeryaTheme::follow(this, [this] { rebuild(); });
}

// A tab needs a visibility test that accepts this account; one without any test is not offered.
// The constructor calls this to filter its keys, so m_account must already be set by then.
QStringList TabLayoutSheet::proposables() const
{
    QStringList keys;
    for (const OngletApp& tab : state::kOngletsApp()) {
        if (tab.cle != kReglages && tab.visible && tab.visible(&m_account))
            keys << tab.cle;
    }
    return keys;
}

QStringList TabLayoutSheet::apercu() const
{
    return state::ongletsEffectifs(&m_account, m_choix);
}

// With a, b, c, d chosen, toggling b gives a, c, d, while toggling e changes nothing. In that
// second case nothing is redrawn either, so a ticked box would stay ticked; buildBody() avoids
// this by disabling the rows that cannot be added.
void TabLayoutSheet::basculer(const QString& key)
{
    QStringList next = m_choix;
    if (next.contains(key))
        next.removeOne(key);
    else if (next.size() < kMaxChoisis)
        next << key;
    else
        return;
    setChoix(std::move(next));
}

void TabLayoutSheet::deplacer(int from, int to)
{
    if (from < 0 || from >= m_choix.size() || from == to)
        return;
    QStringList next = m_choix;
    const QString key = next.takeAt(from);
    // The key is already out of the list, so the upper bound equals the remaining size and means
    // the end. From a, b, c, moving 0 to 2 gives b, c, a; a target of 9 is clamped to 2 and gives
    // the same.
    next.insert(std::clamp(to, 0, int(next.size())), key);
    setChoix(std::move(next));
}

void TabLayoutSheet::revenirAuDefaut()
{
    setChoix({});
}

void TabLayoutSheet::setChoix(QStringList choix)
{
    // An unchanged list must not trigger a rebuild: syncFromOrderList() often comes back with the
    // order already held, and the body would be replaced for nothing.
    if (choix == m_choix)
        return;
    m_choix = std::move(choix);
    rebuild();
}

void TabLayoutSheet::rebuild()
{
    // The old body may hold the widget whose signal led here.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // QScrollArea::setWidget() deletes the widget it replaces at once, so the old body is taken
    // out first and left to the event loop. It is hidden because it stays alive until then.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(buildBody());
    // Has to follow setWidget(), which switches the background fill on.
    m_scroll->widget()->setAutoFillBackground(false); // on the sheet's surface
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scrolled);
    // An empty choice already is the default, so there is nothing to go back to.
    m_reset->setEnabled(!m_choix.isEmpty());
}

// Builds the body from m_choix and the account, without changing either. It is created without a
// parent because setWidget() in rebuild() takes ownership of it.
QWidget* TabLayoutSheet::buildBody()
{
    const auto& colours = theme::ZeryaTheme::current();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("tabSheetBody"));
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);

    // The bar as it will look, start screen in red.
    auto* preview = new QWidget(body);
    preview->setObjectName(QStringLiteral("tabPreview"));
    auto* previewLay = new QHBoxLayout(preview);
    previewLay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    // With an empty choice this is the bar that applies by default, so the preview is filled even
    // when nothing has been chosen.
    const QStringList bar = apercu();
    for (int i = 0; i < bar.size(); ++i) {
        const OngletApp* tab = state::ongletParCle(bar[i]);
        if (!tab)
            continue;
        const QColor colour = i == 0 ? theme::brandRed() : colours.hint;
        auto* cell = new QWidget(preview);
        cell->setObjectName(QStringLiteral("tabPreviewCell"));
        cell->setProperty("key", tab->cle);
        cell->setProperty("start", i == 0);
        auto* cellLay = new QVBoxLayout(cell);
        cellLay->setContentsMargins(0, 0, 0, 0);
        cellLay->setSpacing(theme::space::xxs);
        auto* icon = iconLabel(tab->icone, colour, 22, cell);
        icon->setAlignment(Qt::AlignCenter);
        cellLay->addWidget(icon);
        auto* label = new ElidedTabLabel(tab->libelle, cell);
        QFont f = label->font();
        f.setPixelSize(theme::text::caption);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colour);
        label->setPalette(pal);
        cellLay->addWidget(label);
        previewLay->addWidget(cell, 1);
    }
    lay->addWidget(preview);

    if (m_choix.isEmpty()) {
        auto* note = new QLabel(QStringLiteral("Barre par défaut de son rôle — rien n'a été personnalisé."), body);
        note->setObjectName(QStringLiteral("defaultBarNote"));
        note->setWordWrap(true);
        lay->addWidget(note);
    } else {
        lay->addWidget(heading(QStringLiteral("Ordre — glissez pour déplacer"), body));
        auto* list = new QListWidget(body);
        list->setObjectName(QStringLiteral("tabOrderList"));
        list->setDragDropMode(QAbstractItemView::InternalMove);
        list->setDefaultDropAction(Qt::MoveAction);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        int rows = 0;
        for (int i = 0; i < m_choix.size(); ++i) {
            const OngletApp* tab = state::ongletParCle(m_choix[i]);
            if (!tab)
                continue;
            auto* item = new QListWidgetItem(list);
            // The item carries the key, which syncFromOrderList() reads back. The row widget set
            // on the item is only what the user sees.
            item->setData(Qt::UserRole, tab->cle);
            item->setSizeHint(QSize(0, kOrderRowHeight));
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("tabOrderRow"));
            row->setProperty("key", tab->cle);
            auto* rowLay = new QHBoxLayout(row);
            rowLay->setContentsMargins(theme::space::s, 0, theme::space::xs, 0);
            rowLay->addWidget(iconLabel(tab->icone, colours.onSurface, 20, row));
            auto* label = new QLabel(i == 0 ? tab->libelle + QStringLiteral("  · écran d'accueil") : tab->libelle,
                                     row);
            label->setObjectName(QStringLiteral("tabOrderLabel"));
            QFont f = label->font();
            f.setBold(i == 0);
            label->setFont(f);
            rowLay->addWidget(label, 1);
            auto* remove = new QPushButton(row);
            remove->setObjectName(QStringLiteral("removeTab"));
            remove->setFlat(true);
            remove->setIcon(icons::icon(u"remove_circle_outline", colours.hint, 20));
            remove->setToolTip(QStringLiteral("Retirer"));
            const QString key = tab->cle;
            // The key is captured by value, since the loop variables are gone when the button is
            // clicked. The click leads to a rebuild that discards this very button.
            connect(remove, &QPushButton::clicked, this, [this, key] { basculer(key); });
            rowLay->addWidget(remove);
            list->setItemWidget(item, row);
            ++rows;
        }
        // A fixed height makes the list show its rows without a scroll bar of its own: three rows
        // and a frame of 1 pixel give 3 × 40 + 2 = 122.
        list->setFixedHeight(std::min(kOrderListMaxHeight, rows * kOrderRowHeight + 2 * list->frameWidth()));
        // Read the new order once the drop is over, whatever signals the move made.
        auto queueSync = [this] {
            if (m_syncQueued)
                return;
            m_syncQueued = true;
            QTimer::singleShot(0, this, &TabLayoutSheet::syncFromOrderList);
        };
        // Connected after the rows are filled in, so that building the list does not queue a
        // reading.
        connect(list->model(), &QAbstractItemModel::rowsMoved, this, queueSync);
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, queueSync);
        connect(list->model(), &QAbstractItemModel::layoutChanged, this, queueSync);
        lay->addWidget(list);
    }

    lay->addWidget(heading(QStringLiteral("Écrans disponibles"), body));
    for (const QString& key : proposables()) {
        // The keys come from the tab table itself through proposables(), so the lookup is used
        // without a null check.
        const OngletApp* tab = state::ongletParCle(key);
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("tabChoiceRow"));
        row->setProperty("key", key);
        auto* rowLay = new QHBoxLayout(row);
        rowLay->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("tabCheck"));
        box->setProperty("key", key);
        // Set before the signal is connected. The other way round, ticking a chosen key here would
        // call basculer() and remove it while the body is being built.
        box->setChecked(m_choix.contains(key));
        connect(box, &QCheckBox::toggled, this, [this, key] { basculer(key); });
        rowLay->addWidget(box, 0, Qt::AlignTop);
        rowLay->addWidget(iconLabel(tab->icone, colours.onSurface, 20, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* label = new QLabel(tab->libelleDeChoix(), row);
        label->setWordWrap(true);
        texts->addWidget(label);
        if (!tab->description.isEmpty()) {
            auto* description = new QLabel(tab->description, row);
            description->setWordWrap(true);
            theme::ZeryaTheme::setTextRole(description, theme::TextRole::hint);
            texts->addWidget(description);
        }
        rowLay->addLayout(texts, 1);
        // At four keys only the chosen rows stay active, so that one can be removed to make room
        // for another.
        row->setEnabled(m_choix.size() < kMaxChoisis || m_choix.contains(key));
        lay->addWidget(row);
    }

    auto* locked = new QWidget(body);
    locked->setObjectName(QStringLiteral("settingsTabLocked"));
    auto* lockedLay = new QHBoxLayout(locked);
    lockedLay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    lockedLay->addWidget(iconLabel(QStringLiteral("lock"), colours.hint, 18, locked));
    lockedLay->addWidget(iconLabel(QStringLiteral("settings"), colours.hint, 18, locked));
    auto* lockedText = new QLabel(QStringLiteral("Réglages — toujours à droite, et on ne peut pas l'ôter."), locked);
    lockedText->setWordWrap(true);
    lockedLay->addWidget(lockedText, 1);
    lay->addWidget(locked);
    lay->addStretch(1);
    return body;
}

void TabLayoutSheet::syncFromOrderList()
{
    // Cleared before anything else, so that a later move can queue a new reading even when this
    // one returns early.
    m_syncQueued = false;
    // Looked up in the current body, since a rebuild may have replaced the list after the reading
    // was queued. The new list then matches m_choix and setChoix() does nothing.
    auto* list = m_scroll->widget() ? m_scroll->widget()->findChild<QListWidget*>(QStringLiteral("tabOrderList"))
                                    : nullptr;
    if (!list)
        return;
    QStringList order;
    for (int i = 0; i < list->count(); ++i)
        order << list->item(i)->data(Qt::UserRole).toString();
    // Only a reordering of the same keys counts; anything else is mid-drop.
    QStringList a = order, b = m_choix;
    a.sort();
    b.sort();
    if (a == b)
        setChoix(std::move(order));
}

QCoro::Task<std::optional<QStringList>> TabLayoutSheet::ouvrir(QWidget* context, QStringList initial,
                                                               models::AppUser account, QString explanation,
                                                               QString title)
{
    SheetBuilder builder = [initial, account, explanation, title](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("tabLayoutSheetHost"));
        auto* content = new TabLayoutSheet(account, initial, title, explanation);
        // The sheet is the connection's context, so its raw pointer in the lambda is not used once
        // the sheet is destroyed.
        QObject::connect(content, &TabLayoutSheet::saved, &sheet,
                         [s = &sheet](const QStringList& keys) { s->pop(QVariant(keys)); });
        return content;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    // Closing without saving gives an invalid QVariant. A saved empty list is still a valid one,
    // so the caller can tell "back to the default" from "leave as it was".
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toStringList();
}

} // namespace zerya::ui
