#pragma once

// The bar that takes the application bar's place in the inbox's selection
// mode: close, how many are selected, and "Tout sélectionner".

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace zerya::ui {

class SelectionHeader : public QWidget {
public:
    SelectionHeader(std::function<void()> onClose, std::function<void()> onSelectAll, QWidget* parent = nullptr);

    void setCounts(int selected, int loaded);

private:
    QLabel* m_count = nullptr;
    QPushButton* m_selectAll = nullptr;
};

} // namespace zerya::ui
