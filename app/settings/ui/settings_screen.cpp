/*
 * Shows the settings hub: a searchable list of the rows the current user may see, and runs a row's
 * action when it is tapped. Each change of account, workspace, theme or search text ends in
 * SettingsScreen::refresh, which builds a new context, filters the table through shownEntries and
 * has the model rebuild its items. The model evaluates the rows' live callbacks at that moment and
 * stores the results, so the delegate paints from stored values. Table entries are passed along as
 * pointers and are not copied, so the table has to outlive the model.
 */
#include "settings/ui/settings_screen.h"

#include "common/theme/theme_controller.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "settings/ui/settings_entries.h"
#include "widgets/basics/material_icons.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zerya::ui::settings {

// Makes text comparable without case or accents, one character for one, so the length after
// lowercasing is kept. `from` and `to` are parallel: in "Paramètres", è is at index 7 of `from`
// and index 7 of `to` is e, giving "parametres". A letter added to one string needs its partner at
// the same index in the other. Lowercasing comes first because the table holds small letters only.
QString fold(const QString& text)
{
    static const QString from = QStringLiteral("àâäáãçéèêëíìîïñóòôöõúùûüýÿ");
    static const QString to = QStringLiteral("aaaaaceeeeiiiinooooouuuuyy");
    QString out = text.toLower();
    // Every letter folded lies in the basic plane, so a surrogate half never
    // matches.
    for (QChar& c : out) {
        // à is U+00E0, the lowest letter in the table, so plain ASCII skips the search.
        if (c.unicode() < 0xE0)
            continue;
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return out;
}

// True when every word of the query occurs somewhere in the row's texts, in any order and also
// inside longer words. `foldedQuery` must already have gone through fold, as only the row's side
// is folded here. The second line is searched as it reads now, since its callback is run for each
// test.
bool matches(const SettingEntry& entry, const QString& foldedQuery, const state::AppContext& app)
{
    const std::optional<QString> subtitle = entry.subtitle ? entry.subtitle(app) : std::nullopt;
    // The spaces between the fields keep a query word from matching across two of them, such as
    // the end of the title and the start of the section.
    const QString text = fold(entry.title + QLatin1Char(' ') + entry.section + QLatin1Char(' ') +
                              subtitle.value_or(QString()) + QLatin1Char(' ') + entry.keywords.join(QLatin1Char(' ')));
    const QStringList words = foldedQuery.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (!text.contains(word))
            return false;
    }
    return true;
}

// Visibility and the choice between equal titles are settled before the search, so a row dropped
// there stays out even if its keywords match. A query of blanks only counts as no query.
QList<const SettingEntry*> shownEntries(const SettingsCtx& ctx, const QString& query, const state::AppContext& app)
{
    const QList<const SettingEntry*> kept = settingEntries(ctx);
    const QString folded = fold(query.trimmed());
    if (folded.isEmpty())
        return kept;
    QList<const SettingEntry*> shown;
    for (const SettingEntry* e : kept) {
        if (matches(*e, folded, app))
            shown << e;
    }
    return shown;
}

// ---- the model ------------------------------------------------------------

SettingsModel::SettingsModel(QObject* parent) : QAbstractListModel(parent)
{}

// Flattens the entries into dividers, headings and rows. Entries with sections A, A and empty give
// five items: heading A, row, row, divider, row. Each entry is compared with the one before it
// only, so entries of one section must be adjacent or its heading appears again.
void SettingsModel::setEntries(const QList<const SettingEntry*>& entries, const state::AppContext& app)
{
    beginResetModel();
    m_items.clear();
    // Unset rather than empty, so that the first entry opens a group even when its section is the
    // empty one.
    std::optional<QString> section;
    for (const SettingEntry* e : entries) {
        if (!section || *section != e->section) {
            if (!m_items.isEmpty()) {
                Item divider;
                divider.kind = Divider;
                m_items << divider;
            }
            if (!e->section.isEmpty()) {
                Item heading;
                heading.kind = Heading;
                heading.text = e->section;
                m_items << heading;
            }
            section = e->section;
        }
        Item row;
        row.kind = Row;
        row.text = e->title;
        if (e->subtitle)
            row.subtitle = e->subtitle(app).value_or(QString());
        row.icon = e->icon;
        // An invalid QColor stands for "no colour given"; the delegate replaces it with a theme
        // colour when painting.
        std::optional<QColor> live = e->iconColorOf ? e->iconColorOf(app) : std::nullopt;
        row.iconColor = live ? *live : e->iconColor.value_or(QColor());
        row.titleColor = e->titleColor.value_or(QColor());
        if (e->trailing) {
            const TrailingMark mark = e->trailing(app);
            row.trailing = mark.kind;
            row.trailingColor = mark.color;
        }
        row.entry = e;
        m_items << row;
    }
    endResetModel();
}

int SettingsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, meaning an item, has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SettingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item& it = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return it.text;
    case KindRole:
        return int(it.kind);
    case SubtitleRole:
        return it.subtitle;
    case IconRole:
        return it.icon;
    case IconColorRole:
        return it.iconColor;
    case TitleColorRole:
        return it.titleColor;
    case TrailingRole:
        return it.trailing;
    case TrailingColorRole:
        return it.trailingColor;
    case TappableRole:
        // Derived from the action itself, so the hover tint in paint shows on exactly the rows
        // that activate can run.
        return it.entry && bool(it.entry->onTap);
    default:
        return {};
    }
}

Qt::ItemFlags SettingsModel::flags(const QModelIndex& index) const
{
    // Rows are enabled but not selectable: a tap runs an action and leaves no selection behind.
    if (!index.isValid() || m_items.at(index.row()).kind != Row)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

// ---- the delegate ------------------------------------------------------------

namespace {

constexpr int kIconSize = 24;

QColor hubAccent()
{
    return theme::brandRed();
}

} // namespace

QSize SettingsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    switch (index.data(SettingsModel::KindRole).toInt()) {
    case SettingsModel::Divider:
        return {option.rect.width(), 9};
    case SettingsModel::Heading:
        return {option.rect.width(), 16 + 18 + 6};
    default:
        return {option.rect.width(), index.data(SettingsModel::SubtitleRole).toString().isEmpty() ? 52 : 68};
    }
}

void SettingsDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const theme::ThemeData& look = theme::ZeryaTheme::current();
    const QRect r = option.rect;
    // Paired with a restore on each way out, because the view uses the same painter for the items
    // that follow.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const int kind = index.data(SettingsModel::KindRole).toInt();
    if (kind == SettingsModel::Divider) {
        // In the divider's 9 pixels the centre is at offset 4, which leaves 4 pixels above and 4
        // below the line.
        p->fillRect(QRect(r.left(), r.center().y(), r.width(), 1), look.divider);
        p->restore();
        return;
    }
    QFont font = option.font;
    if (kind == SettingsModel::Heading) {
        font.setPixelSize(theme::text::label);
        font.setBold(true);
        p->setFont(font);
        p->setPen(hubAccent());
        p->drawText(r.adjusted(theme::space::l, theme::space::l, -theme::space::l, -6), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        p->restore();
        return;
    }
    // Alpha 14 of 255 is about 5 %, a faint veil of the text colour.
    if (option.state & QStyle::State_MouseOver && index.data(SettingsModel::TappableRole).toBool()) {
        QColor hover = look.onSurface;
        hover.setAlpha(14);
        p->fillRect(r, hover);
    }
    // Leading icon.
    QColor iconColor = index.data(SettingsModel::IconColorRole).value<QColor>();
    if (!iconColor.isValid())
        iconColor = look.hint;
    const QRect iconRect(r.left() + theme::space::l, r.center().y() - kIconSize / 2, kIconSize, kIconSize);
    p->drawPixmap(iconRect, icons::pixmap(index.data(SettingsModel::IconRole).toString(), iconColor, kIconSize));
    // Trailing element.
    const int trailing = index.data(SettingsModel::TrailingRole).toInt();
    const QColor trailingColor = index.data(SettingsModel::TrailingColorRole).value<QColor>();
    const int right = r.right() - theme::space::l;
    // Each mark below moves this edge left by its own width plus a gap, 24 + 8 = 32 for the
    // chevron and 18 + 8 = 26 for the pencil; without a mark the text runs to the margin.
    int textRight = right;
    switch (trailing) {
    case TrailingMark::Chevron:
        p->drawPixmap(QRect(right - 24, r.center().y() - 12, 24, 24), icons::pixmap(u"chevron_right", look.hint, 24));
        textRight = right - 32;
        break;
    case TrailingMark::Pencil:
        p->drawPixmap(QRect(right - 18, r.center().y() - 9, 18, 18), icons::pixmap(u"edit", look.hint, 18));
        textRight = right - 26;
        break;
    case TrailingMark::Check:
        p->drawPixmap(QRect(right - 24, r.center().y() - 12, 24, 24),
                      icons::pixmap(u"check_circle", trailingColor, 24));
        textRight = right - 32;
        break;
    case TrailingMark::EmptyCircle:
        // This mark may come without a colour and then takes the hint colour.
        p->setPen(QPen(trailingColor.isValid() ? trailingColor : look.hint, 2));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QRect(right - 22, r.center().y() - 10, 20, 20));
        textRight = right - 32;
        break;
    case TrailingMark::Dot:
        p->setPen(Qt::NoPen);
        p->setBrush(trailingColor);
        p->drawEllipse(QRect(right - 22, r.center().y() - 11, 22, 22));
        textRight = right - 32;
        break;
    default:
        break;
    }
    // Title and second line.
    const int textLeft = iconRect.right() + 1 + theme::space::l;
    const QString subtitle = index.data(SettingsModel::SubtitleRole).toString();
    QColor titleColor = index.data(SettingsModel::TitleColorRole).value<QColor>();
    if (!titleColor.isValid())
        titleColor = look.onSurface;
    font.setPixelSize(theme::text::body);
    font.setBold(false);
    p->setFont(font);
    p->setPen(titleColor);
    const QFontMetrics titleMetrics(font);
    // With a margin of 16, a row 400 wide starting at 0 has its icon at 16 to 39, its text at 56
    // and, with a chevron, its text edge at 383 - 32 = 351, so 295 pixels remain. A very narrow
    // view would give a negative width, hence the floor of 0.
    const int width = std::max(0, textRight - textLeft);
    // Must test the same thing as sizeHint: the single title is centred in the full height, while
    // the two-line form uses fixed offsets that need the taller row.
    if (subtitle.isEmpty()) {
        p->drawText(QRect(textLeft, r.top(), width, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
    } else {
        p->drawText(QRect(textLeft, r.top() + 12, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
        QFont small = font;
        small.setPixelSize(theme::text::label);
        p->setFont(small);
        p->setPen(look.hint);
        p->drawText(QRect(textLeft, r.top() + 34, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, width));
    }
    p->restore();
}

// ---- the screen ------------------------------------------------------------

SettingsScreen::SettingsScreen(state::AppContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Paramètres"), {}, nullptr, false, this);
    if (m_context.tenant)
        bar->followWorkspace(m_context.tenant);
    layout->addWidget(bar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("settingsSearch"));
    m_search->setPlaceholderText(QStringLiteral("Rechercher un réglage"));
    QAction* lens = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    // Both actions are created with an empty icon; this callback supplies them in the theme's hint
    // colour.
    theme::ZeryaTheme::follow(m_search, [lens, clear = m_clear] {
        const QColor hint = theme::ZeryaTheme::current().hint;
        lens->setIcon(icons::icon(u"search", hint, 20));
        clear->setIcon(icons::icon(u"close", hint, 20));
    });
    m_clear->setObjectName(QStringLiteral("settingsSearchClear"));
    m_clear->setToolTip(QStringLiteral("Effacer la recherche"));
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear(); // reports the empty text through textChanged
    });
    connect(m_search, &QLineEdit::textChanged, this, &SettingsScreen::onQueryEdited);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    searchBox->addWidget(m_search);
    layout->addLayout(searchBox);

    // The order of the pages matters: refresh selects them by number, 0 for the list and 1 for the
    // "no match" page.
    m_stack = new QStackedWidget(this);
    m_model = new SettingsModel(this);
    m_list = new QListView(m_stack);
    m_list->setObjectName(QStringLiteral("settingsList"));
    m_list->setModel(m_model);
    // The view does not take ownership of its delegate, so the list is also made its parent.
    m_list->setItemDelegate(new SettingsDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Heights differ by kind (9, 40, 52 or 68), so the view must ask for the size of each item.
    m_list->setUniformItemSizes(false);
    // Rows follow the width: nothing to scroll sideways.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the items out again on resize.
    m_list->setResizeMode(QListView::Adjust);
    connect(m_list, &QListView::clicked, this, &SettingsScreen::activate);
    m_stack->addWidget(m_list);

    auto* empty = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    emptyLayout->setSpacing(theme::space::m);
    emptyLayout->addStretch();
    auto* glyph = new QLabel(empty);
    theme::ZeryaTheme::follow(glyph, [glyph] {
        icons::setGlyph(glyph, u"search_off", theme::ZeryaTheme::current().hint, 34);
    });
    emptyLayout->addWidget(glyph, 0, Qt::AlignHCenter);
    m_noMatch = new QLabel(empty);
    m_noMatch->setObjectName(QStringLiteral("settingsNoMatch"));
    m_noMatch->setTextFormat(Qt::PlainText);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_noMatch, theme::TextRole::muted);
    emptyLayout->addWidget(m_noMatch);
    emptyLayout->addStretch();
    m_stack->addWidget(empty);
    layout->addWidget(m_stack, 1);

    // Each controller may be null; the hub then just does not follow it.
    if (m_context.auth)
        connect(m_context.auth, &state::AuthController::changed, this, &SettingsScreen::refresh);
    if (m_context.tenant)
        connect(m_context.tenant, &state::TenantController::changed, this, &SettingsScreen::refresh);
    if (m_context.theme)
        connect(m_context.theme, &state::ThemeController::changed, this, &SettingsScreen::refresh);
    // The first fill, which needs the model, both pages and the "no match" label to exist.
    refresh();
}

void SettingsScreen::refresh()
{
    const SettingsCtx ctx = SettingsCtx::of(m_context);
    const QList<const SettingEntry*> shown = shownEntries(ctx, m_query, m_context);
    // Read before the model is reset and put back afterwards, so that a theme or workspace change
    // keeps the reader's place.
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->setEntries(shown, m_context);
    m_list->verticalScrollBar()->setValue(scroll);
    if (shown.isEmpty()) {
        m_noMatch->setText(QStringLiteral("Aucun réglage ne correspond à « %1 ».").arg(m_query.trimmed()));
        m_stack->setCurrentIndex(1);
    } else {
        m_stack->setCurrentIndex(0);
    }
}

// The query is stored first because refresh reads it from the member. refresh also puts the old
// scroll position back, which means nothing in a new set of results, so the list is then sent to
// its top.
void SettingsScreen::onQueryEdited(const QString& text)
{
    m_query = text;
    m_clear->setVisible(!text.isEmpty());
    refresh();
    backToTop();
}

void SettingsScreen::backToTop()
{
    if (m_stack->currentWidget() == m_list)
        m_list->verticalScrollBar()->setValue(0);
}

void SettingsScreen::activate(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The table outlives the model, which the action may rebuild.
    const SettingEntry* entry = m_model->item(index.row()).entry;
    // Headings and dividers are given no entry, and a row may have no action; a click on either
    // does nothing.
    if (entry && entry->onTap)
        entry->onTap(this, m_context);
}

} // namespace zerya::ui::settings
