#pragma once

// The filters at the top of a period report: a row of period segments (the
// last may open a date range), the branch chooser shown from two branches,
// and the period's text. The screen holds the state; the filter shows it and
// says what was clicked, its segments put back as the state says after each
// click.

#include "common/models/city.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace zerya::theme {
struct ThemeData;
}

namespace zerya::ui {

class PeriodBranchFilter : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString key;  // object name: <prefix>Period_<key>
        QString label;
        bool range = false; // with the date-range icon
    };
    struct Look {
        std::function<QString(const theme::ThemeData&)> segmentStyle;
        int segmentSpacing = 0;
        int rangeIconSize = 16;
        int periodTextPx = 12;
    };

    // Object names from `prefix`: <prefix>Period_<key>, <prefix>Branch, <prefix>PeriodLabel.
    PeriodBranchFilter(const QString& prefix, QList<Segment> segments, Look look, QWidget* parent = nullptr);

    // The state to show: the checked segment, the branches ("Toutes" first,
    // `branch` chosen, empty: every branch) and the period's text.
    void setState(int checked, const QList<models::City>& branches, const QString& branch, const QString& periodText);

signals:
    void segmentClicked(int index);
    // Empty: every branch.
    void branchChosen(const QString& branch);

private:
    void check();

    QList<QPushButton*> m_segments;
    int m_checked = -1;
    QWidget* m_branchRow = nullptr;
    QComboBox* m_branchBox = nullptr;
    QLabel* m_periodLabel = nullptr;
};

} // namespace zerya::ui
