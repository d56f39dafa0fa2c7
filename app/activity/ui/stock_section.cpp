/*
 * Loads a branch's stock levels and its agents' allocations together, sums the allocations per
 * product and per agent, and shows the result as a hand-painted table. charger() drives it: it
 * sets the loading flag, awaits both reads under one deadline, stores the data and calls
 * rebuild(), which picks loader, error, empty message or table from the flags and the levels.
 * table() flattens the data into StockLine rows, which the list model holds and the delegate
 * measures and paints. The same rows are kept in `m_shown`, so what is displayed can be read back
 * without the view.
 */
#include "activity/ui/stock_section.h"

#include "activity/ui/painted_rows.h"

#include "base/guarded_await.h"
#include "base/tasks.h"
#include "base/timeout.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "stock/data/stock_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/app_nav_menu.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Joins the two reads in one result, so that a single deadline and a single catch in charger()
// cover both.
struct SsRead {
    QList<models::StockLevel> levels;
    QList<models::AgentStock> allocations;
};

// Both reads at once; the repository is a copy, so it outlives the section.
QCoro::Task<SsRead> ssRead(data::StockRepository repo, QString cityId)
{
    // A QCoro task starts running when it is created, so creating both before the first co_await
    // lets them overlap: reads of 300 ms and 500 ms take about 500 ms, not 800. Awaiting each call
    // directly would put them one after the other.
    QCoro::Task<QList<models::StockLevel>> levels = repo.fetchLevels(cityId);
    QCoro::Task<QList<models::AgentStock>> allocations = firstOf(repo.watchAllocations(cityId));
    SsRead out;
    // An exception from either await leaves the function before `out` is returned, so the caller
    // gets both lists or none.
    out.levels = co_await std::move(levels);
    out.allocations = co_await std::move(allocations);
    co_return out;
}

// The icon's side in pixels, used both to draw it and to find where the agent's name begins.
constexpr int ssGlyph = 14;
// Column shares: product, branch, agents, depot.
constexpr int ssShares[] = {3, 1, 1, 1};

// A flat, read-only list whose lines are fixed at construction. It has no way to announce a
// change: rebuild() makes a new model with each new table.
class SsModel : public QAbstractListModel {
public:
    explicit SsModel(QList<StockLine> lines) : m_lines(std::move(lines)) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        const StockLine& l = m_lines.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return l.name;
        // An agent's line has no branch or agents figure, so it reports two texts where the other
        // kinds report four.
        case paintedTextsRole:
            if (l.kind == StockLine::Kind::agent)
                return QStringList{l.name, l.depot};
            return QStringList{l.name, l.branch, l.agents, l.depot};
        default:
            return {};
        }
    }

    // Does no bounds check, unlike data(): the row must come from a valid index of this model.
    const StockLine& line(int row) const { return m_lines.at(row); }

private:
    QList<StockLine> m_lines;
};

// Shared by paint() and toolTipAt(), so the area that answers the mouse is the one where the name
// was drawn.
QList<QRect> ssColumns(const QRect& row)
{
    return partedColumns(row, ssShares, theme::space::s);
}

// Reads whole StockLine values through model() rather than through data(), since the layout and
// the colours depend on the line's kind.
class SsDelegate : public PaintedRowsDelegate {
public:
    explicit SsDelegate(const QFont& base) : m_base(base)
    {
        // Must come before the measure below, because font() copies `m_base`, size included.
        m_base.setPixelSize(theme::text::label);
        // As tall as the bold cells' labels were.
        m_line = QFontMetrics(font(700)).height();
    }

    // Rows are one line tall with half a spacing above and below; the head
    // also holds the divider under it.
    int rowHeight(const QModelIndex& index, int) const override
    {
        const int row = m_line + theme::space::s;
        // With a line of 16 px and a spacing of 8 px, a plain row is 24 px tall and the head 33:
        // one more spacing, plus 1 px for the divider.
        return model(index)->line(index.row()).kind == StockLine::Kind::head ? row + theme::space::s + 1 : row;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const StockLine& l = model(index)->line(index.row());
        painter->save();
        const QRect text(option.rect.left(), option.rect.top() + theme::space::s / 2, option.rect.width(), m_line);
        if (l.kind == StockLine::Kind::agent) {
            QRect r = text.adjusted(theme::space::l, 0, 0, 0);
            const QFont qteFont = font(700);
            // The quantity is measured first and shown whole; the name gets the width that remains
            // and is cut if needed.
            const int qteWidth = QFontMetrics(qteFont).horizontalAdvance(l.depot);
            painter->setFont(qteFont);
            painter->setPen(t.hint);
            // QRect::right() is the last pixel inside, hence the + 1: with right() at 99 and a
            // width of 30, the text covers pixels 70 to 99.
            painter->drawText(QRect(r.right() - qteWidth + 1, r.top(), qteWidth, r.height()),
                              Qt::AlignRight | Qt::AlignVCenter, l.depot);
            // In a line of 16 px starting at 0, center().y() is 7, so the 14 px icon covers pixels
            // 1 to 14 and leaves one pixel free on each side.
            painter->drawPixmap(r.left(), r.center().y() - ssGlyph / 2 + 1,
                                icons::pixmap(u"person", t.hint, ssGlyph));
            painter->setFont(hintFont());
            painter->drawText(agentNameRect(r, qteWidth), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(hintFont()).elidedText(l.name, Qt::ElideRight,
                                                                  agentNameRect(r, qteWidth).width()));
        } else {
            const bool head = l.kind == StockLine::Kind::head;
            const QList<QRect> cells = ssColumns(text);
            const QFont nameFont = font(head ? 700 : 600);
            painter->setFont(nameFont);
            painter->setPen(head ? t.hint : t.onSurface);
            painter->drawText(cells[0], Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(nameFont).elidedText(l.name, Qt::ElideRight, cells[0].width()));
            // Sets font and pen itself on each call, so the cells don't depend on the order they
            // are drawn in. A figure too wide for its column is cut with an ellipsis rather than
            // running into its neighbour.
            const auto cell = [&](int i, const QString& value, int weight, const QColor& colour) {
                const QFont f = font(weight);
                painter->setFont(f);
                painter->setPen(colour);
                painter->drawText(cells[i], Qt::AlignRight | Qt::AlignVCenter,
                                  QFontMetrics(f).elidedText(value, Qt::ElideRight, cells[i].width()));
            };
            cell(1, l.branch, head ? 700 : 400, head ? t.hint : t.onSurface);
            cell(2, l.agents, head ? 700 : 400, t.hint);
            cell(3, l.depot, 700, head ? t.hint : theme::brandRed());
            // Sits one spacing below the text and leaves the lower half spacing under it, which
            // uses up the extra height rowHeight() gives the head.
            if (head)
                painter->fillRect(QRect(option.rect.left(), text.bottom() + 1 + theme::space::s, option.rect.width(), 1),
                                  t.divider);
        }
        painter->restore();
    }

    // The name's whole text when it is cut.
    QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const override
    {
        // Repeats the geometry and font weights of paint(); a change to one needs the same change
        // in the other, or the tooltip will show for names that fit, or be missing for names that
        // are cut.
        const StockLine& l = model(index)->line(index.row());
        const QRect text(option.rect.left(), option.rect.top() + theme::space::s / 2, option.rect.width(), m_line);
        QRect name;
        int room = 0;
        int wanted = 0;
        if (l.kind == StockLine::Kind::agent) {
            const QRect r = text.adjusted(theme::space::l, 0, 0, 0);
            name = agentNameRect(r, QFontMetrics(font(700)).horizontalAdvance(l.depot));
            room = name.width();
            wanted = QFontMetrics(hintFont()).horizontalAdvance(l.name);
        } else if (l.kind == StockLine::Kind::level) {
            name = ssColumns(text).at(0);
            room = name.width();
            wanted = QFontMetrics(font(600)).horizontalAdvance(l.name);
        }
        // For the head both widths are still 0, so the comparison fails and no tooltip shows.
        return wanted > room && name.contains(pos) ? l.name : QString();
    }

private:
    // The cast is unchecked: the delegate may serve only a view whose indexes come straight from
    // an SsModel, not from a proxy.
    static const SsModel* model(const QModelIndex& index) { return static_cast<const SsModel*>(index.model()); }

    QFont font(int weight) const
    {
        QFont f = m_base;
        f.setWeight(QFont::Weight(weight));
        return f;
    }
    QFont hintFont() const
    {
        QFont f = m_base;
        f.setPixelSize(theme::text::hint);
        return f;
    }
    static QRect agentNameRect(const QRect& line, int qteWidth)
    {
        const int left = line.left() + ssGlyph + theme::space::xs;
        // With a line from 16 to 199, a gap of 4 and a quantity 30 wide, the name starts at 34 and
        // is 199 - 30 - 4 - 34 + 1 = 132 wide. It ends at 165, four pixels before the quantity at
        // 170. A line too narrow gives 0, not a negative width.
        return {left, line.top(), std::max(0, line.right() - qteWidth - theme::space::xs - left + 1), line.height()};
    }

    QFont m_base;
    int m_line = 0;
};

} // namespace

StockAllocations stockAllocations(const QList<models::AgentStock>& rows)
{
    StockAllocations out;
    for (const models::AgentStock& a : rows) {
        // Rows of 5 and -2 for one agent add 3 to the product's total, while the agent's own share
        // counts just the 5; the shares can therefore add up to more than the total.
        out.parProduit[a.productId] += a.qte;
        if (a.qte > 0) {
            const QString name = a.userName.trimmed();
            // Shares are keyed by the displayed name, so two agents with the same trimmed name are
            // merged into one line for that product.
            out.parAgent[a.productId][name.isEmpty() ? a.uid : name] += a.qte;
        }
    }
    return out;
}

StockSection::StockSection(const ActivityIdentity& identity, const state::AppContext& context, QWidget* parent,
                           Deps deps)
    : QWidget(parent), m_identity(identity), m_context(context), m_documents(std::move(deps.documents))
{
    setObjectName(QStringLiteral("activityStockSection"));
    // The screen loads it at once: no empty table before the first read.
    m_loading = identity.stockAllowed;
    m_body = sectionBody(this);
    // The order matters: buildHeader() needs `m_body` and creates `m_content`, which rebuild()
    // then fills.
    buildHeader();
    rebuild();
}

StockSection::~StockSection() = default;

void StockSection::debutRechargement()
{
    // The flag is cleared here and not in charger(), so a new attempt after a failure needs this
    // call first; otherwise the error would stay on screen over the new levels.
    m_failed = false;
    rebuild();
}

QCoro::Task<void> StockSection::charger()
{
    if (!m_identity.stockAllowed)
        co_return;
    m_loading = true;
    rebuild();
    try {
        data::StockRepository repo(m_identity.tenantId, m_documents);
        QCoro::Task<SsRead> read = ssRead(std::move(repo), m_identity.cityId);
        QCoro::Task<SsRead> bounded = withDeadline(std::move(read), kActivityBoundMs);
        // The section may be deleted during this wait and the lines after it touch its members,
        // hence the guard bound to `this`.
        SsRead got = co_await guarded(this, std::move(bounded));
        // Nothing is stored until both reads have succeeded, so levels and allocations stay a
        // matching pair from one load.
        m_levels = std::move(got.levels);
        m_alloc = stockAllocations(got.allocations);
        m_loading = false;
    } catch (const std::exception&) {
        // Levels from an earlier load are kept, but rebuild() tests this flag before them and
        // shows the error.
        m_failed = true;
        m_loading = false;
    }
    rebuild();
}

QCoro::Task<void> StockSection::rapportDepuisMenu()
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_context;
    // Hands over the branch this section shows, so the report covers the same agents.
    args.params.insert(QStringLiteral("cityId"), m_identity.cityId);
    QCoro::Task<void> page =
        openSheet(QStringLiteral("CityAgentsReportScreen"), std::move(args), QPointer<QWidget>(this));
    co_await std::move(page);
}

// Returns a box without a parent; rebuild() adds it to the layout, which takes it over.
QWidget* StockSection::table()
{
    // Sorts a copy, so levels() keeps the order in which the levels were read.
    QList<models::StockLevel> levels = m_levels;
    // By character code: upper case first, nameless products first.
    std::stable_sort(levels.begin(), levels.end(), [](const models::StockLevel& a, const models::StockLevel& b) {
        return a.productName < b.productName;
    });
    QList<StockLine> lines;
    // A starting guess of one share per product plus the head: 10 levels reserve 21 lines. More
    // agents simply make the list grow.
    lines.reserve(levels.size() * 2 + 1);
    lines.append({StockLine::Kind::head, QStringLiteral("Produit"), QStringLiteral("Succursale"),
                  QStringLiteral("Agents"), QStringLiteral("Dépôt")});
    for (const models::StockLevel& level : levels) {
        // A product without allocations gives 0 here, so its depot figure equals the branch
        // figure.
        const double agents = m_alloc.parProduit.value(level.productId);
        // With 50 in the branch and rows of 12 and 8, the line reads 50, 20 and 30. The difference
        // isn't clamped, so agents holding more than the branch give a negative depot.
        lines.append({StockLine::Kind::level, level.productName.isEmpty() ? level.productId : level.productName,
                      models::montantTexte(level.qte), models::montantTexte(agents),
                      models::montantTexte(level.qte - agents)});
        // A product whose rows are all zero or negative has no entry here: it gets no agent lines,
        // though its total may differ from 0.
        const auto shares = m_alloc.parAgent.find(level.productId);
        if (shares == m_alloc.parAgent.end())
            continue;
        for (const QString& agent : shares->keys())
            lines.append({StockLine::Kind::agent, agent, {}, {}, models::montantTexte(shares->value(agent))});
    }
    // Copied before `lines` is moved into the model below.
    m_shown = lines;

    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("stockTable"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("#stockTable { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QVBoxLayout(box);
    // The rows carry half a spacing above and below them.
    const int edge = theme::space::m - theme::space::s / 2;
    lay->setContentsMargins(theme::space::m, edge, theme::space::m, edge);
    auto* view = new PaintedRowsView(new SsModel(std::move(lines)), new SsDelegate(box->font()),
                                     QStringLiteral("stockRows"), box);
    lay->addWidget(view);
    return box;
}

QList<StockLine> StockSection::lignesAffichees() const
{
    return m_shown;
}

// Called once, by the constructor. The title, button and hint stay in place because rebuild()
// clears just the content layout created at the end.
void StockSection::buildHeader()
{
    auto* header = new QWidget;
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(styledLabel(QStringLiteral("Stock de la succursale"), QStringLiteral("stockTitle"), header, 15, 700,
                               theme::brandRed()),
                   1);
    auto* agents = new QPushButton(icons::icon(u"group", theme::brandRed(), 18), QStringLiteral("Par agent"), header);
    agents->setObjectName(QStringLiteral("stockByAgent"));
    theme::ZeryaTheme::makeTextButton(agents);
    // A click handler can't await, so the task is handed to QCoro::connect with nothing to do when
    // the report closes.
    connect(agents, &QPushButton::clicked, this, [this] { QCoro::connect(rapportDepuisMenu(), this, [] {}); });
    top->addWidget(agents, 0, Qt::AlignVCenter);
    m_body->addWidget(header);
    m_body->addWidget(styledLabel(QStringLiteral("Détail agent par agent et rapport PDF de situation : bouton « Par "
                                                 "agent »."),
                                  QStringLiteral("stockHint"), nullptr, theme::text::hint, 400, {}, true));
    m_content = sectionContent(m_body);
}

// The tests run in order of priority: loading hides an earlier error, and an error hides levels
// already held.
void StockSection::rebuild()
{
    clearLayout(m_content);
    // Cleared up front, so lignesAffichees() is empty in the three states that don't call table().
    m_shown.clear();

    if (m_loading) {
        m_content->addWidget(sectionLoader());
    } else if (m_failed) {
        m_content->addWidget(sectionError(QStringLiteral("Stock illisible")));
    } else if (m_levels.isEmpty()) {
        m_content->addSpacing(theme::space::s);
        m_content->addWidget(
            sectionEmpty(QStringLiteral("Aucun stock enregistré pour cette succursale."), QStringLiteral("stockEmpty")));
    } else {
        m_content->addSpacing(theme::space::s);
        m_content->addWidget(table());
    }
    emit changed();
}

} // namespace zerya::ui
