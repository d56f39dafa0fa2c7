/*
 * Shows the ads' figures in a table whose model holds the lines and, apart from them, the
 * positions of the rows to show. setLignes replaces both and refits the columns; setRangees swaps
 * the positions alone, which is all a filter change needs. The table does no matching itself: the
 * field hands its text to the callback, and the owner sends back the positions. Both setters end
 * by refitting the height, because the view is kept as tall as its rows.
 */
#include "ads/ui/ads_detail_table.h"

#include "ads/models/ad_chart.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/zerya_search_field.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kAdsDetailRowHeight = 32;
// The widest cells are looked for among the first rows only: the highest values come first.
constexpr int kAdsDetailSampledRows = 60;

} // namespace

// The positions index into affichees: with five lines and rangees {3, 0} the table shows the
// fourth line, then the first. The two lists are replaced within one reset, so the view does not
// pair new positions with old lines.
void AdsDetailModel::setLignes(const QList<models::AdPerf>& affichees, const QList<qsizetype>& rangees,
                               const QString& devise)
{
    beginResetModel();
    m_lignes = affichees;
    m_rangees = rangees;
    m_devise = devise;
    endResetModel();
}

// The positions must refer to the lines given by the last setLignes, which stay in place.
void AdsDetailModel::setRangees(const QList<qsizetype>& rangees)
{
    beginResetModel();
    m_rangees = rangees;
    endResetModel();
}

int AdsDetailModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_rangees.size());
}

int AdsDetailModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : models::kColonnesTableau;
}

QVariant AdsDetailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rangees.size())
        return {};
    const models::AdPerf& l = ligne(index.row());
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole: return models::cellule(l, col, m_devise);
    case Qt::ToolTipRole:
        if (col == models::kColonneAnnonce && !l.declaree)
            return models::texteNonDeclaree();
        return {};
    // Same test as for the tooltip, so the help icon appears on the cells that have an explanation
    // to show.
    case Qt::DecorationRole:
        if (col == models::kColonneAnnonce && !l.declaree)
            return icons::icon(u"help_outline", theme::ZeryaTheme::current().hint, 16);
        return {};
    case Qt::FontRole:
        if (col == models::kColonneAnnonce || col == models::kColonneProfit) {
            QFont f;
            // Only the weight is set; the delegate takes the rest of the font from the view.
            f.setWeight(col == models::kColonneProfit ? QFont::Bold : QFont::DemiBold);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        if (col == models::kColonneProfit)
            return QColor(models::profitNegatif(l, m_devise) ? models::couleurAccent() : models::couleurPalette(0));
        return {};
    case Qt::TextAlignmentRole:
        // The first two columns align left and the others right. headerData repeats the rule, and
        // both must change together for titles to stay above their values.
        return int((col <= 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant AdsDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return models::titreColonne(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int((section <= 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

AdsDetailTable::AdsDetailTable(std::function<void(const QString&)> onFilter, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("adsDetailTable"));
    // The selector names this frame, so that the border and background do not spread to the child
    // widgets.
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#adsDetailTable { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::s);
    auto* head = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Le détail, annonce par annonce"), this);
    caption->setStyleSheet(QStringLiteral("font-weight: 700;"));
    head->addWidget(caption, 1);
    m_filter = new ZeryaSearchField(std::move(onFilter), QStringLiteral("Filtrer…"), {}, {}, this);
    m_filter->setObjectName(QStringLiteral("adsDetailFilter"));
    m_filter->setMaximumWidth(260);
    m_filter->setMinimumWidth(160);
    head->addWidget(m_filter);
    lay->addLayout(head);

    m_model = new AdsDetailModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("adsDetailView"));
    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setShowGrid(false);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    // Matches the 16 pixel icon the model returns for undeclared ads.
    m_view->setIconSize(QSize(16, 16));
    m_view->verticalHeader()->hide();
    // Fixed rows of one height are what lets fitHeight multiply instead of asking each row.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(kAdsDetailRowHeight);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setHighlightSections(false);
    // The page scrolls the rows; the table only sideways.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lay->addWidget(m_view);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("adsDetailNote"));
    m_note->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_note, theme::TextRole::hint);
    m_note->hide();
    lay->addWidget(m_note);
    // Gives the empty table its height, header and scroll bar only, before the first lines come.
    fitHeight();
}

// The model is filled first, because fitColumns and fitHeight both read it. An empty note is
// hidden and takes no room.
void AdsDetailTable::setLignes(const QList<models::AdPerf>& affichees, const QList<qsizetype>& rangees,
                               const QString& devise, const QString& note)
{
    m_model->setLignes(affichees, rangees, devise);
    fitColumns();
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    fitHeight();
}

// The columns are not refitted, so widths stay steady while the user types in the filter,
// including those dragged by hand.
void AdsDetailTable::setRangees(const QList<qsizetype>& rangees, const QString& note)
{
    m_model->setRangees(rangees);
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    fitHeight();
}

// Gives each column the width of its title or of its widest sampled cell, whichever is larger.
// Everything is measured in bold, so the heavier profit and ad name cells fit too. A wider cell
// past the sampled rows is elided.
void AdsDetailTable::fitColumns()
{
    const QFontMetrics plain(m_view->font());
    QFont bold = m_view->font();
    bold.setBold(true);
    const QFontMetrics strong(bold);
    const int rows = std::min(m_model->rowCount(), kAdsDetailSampledRows);
    for (int c = 0; c < models::kColonnesTableau; ++c) {
        int w = strong.horizontalAdvance(models::titreColonne(c));
        for (int r = 0; r < rows; ++r)
            w = std::max(w, strong.horizontalAdvance(m_model->index(r, c).data().toString()));
        // The name column stays within bounds: a measured 100 becomes 124, then 140, and 300
        // becomes 324, then 240. The side padding is added after that.
        if (c == models::kColonneAnnonce)
            w = std::clamp(w + 24, 140, 240);
        m_view->setColumnWidth(c, w + 2 * theme::space::m);
    }
}

// Ten rows take 320 pixels, plus the header, the scroll bar and 2. The bar's height is counted
// even when it is hidden, so the last row is not covered once the columns grow too wide.
void AdsDetailTable::fitHeight()
{
    const int rows = m_model->rowCount();
    const int header = m_view->horizontalHeader()->sizeHint().height();
    const int bar = m_view->horizontalScrollBar()->sizeHint().height();
    m_view->setFixedHeight(header + rows * kAdsDetailRowHeight + bar + 2);
}

} // namespace zerya::ui
