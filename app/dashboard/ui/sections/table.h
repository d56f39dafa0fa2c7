#pragma once

// The tables of the sections: agents, loss reasons, ad campaigns.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace zerya::dashboard::sections {

// A header line, a divider and rows; each cell takes a share of the width
// given by its column's weight; the first column starts, the others end.
class Table : public QWidget {
public:
    Table(const QStringList& header, const QList<QStringList>& rows, const QList<int>& weights,
          QWidget* parent = nullptr);
    // The row's line acts on a click (named "tableRow<i>").
    void setRowTap(int row, std::function<void()> onTap);
    int rowCount() const { return m_rows.size(); }
    QWidget* rowWidget(int row) const { return m_rows.value(row); }

private:
    QList<QWidget*> m_rows;
};

} // namespace zerya::dashboard::sections
