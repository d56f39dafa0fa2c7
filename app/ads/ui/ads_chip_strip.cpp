/*
 * Shows choice chips through a single list view: the model reads the strip's parallel key and
 * label lists in place, and the delegate paints each row as a pill. A click goes from the view to
 * choose, which just hands the key to the callback. The strip does not select the clicked chip
 * itself, so the owner has to answer with setCurrent to move the highlight.
 */
#include "ads/ui/ads_chip_strip.h"

#include "common/theme/zerya_theme.h"
#include "widgets/controls/strip_scroller.h"

#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kAdsChipHeight = 30;
constexpr int kAdsChipPad = theme::space::m;
constexpr int kAdsChipMaxText = 220;

class AdsChipDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A label of 300 pixels is laid out as 220 and elided by paint; one of 100 keeps its 100.
        // The extra theme::space::s is the gap to the next chip, which paint leaves empty on the
        // right.
        const int w = std::min(kAdsChipMaxText, chip(option.font, index.data().toString()).width);
        return {w + 2 * kAdsChipPad + theme::space::s, kAdsChipHeight + theme::space::xs};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const bool selected = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The half pixels put the one-pixel outline on pixel centres, so that it stays sharp with
        // antialiasing.
        const QRectF r = QRectF(option.rect).adjusted(0.5, theme::space::xxs + 0.5, -theme::space::s - 0.5,
                                                      -theme::space::xxs - 0.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(selected ? theme::brandRed() : t.divider, 1));
        p->setBrush(selected ? QBrush(theme::brandRed(0.14)) : QBrush(Qt::NoBrush));
        p->drawRoundedRect(r, theme::radius::pill, theme::radius::pill);
        p->setPen(t.onSurface);
        p->setFont(option.font);
        const QString text = index.data().toString();
        // The reference points into the cache and would dangle after another insertion or clear,
        // so it must not be kept past a further call of chip.
        const Chip& c = chip(option.font, text);
        const QRectF room = r.adjusted(kAdsChipPad - 1, 0, -kAdsChipPad + 1, 0);
        // At its hinted width a row leaves room = laid-out width + 1. A text of 220 finds 221 and
        // is drawn from the cache; one of 300 also finds 221 and is elided.
        if (c.width <= room.width() + 1) {
            const QSizeF size = c.text.size();
            const QPointF at(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2);
            p->drawStaticText(at, c.text);
        } else {
            p->drawText(room, Qt::AlignCenter,
                        QFontMetrics(option.font).elidedText(text, Qt::ElideRight, int(room.width())));
        }
        p->restore();
    }

private:
    struct Chip {
        int width = 0;
        QStaticText text;
    };

    // The strips are laid out and drawn again at each report and scroll: the
    // ads' names are mostly the same ones, measured and shaped once.
    const Chip& chip(const QFont& font, const QString& text) const
    {
        // The text alone is the key, so another font makes all entries stale. The size test caps
        // the cache, and runs before the lookup so that the returned entry survives the call.
        if (font != m_font || m_chips.size() > 4096) {
            m_font = font;
            m_chips.clear();
        }
        auto it = m_chips.find(text);
        if (it == m_chips.end()) {
            Chip c;
            // A pixel or two more than the text needs: never elided for rounding.
            c.width = QFontMetrics(font).horizontalAdvance(text) + 2;
            c.text.setText(text);
            // Plain text keeps a label holding markup from being read as rich text. prepare comes
            // last, with the font paint uses, because paint centres by the resulting size.
            c.text.setTextFormat(Qt::PlainText);
            c.text.prepare(QTransform(), font);
            it = m_chips.insert(text, c);
        }
        return *it;
    }

    // Mutable because sizeHint and paint are const and both fill the cache.
    mutable QFont m_font;
    mutable QHash<QString, Chip> m_chips;
};

} // namespace

class AdsChipStrip::Model final : public QAbstractListModel {
public:
    explicit Model(AdsChipStrip* strip) : QAbstractListModel(strip), m_strip(strip) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_strip->m_labels.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the labels bound the row, yet the check state reads the key at the same position:
        // setChips needs at least as many keys as labels.
        if (!index.isValid() || index.row() >= m_strip->m_labels.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_strip->m_labels.at(index.row());
        if (role == Qt::CheckStateRole)
            return m_strip->m_keys.at(index.row()) == m_strip->m_current ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Covers all rows, since the chip losing the highlight changes as well as the one gaining it.
    // With no rows there is no valid index to announce.
    void touched()
    {
        if (rowCount({}) > 0)
            emit dataChanged(index(0), index(rowCount({}) - 1), {Qt::CheckStateRole});
    }

private:
    AdsChipStrip* m_strip;
};

AdsChipStrip::AdsChipStrip(const QString& caption, std::function<void(const QString&)> onChoose, QWidget* parent)
    : QWidget(parent), m_onChoose(std::move(onChoose))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, theme::space::xs, 0, 0);
    lay->setSpacing(theme::space::xs);
    auto* titre = new QLabel(caption, this);
    titre->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::hint));
    lay->addWidget(titre);
    m_model = new Model(this);
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("adsChipStripView"));
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(false);
    m_view->setMovement(QListView::Static);
    // The highlight comes from the model's check state, not from the view's own selection.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFixedHeight(kAdsChipHeight + theme::space::xs + 2);
    m_view->setItemDelegate(new AdsChipDelegate(m_view));
    m_view->setModel(m_model);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    StripScroller::install(m_view);
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_keys.size())
            choose(m_keys.at(index.row()));
    });
    lay->addWidget(m_view);
}

// Equal lists return early and spare the view a reset. The current key is left alone: if no new
// key matches it, no chip is highlighted.
void AdsChipStrip::setChips(const QStringList& keys, const QStringList& labels)
{
    if (keys == m_keys && labels == m_labels)
        return;
    m_keys = keys;
    m_labels = labels;
    m_model->reset();
}

void AdsChipStrip::setCurrent(const QString& key)
{
    if (key == m_current)
        return;
    m_current = key;
    m_model->touched();
}

void AdsChipStrip::choose(const QString& key)
{
    if (m_onChoose)
        m_onChoose(key);
}

} // namespace zerya::ui
