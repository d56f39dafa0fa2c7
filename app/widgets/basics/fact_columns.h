#pragma once

// The facts of a list row: side by side in columns from
// theme::kColumnsFromWidth of row on, stacked under each other below it. The
// leading columns take a share of the row within bounds, so every row of one
// list (all as wide as the list) puts them at the same x; the last fact takes
// what is left.

#include <QList>

#include <functional>

class QBoxLayout;
class QLabel;

namespace zerya::ui {

class FactColumns {
public:
    struct Column {
        QLabel* label = nullptr;
        qreal share = 0; // of the row's width
        int minWidth = 0;
        int maxWidth = 0;
    };

    // `switched` runs at the first arrangement and at each change between
    // columns and stacked, with the new one.
    FactColumns(QBoxLayout* facts, QList<Column> leading, std::function<void(bool columns)> switched = {});

    // Lays the facts out for a row of this width.
    void arrange(int rowWidth);
    bool columns() const { return m_columns; }

private:
    QBoxLayout* m_facts;
    QList<Column> m_leading;
    std::function<void(bool)> m_switched;
    bool m_arranged = false;
    bool m_columns = false;
};

} // namespace zerya::ui
