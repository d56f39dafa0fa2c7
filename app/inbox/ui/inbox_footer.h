#pragma once

// The foot of the inbox's list: a ring while the next page loads, the cap's
// note, or "Charger la suite" with how many of how many are shown.

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zerya::ui {

class InboxFooter : public QWidget {
public:
    explicit InboxFooter(std::function<void()> loadMore, QWidget* parent = nullptr);

    // `loaded` rows shown out of `total` when known.
    void setState(int loaded, bool loading, bool capped, std::optional<qint64> total);

private:
    QWidget* m_loading = nullptr;
    QLabel* m_capped = nullptr;
    QPushButton* m_loadMore = nullptr;
    QLabel* m_count = nullptr;
};

} // namespace zerya::ui
