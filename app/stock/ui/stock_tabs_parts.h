#pragma once

// What the stock screen's tabs draw alike.

#include <QString>
#include <QStringList>

class QVBoxLayout;
class QWidget;

namespace zerya::ui {

// "2.50", "7", "-2": decimals only when the quantity has a fraction.
QString stockQte(double qte);

// The centred text of an empty list, in the hint colour.
QWidget* stockTabsEmpty(const QStringList& lines, QWidget* parent);

// A scrolling column whose layout the tab refills at each update.
QVBoxLayout* stockTabsColumn(QWidget* tab);

} // namespace zerya::ui
