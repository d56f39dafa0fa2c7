#pragma once

// Small coloured labels that tell at a glance the state of a conversation.

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

namespace zerya::models {
struct Conversation;
}

namespace zerya::ui {

struct MiniTileSpec {
    QString label;
    QColor color;
    QString icon; // Material symbol name; empty: none

    bool operator==(const MiniTileSpec&) const = default;
};

class MiniTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 160;

    explicit MiniTile(MiniTileSpec spec, QWidget* parent = nullptr);
    const MiniTileSpec& spec() const { return m_spec; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    MiniTileSpec m_spec;
};

// The tiles of a conversation, in display order; never empty (the status
// always gives one). wonStageNames: the names of the workspace's won stages.
QList<MiniTileSpec> conversationMiniTiles(const models::Conversation& conversation,
                                          const QSet<QString>& wonStageNames);

} // namespace zerya::ui
