/*
 * Builds the filter controls of a report and mirrors the state its owner passes in. Clicks go out
 * as signals and change nothing lasting here: the owner reacts by calling setState, which
 * refreshes the segments, the branch list and the period text together. Until the first setState
 * no segment is checked and the branch row stays hidden.
 */
#include "widgets/controls/period_branch_filter.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

PeriodBranchFilter::PeriodBranchFilter(const QString& prefix, QList<Segment> segments, Look look, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::m);

    auto* row = new QHBoxLayout;
    row->setSpacing(look.segmentSpacing);
    for (int i = 0; i < segments.size(); ++i) {
        const Segment& s = segments.at(i);
        auto* button = new QPushButton(s.label, this);
        button->setObjectName(prefix + QStringLiteral("Period_") + s.key);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        if (look.segmentStyle)
            theme::ZeryaTheme::styleWith(button, look.segmentStyle);
        if (s.range)
            theme::ZeryaTheme::follow(button, [button, px = look.rangeIconSize] {
                button->setIcon(icons::icon(u"date_range", theme::ZeryaTheme::current().onSurface, px));
            });
        // The captured index is the segment's position in the constructor's list, the same
        // numbering that setState expects. The signal goes out first, so an owner that calls
        // setState from its slot has already updated m_checked when check() runs.
        connect(button, &QPushButton::clicked, this, [this, i] {
            emit segmentClicked(i);
            check(); // a click toggles the segment: put them back as the state says
        });
        row->addWidget(button);
        m_segments << button;
    }
    row->addStretch(1);
    column->addLayout(row);

    m_branchRow = new QWidget(this);
    auto* branch = new QHBoxLayout(m_branchRow);
    branch->setContentsMargins(0, 0, 0, 0);
    branch->addWidget(new QLabel(QStringLiteral("Succursale"), m_branchRow));
    m_branchBox = new DropDown(m_branchRow);
    m_branchBox->setObjectName(prefix + QStringLiteral("Branch"));
    m_branchBox->setAccessibleName(QStringLiteral("Succursale"));
    branch->addWidget(m_branchBox, 1);
    // `activated` fires on a user's choice, not when code moves the index, so refilling the list
    // never reports a branch as chosen.
    connect(m_branchBox, &QComboBox::activated, this,
            [this](int index) { emit branchChosen(m_branchBox->itemData(index).toString()); });
    m_branchRow->hide();
    column->addWidget(m_branchRow);

    m_periodLabel = new QLabel(this);
    m_periodLabel->setObjectName(prefix + QStringLiteral("PeriodLabel"));
    m_periodLabel->setTextFormat(Qt::PlainText);
    m_periodLabel->setWordWrap(true);
    theme::ZeryaTheme::styleWith(m_periodLabel, [px = look.periodTextPx](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(t.hint)).arg(px);
    });
    column->addWidget(m_periodLabel);
}

void PeriodBranchFilter::setState(int checked, const QList<models::City>& branches, const QString& branch,
                                  const QString& periodText)
{
    m_checked = checked;
    check();
    {
        // Clearing and refilling moves the current index several times; listeners on the box must
        // not see those passing values.
        const QSignalBlocker block(m_branchBox);
        m_branchBox->clear();
        m_branchBox->addItem(QStringLiteral("Toutes"), QString());
        for (const models::City& city : branches)
            m_branchBox->addItem(mnemonicSafe(city.name), city.name);
        // The search goes by item data, which holds the raw city name, because the visible text
        // has passed through mnemonicSafe and may differ. A branch no longer in the list gives -1
        // and falls back to "Toutes" at index 0.
        const int at = m_branchBox->findData(branch);
        m_branchBox->setCurrentIndex(at < 0 ? 0 : at);
    }
    m_branchRow->setVisible(branches.size() >= 2);
    m_periodLabel->setText(periodText);
}

void PeriodBranchFilter::check()
{
    // An index outside the list, such as the initial -1, leaves the whole row unchecked.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == m_checked);
}

} // namespace zerya::ui
