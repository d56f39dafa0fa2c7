#include "activity/ui/stock_section.h"

#include "base/tasks.h"
#include "base/timeout.h"
#include "common/theme/zerya_theme.h"
#include "stock/data/stock_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/app_nav_menu.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

struct SsRead {
    QList<models::StockLevel> levels;
    QList<models::AgentStock> allocations;
};

// Both reads at once; the repository is a copy, so it outlives the section.
QCoro::Task<SsRead> ssRead(data::StockRepository repo, QString cityId)
{
    QCoro::Task<QList<models::StockLevel>> levels = repo.fetchLevels(cityId);
    QCoro::Task<QList<models::AgentStock>> allocations = firstOf(repo.watchAllocations(cityId));
    SsRead out;
    out.levels = co_await std::move(levels);
    out.allocations = co_await std::move(allocations);
    co_return out;
}

QLabel* ssCell(const QString& text, const QString& name, QWidget* parent, int weight, QColor colour, bool hint,
               bool right)
{
    QLabel* label = styledLabel(text, name, parent, theme::text::label, weight, colour, hint);
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return label;
}

} // namespace

StockAllocations stockAllocations(const QList<models::AgentStock>& rows)
{
    StockAllocations out;
    for (const models::AgentStock& a : rows) {
        out.parProduit[a.productId] += a.qte;
        if (a.qte > 0) {
            const QString name = a.userName.trimmed();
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
    rebuild();
}

StockSection::~StockSection() = default;

void StockSection::debutRechargement()
{
    m_failed = false;
    rebuild();
}

QCoro::Task<void> StockSection::charger()
{
    if (!m_identity.stockAllowed)
        co_return;
    m_loading = true;
    rebuild();
    const QPointer<StockSection> self(this);
    try {
        data::StockRepository repo(m_identity.tenantId, m_documents);
        QCoro::Task<SsRead> read = ssRead(std::move(repo), m_identity.cityId);
        QCoro::Task<SsRead> bounded = withDeadline(std::move(read), kActivityBoundMs);
        SsRead got = co_await std::move(bounded);
        if (!self)
            co_return;
        m_levels = std::move(got.levels);
        m_alloc = stockAllocations(got.allocations);
        m_loading = false;
    } catch (const std::exception&) {
        if (!self)
            co_return;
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
    args.params.insert(QStringLiteral("cityId"), m_identity.cityId);
    QCoro::Task<void> page =
        openSheet(QStringLiteral("CityAgentsReportScreen"), std::move(args), QPointer<QWidget>(this));
    co_await std::move(page);
}

QWidget* StockSection::table()
{
    QList<models::StockLevel> levels = m_levels;
    // By character code: upper case first, nameless products first.
    std::stable_sort(levels.begin(), levels.end(), [](const models::StockLevel& a, const models::StockLevel& b) {
        return a.productName < b.productName;
    });
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("stockTable"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("#stockTable { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::s);
    const auto addRow = [&](const QList<QWidget*>& cells) {
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::s);
        for (int i = 0; i < cells.size(); ++i)
            row->addWidget(cells[i], i == 0 ? 3 : 1);
        lay->addLayout(row);
    };
    addRow({ssCell(QStringLiteral("Produit"), QStringLiteral("stockHead"), box, 700, {}, true, false),
            ssCell(QStringLiteral("Succursale"), QStringLiteral("stockHead"), box, 700, {}, true, true),
            ssCell(QStringLiteral("Agents"), QStringLiteral("stockHead"), box, 700, {}, true, true),
            ssCell(QStringLiteral("Dépôt"), QStringLiteral("stockHead"), box, 700, {}, true, true)});
    lay->addWidget(theme::ZeryaTheme::divider(box));
    for (const models::StockLevel& level : levels) {
        const double agents = m_alloc.parProduit.value(level.productId);
        auto* name = new ElidedLabel(level.productName.isEmpty() ? level.productId : level.productName, box);
        name->setObjectName(QStringLiteral("stockProduct"));
        QFont f = name->font();
        f.setPixelSize(theme::text::label);
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        addRow({name,
                ssCell(activityNumber(level.qte), QStringLiteral("stockBranch"), box, 400, {}, false, true),
                ssCell(activityNumber(agents), QStringLiteral("stockAgents"), box, 400, {}, true, true),
                ssCell(activityNumber(level.qte - agents), QStringLiteral("stockDepot"), box, 700, theme::brandRed(),
                       false, true)});
        const auto shares = m_alloc.parAgent.find(level.productId);
        if (shares == m_alloc.parAgent.end())
            continue;
        for (const QString& agent : shares->keys()) {
            auto* line = new QHBoxLayout;
            line->setContentsMargins(theme::space::l, 0, 0, 0);
            line->setSpacing(theme::space::xs);
            line->addWidget(icons::glyphLabel(u"person", QColor(), 14, box));
            auto* who = new ElidedLabel(agent, box);
            who->setObjectName(QStringLiteral("stockAgentName"));
            theme::ZeryaTheme::setTextRole(who, theme::TextRole::hint);
            line->addWidget(who, 1);
            QLabel* qte = ssCell(activityNumber(shares->value(agent)), QStringLiteral("stockAgentQte"), box, 700, {},
                                 true, true);
            qte->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            line->addWidget(qte, 0);
            lay->addLayout(line);
        }
    }
    return box;
}

void StockSection::rebuild()
{
    clearLayout(m_body);

    auto* header = new QWidget;
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(styledLabel(QStringLiteral("Stock de la succursale"), QStringLiteral("stockTitle"), header, 15, 700,
                               theme::brandRed()),
                   1);
    auto* agents = new QPushButton(icons::icon(u"group", theme::brandRed(), 18), QStringLiteral("Par agent"), header);
    agents->setObjectName(QStringLiteral("stockByAgent"));
    theme::ZeryaTheme::makeTextButton(agents);
    connect(agents, &QPushButton::clicked, this, [this] { QCoro::connect(rapportDepuisMenu(), this, [] {}); });
    top->addWidget(agents, 0, Qt::AlignVCenter);
    m_body->addWidget(header);
    m_body->addWidget(styledLabel(QStringLiteral("Détail agent par agent et rapport PDF de situation : bouton « Par "
                                                 "agent »."),
                                  QStringLiteral("stockHint"), nullptr, theme::text::hint, 400, {}, true));

    if (m_loading) {
        m_body->addWidget(sectionLoader());
    } else if (m_failed) {
        m_body->addWidget(sectionError(QStringLiteral("Stock illisible")));
    } else if (m_levels.isEmpty()) {
        auto* empty = styledLabel(QStringLiteral("Aucun stock enregistré pour cette succursale."),
                                  QStringLiteral("stockEmpty"), nullptr, theme::text::label, 400, {}, true);
        empty->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        empty->setStyleSheet(QStringLiteral("#stockEmpty { background: %1; border-radius: %2px; }")
                                 .arg(theme::css(theme::brandRed(0.06)))
                                 .arg(theme::radius::l));
        m_body->addSpacing(theme::space::s);
        m_body->addWidget(empty);
    } else {
        m_body->addSpacing(theme::space::s);
        m_body->addWidget(table());
    }
    emit changed();
}

} // namespace zerya::ui
