#pragma once

// The bordered lists of the contracts and interventions sections: a title,
// then one line per item (an icon, the client cut with an ellipsis, a short
// state, a date). Rows are painted from a model, so a period of hundreds of
// items costs one view; the list is as tall as its rows and never scrolls
// by itself.

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace zerya::ui {

struct ActivityRow {
    QString icon; // a Material icon name; empty: none
    QColor iconColour;
    QString client;
    QString state;
    QString when;
};

// Roles of the rows' model besides Qt::DisplayRole (the client).
enum ActivityRowRole { activityRowState = 0x0101, activityRowWhen, activityRowIcon };

QWidget* activityRowsBox(const QString& title, const QList<ActivityRow>& rows, const QString& objectName,
                         QWidget* parent = nullptr);

} // namespace zerya::ui
