/*
 * Turns the inbox's filter state and counts into a scrolling strip of chips. filterChips() works
 * out the list as plain data, and the constructor makes one button per chip, so m_chips and
 * m_buttons share their indexes. Clicks and city repaints look their chip up by that index, which
 * lets showCounts() update labels in place. It refuses when the chips themselves differ, and the
 * bar then has to be built anew.
 */
#include "inbox/ui/inbox_filter_bar.h"

#include "common/theme/zerya_theme.h"
#include "inbox/ui/conversation_tile.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/strip_scroller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zerya::ui {

// The count shows only above zero: 4 gives "Non lues (4)", 0 gives "Non lues".
QString chipLabel(const QString& label, qint64 count)
{
    return count > 0 ? label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')') : label;
}

// A total of 12 with 3 unread gives "Lyon  12 · 3"; zeros are left out, so 12 and 0 give "Lyon
// 12". cityChipHtml() looks for the " · 3" ending, so the two formats must change together.
QString cityChipText(const QString& name, qint64 total, qint64 unread)
{
    QString s = name;
    if (total > 0)
        s += QStringLiteral("  ") + QString::number(total);
    if (unread > 0)
        s += QStringLiteral(" · ") + QString::number(unread);
    return s;
}

// The order here is the order on screen. With mineFirst and one city it runs À moi, Toutes, Non
// lues, the city, En attente, Résolues, then the stages; without mineFirst, À moi moves to just
// after the cities. When showMine is off it is left out altogether.
QList<FilterChip> filterChips(const FilterBarInputs& in)
{
    using K = FilterChip::Kind;
    QList<FilterChip> out;
    const auto mine = [&] { out << FilterChip{K::Mine, {}, chipLabel(QStringLiteral("À moi"), in.countMine), in.mineOn, 0}; };
    if (in.showMine && in.mineFirst)
        mine();
    out << FilterChip{K::All, {}, chipLabel(QStringLiteral("Toutes"), in.countTotal), in.allOn, 0};
    out << FilterChip{K::Unread, {}, chipLabel(QStringLiteral("Non lues"), in.countUnread), in.unreadOn, 0};
    for (const auto& city : in.cities) {
        // Without a count function both numbers are 0 and the chip shows the bare name.
        const auto [total, unread] = in.cityCount ? in.cityCount(city) : std::pair<qint64, qint64>{0, 0};
        out << FilterChip{K::City, city, cityChipText(city, total, unread), in.currentCity == city, unread};
    }
    if (in.showMine && !in.mineFirst)
        mine();
    out << FilterChip{K::Pending, {}, chipLabel(QStringLiteral("En attente"), in.countPending),
                      in.currentStatus == QStringLiteral("pending"), 0};
    out << FilterChip{K::Resolved, {}, chipLabel(QStringLiteral("Résolues"), in.countResolved),
                      in.currentStatus == QStringLiteral("resolved"), 0};
    for (const auto& stage : in.stageNames)
        out << FilterChip{K::Stage, stage, chipLabel(stage, in.stageCount ? in.stageCount(stage) : 0),
                          in.currentStage == stage, 0};
    return out;
}

namespace {

// City and stage names carry the key after a prefix, which keeps a city and a stage of the same
// name apart.
QString objectNameFor(const FilterChip& chip)
{
    using K = FilterChip::Kind;
    switch (chip.kind) {
    case K::All: return QStringLiteral("chip_all");
    case K::Unread: return QStringLiteral("chip_unread");
    case K::Mine: return QStringLiteral("chip_mine");
    case K::Pending: return QStringLiteral("chip_pending");
    case K::Resolved: return QStringLiteral("chip_resolved");
    case K::City: return QStringLiteral("chip_city:") + chip.key;
    case K::Stage: return QStringLiteral("chip_stage:") + chip.key;
    }
    return {};
}

} // namespace

// Splits the unread part off the label to give it the accent colour: "Lyon  12 · 3" becomes "Lyon
// 12" in the text colour and "3" in bold accent. A label without that exact ending stays whole.
// The pre white space keeps the double space before the total, which rich text would collapse. The
// texts are filled in by a single arg() call, so a "%1" inside a branch name is not taken for a
// placeholder.
QString cityChipHtml(const FilterChip& chip, const QColor& textColor, const QColor& accent)
{
    const QString weight = chip.on ? QStringLiteral("600") : QStringLiteral("500");
    QString text = chip.label;
    QString unread;
    if (chip.cityUnread > 0) {
        const QString tail = QStringLiteral(" · ") + QString::number(chip.cityUnread);
        if (text.endsWith(tail)) {
            text.chop(tail.size());
            unread = QStringLiteral(" · <span style=\"color:%1;font-weight:700;\">%2</span>")
                         .arg(accent.name(), QString::number(chip.cityUnread));
        }
    }
    // Branch names come from the workspace's data: never read as markup.
    return QStringLiteral("<span style=\"color:%1;font-weight:%2;white-space:pre;\">%3%4</span>")
        .arg(textColor.name(), weight, text.toHtmlEscaped(), unread);
}

InboxFilterBar::InboxFilterBar(const FilterBarInputs& inputs, std::function<void(const FilterChip&)> onChip,
                               QWidget* parent)
    : InboxFilterBar(filterChips(inputs), std::move(onChip), parent)
{
}

InboxFilterBar::InboxFilterBar(QList<FilterChip> chips, std::function<void(const FilterChip&)> onChip,
                               QWidget* parent)
    : QScrollArea(parent), m_chips(std::move(chips)), m_onChip(std::move(onChip))
{
    setObjectName(QStringLiteral("inboxFilterBar"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // No bar: wheel and drag move the chips; arrows say more lie beyond an end.
    StripScroller::install(this)->showEdgeArrows();
    setFixedHeight(46);

    const QColor accent = theme::brandRed();
    // An unselected chip's text: the theme's secondary grey.
    const auto offText = [](const theme::ThemeData& t) { return t.hint; };

    // In its place before its chips are made: a widget moved into the
    // viewport afterwards would have them styled again.
    auto* row = new QWidget;
    setWidget(row);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::xs);
    lay->setSpacing(theme::space::xs);
    for (const auto& chip : m_chips) {
        auto* b = new QPushButton(row);
        b->setObjectName(objectNameFor(chip));
        b->setCursor(Qt::PointingHandCursor);
        b->setFlat(true);
        b->setCheckable(false);
        b->setProperty("chipOn", chip.on);
        b->setAccessibleName(chip.label);
        if (chip.kind == FilterChip::Kind::City) {
            // A button paints plain text only: the branch's unread part needs its own label.
            auto* inner = new QHBoxLayout(b);
            inner->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::xs);
            inner->setSpacing(theme::space::xs);
            auto* icon = new QLabel(b);
            auto* text = new QLabel(b);
            text->setObjectName(QStringLiteral("chipText"));
            text->setTextFormat(Qt::RichText);
            // The chip as it is now: its counts change in place.
            const qsizetype index = m_buttons.size();
            const auto paint = [this, index, icon, text, accent, offText] {
                const FilterChip& current = m_chips.at(index);
                const QColor textColor = current.on ? accent : offText(theme::ZeryaTheme::current());
                icon->setPixmap(icons::pixmap(u"apartment", textColor, 14));
                text->setText(cityChipHtml(current, textColor, accent));
            };
            theme::ZeryaTheme::follow(text, paint);
            // Kept by index too, so that showCounts() can rerun it after a count changes and can
            // tell a city chip from a plain one.
            m_cityTexts.insert(index, paint);
            for (QLabel* l : {icon, text})
                l->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(icon);
            inner->addWidget(text);
            // QPushButton measures its own text and icon, both absent here, and not its child
            // layout; without this minimum the labels would be cut.
            b->setMinimumSize(inner->sizeHint());
        } else {
            b->setText(mnemonicSafe(chip.label)); // stage names may hold "&"
        }
        // Fixed when the button is made: the style follows the theme but not a later change of
        // selection, which is why showCounts() turns such a change down.
        const bool on = chip.on;
        theme::ZeryaTheme::styleWith(b, [on, accent, offText](const theme::ThemeData& t) {
            QColor tint = accent;
            tint.setAlphaF(t.dark ? 0.28 : 0.14);
            const QColor offBg = t.dark ? theme::white(15) : theme::black(10);
            return QStringLiteral("QPushButton{border:none;border-radius:%1px;padding:%2px %3px;"
                                  "color:%4;background:%5;font-weight:%6;}")
                .arg(theme::radius::pill)
                .arg(theme::space::xs)
                .arg(theme::space::m)
                .arg(theme::css(on ? accent : offText(t)), theme::css(on ? tint : offBg),
                     on ? QStringLiteral("600") : QStringLiteral("500"));
        });
        connect(b, &QPushButton::clicked, this, [this, index = m_buttons.size()] {
            // Passes a copy, so the chip in the callback's hands stays the same even if
            // showCounts() rewrites m_chips meanwhile.
            if (m_onChip)
                m_onChip(FilterChip(m_chips.at(index)));
        });
        lay->addWidget(b);
        m_buttons << b;
    }
    lay->addStretch(1);
}

// Returns false when the number, kind, key, order or selection of the chips differs. All chips are
// compared before the first is changed, so a refusal leaves the bar as it was.
bool InboxFilterBar::showCounts(const QList<FilterChip>& chips)
{
    if (chips.size() != m_chips.size())
        return false;
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const FilterChip& now = m_chips.at(i);
        const FilterChip& next = chips.at(i);
        if (next.kind != now.kind || next.key != now.key || next.on != now.on)
            return false;
    }
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (chips.at(i) == m_chips.at(i))
            continue;
        // Stored before the repaint, because a city's paint function reads its chip back from
        // m_chips.
        m_chips[i] = chips.at(i);
        QAbstractButton* button = m_buttons.at(i);
        button->setAccessibleName(m_chips.at(i).label);
        if (const auto city = m_cityTexts.constFind(i); city != m_cityTexts.cend()) {
            (*city)();
            // The minimum set at creation fitted the old counts; going from 9 to 10 needs a wider
            // chip.
            button->setMinimumSize(button->layout()->sizeHint());
        } else {
            button->setText(mnemonicSafe(m_chips.at(i).label));
        }
    }
    return true;
}

} // namespace zerya::ui
