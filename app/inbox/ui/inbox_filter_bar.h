#pragma once

// The row of filter chips under the inbox search box. A stateless view: the
// panel hands in what the inbox controller says and handles the taps.

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QColor;

namespace zerya::ui {

struct FilterBarInputs {
    bool allOn = false;
    bool unreadOn = false;
    QStringList stageNames;
    std::optional<QString> currentStage;
    bool showMine = true;
    bool mineOn = false;
    bool mineFirst = false;
    std::optional<QString> currentStatus;
    QStringList cities;
    std::optional<QString> currentCity;
    // A branch's total and unread counts.
    std::function<std::pair<qint64, qint64>(const QString&)> cityCount;
    qint64 countTotal = 0;
    qint64 countUnread = 0;
    qint64 countMine = 0;
    qint64 countPending = 0;
    qint64 countResolved = 0;
    std::function<qint64(const QString&)> stageCount;
};

struct FilterChip {
    enum class Kind { All, Unread, City, Mine, Pending, Resolved, Stage };
    Kind kind = Kind::All;
    QString key;   // the branch or stage name
    QString label; // the text shown (a branch chip's accent part included)
    bool on = false;
    qint64 cityUnread = 0; // a branch chip's accent part, when above 0
    bool operator==(const FilterChip&) const = default;
};

// "Non lues (3)"; the bare label for 0.
QString chipLabel(const QString& label, qint64 count);
// "Goma  12 · 3", "Goma  12", "Goma".
QString cityChipText(const QString& name, qint64 total, qint64 unread);
// A branch chip's text as rich text: the name and total in the chip's colour,
// the unread count in the accent colour and bold; the name escaped.
QString cityChipHtml(const FilterChip& chip, const QColor& textColor, const QColor& accent);
// The chips, left to right.
QList<FilterChip> filterChips(const FilterBarInputs& in);

class InboxFilterBar : public QScrollArea {
    Q_OBJECT
public:
    InboxFilterBar(const FilterBarInputs& inputs, std::function<void(const FilterChip&)> onChip,
                   QWidget* parent = nullptr);
    // The chips as filterChips gave them.
    InboxFilterBar(QList<FilterChip> chips, std::function<void(const FilterChip&)> onChip,
                   QWidget* parent = nullptr);

    const QList<FilterChip>& chips() const { return m_chips; }
    // The same chips with other counts: their texts change in place and the
    // bar keeps its buttons and scroll. False, and nothing changed, when a
    // chip comes, goes, moves or turns on or off.
    bool showCounts(const QList<FilterChip>& chips);
    // The chip buttons in order; object names "chip_all", "chip_unread",
    // "chip_mine", "chip_pending", "chip_resolved", "chip_city:<name>",
    // "chip_stage:<name>".
    QList<QAbstractButton*> buttons() const { return m_buttons; }

private:
    QList<FilterChip> m_chips;
    QList<QAbstractButton*> m_buttons;
    QHash<qsizetype, std::function<void()>> m_cityTexts; // paints a branch chip's icon and text, by its place
    std::function<void(const FilterChip&)> m_onChip;
};

} // namespace zerya::ui
