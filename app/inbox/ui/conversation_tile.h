#pragma once

// One row of the inbox: who the client is, when and what was last said, the
// unread count and the conversation's small marks. Rows live in a list
// model over the loaded conversations and are painted by a delegate.

#include "common/models/conversation.h"
#include "widgets/controls/mini_tile.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

namespace zerya::ui {

// What a tile shows, worked out once from the conversation.
struct ConversationTileTexts {
    QString name;
    bool nameBold = false;
    QString stamp;
    bool stampAccent = false; // accent and semibold while unread
    QString preview;
    QString badge; // the unread count in full; empty when none
    bool megaphone = false; // the conversation came from an ad
    QList<MiniTileSpec> tiles;
};

ConversationTileTexts conversationTileTexts(const models::Conversation& conversation, const QDateTime& now,
                                            const QSet<QString>& wonStages);

// The mini tiles laid out in a column `width` wide, from (0, 0): a row that
// wraps, so no mark is ever dropped. One rectangle per tile, in order.
QList<QRect> miniTileRects(const QList<MiniTileSpec>& tiles, const QFont& font, int width);

// The inbox rows, held in memory; the view never reads anything else.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        IsOpenRole,
        SelectedRole,
        UnreadRole,
        StampRole,
        PreviewRole,
        BadgeRole,
        // The contact's photo, or a null image while it loads or when it
        // cannot be had. Asking starts its one load.
        PhotoRole,
    };

    // Photos are kept at this size, enough for the avatar on a dense screen.
    static constexpr int kPhotoSide = 96;
    static constexpr int kPhotoCacheSize = 400;

    explicit ConversationListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setConversations(const QList<models::Conversation>& conversations);
    void setOpenId(const std::optional<QString>& id);
    void setSelectionMode(bool on);
    void setSelectedIds(const QSet<QString>& ids);
    void setNow(const QDateTime& now);
    void setWonStages(const QSet<QString>& won);

    const models::Conversation& conversationAt(int row) const { return m_rows.at(row); }
    const ConversationTileTexts& textsAt(int row) const { return m_texts.at(row); }
    QStringList ids() const;
    bool selectionMode() const { return m_selectionMode; }
    bool isOpen(int row) const;
    bool isSelected(int row) const;
    // The row's photo as PhotoRole gives it.
    QImage photoAt(int row) const;

private:
    void recomputeTexts();
    void refreshAll();
    void photoArrived(const QString& url, const QImage& image);

    QList<models::Conversation> m_rows;
    QList<ConversationTileTexts> m_texts;
    std::optional<QString> m_openId;
    bool m_selectionMode = false;
    QSet<QString> m_selected;
    QDateTime m_now;
    QSet<QString> m_won;
    // By photo address: loaded ones, and those asked for once (loading or failed).
    // Scaled photos of the rows painted lately; an evicted one is fetched again.
    mutable QCache<QString, QImage> m_photos{kPhotoCacheSize};
    mutable QSet<QString> m_photosLoading;
    QSet<QString> m_photosFailed;
};

// Paints a row of a ConversationListModel.
class ConversationTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // A row whose mini tiles hold on one line; each further line adds kTileLine.
    static constexpr int kRowHeight = 84;
    static constexpr int kTileLine = 20;

    using QStyledItemDelegate::QStyledItemDelegate;
    // The height of a row `rowWidth` wide showing these texts.
    static int rowHeight(const ConversationTileTexts& texts, const QFont& font, int rowWidth, bool selectionMode);
    // The mini tiles' font, from the view's.
    static QFont tileFont(const QFont& base);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace zerya::ui
