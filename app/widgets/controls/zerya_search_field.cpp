/*
 * Joins a line edit, a clear button and a busy ring into one search box that reports the user's
 * edits to a single callback. Typing and the clear button meet in onEdited(), which updates the
 * button and then calls out, whereas clearQuietly() changes the text without a report. The static
 * matching functions use none of the widget's state and normalise both sides the same way before
 * comparing.
 */
#include "widgets/controls/zerya_search_field.h"

#include "common/models/search_folding.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace zerya::ui {

QString ZeryaSearchField::normalise(const QString& text)
{
    return data::searchFieldText(text);
}

bool ZeryaSearchField::correspond(const QString& query, const QStringList& texts)
{
    const QString q = normalise(query);
    // Tested after normalising, so a query that is reduced to nothing also matches everything.
    if (q.isEmpty())
        return true;
    // With an empty list, a non-empty query finds no match.
    for (const QString& text : texts) {
        if (normalise(text).contains(q))
            return true;
    }
    return false;
}

ZeryaSearchField::ZeryaSearchField(std::function<void(const QString&)> onChanged, const QString& hint,
                                   QMargins insets, const QString& initialValue, QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_ctrl(new QLineEdit(initialValue, this)),
      m_clear(new QToolButton(this)), m_busy(new ProgressRing(16, 2, this))
{
    setObjectName(QStringLiteral("zeryaSearchField"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(insets);

    m_ctrl->setObjectName(QStringLiteral("zeryaSearchInput"));
    m_ctrl->setPlaceholderText(hint);
    // Starts without an icon; restyle() supplies it in the theme's hint colour.
    m_search = m_ctrl->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_ctrl->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_ctrl->setTextMargins(0, 0, 26, 0); // room for the clear button

    m_clear->setObjectName(QStringLiteral("zeryaSearchClear"));
    m_clear->setToolTip(QStringLiteral("Effacer"));
    m_clear->setAccessibleName(QStringLiteral("Effacer"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIconSize(QSize(18, 18));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_ctrl->clear(); // clear() is not an edit: report it here, once
        onEdited(QString());
    });
    // Every change of the text by the user, at once.
    connect(m_ctrl, &QLineEdit::textEdited, this, &ZeryaSearchField::onEdited);

    // This layout lies inside the line edit itself: the stretch pushes the clear button and the
    // ring to the right end, over the text margin reserved above.
    auto* inside = new QHBoxLayout(m_ctrl);
    inside->setContentsMargins(0, 0, theme::space::xs, 0);
    inside->addStretch();
    inside->addWidget(m_clear);
    m_busy->setObjectName(QStringLiteral("zeryaSearchBusy"));
    m_busy->hide();
    inside->addWidget(m_busy);
    layout->addWidget(m_ctrl);
    // The initial text does not pass through onEdited(), so the button's first state is set here.
    m_clear->setVisible(!initialValue.isEmpty());
    theme::ZeryaTheme::follow(this, [this] { restyle(); });
}

void ZeryaSearchField::restyle()
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // Outlined and dense, unlike the theme's filled fields.
    const QString sheet = QStringLiteral("QLineEdit#zeryaSearchInput { background: transparent; border: 1px solid %1;"
                                         " border-radius: %3px; padding: 6px 4px; }"
                                         "QLineEdit#zeryaSearchInput:focus { border: 2px solid %2; }")
                              .arg(t.hint.name(), t.primary.name())
                              .arg(theme::radius::s);
    // Setting a style sheet makes Qt restyle the widget even if the text is the same, so an
    // unchanged sheet is skipped.
    if (m_ctrl->styleSheet() != sheet)
        m_ctrl->setStyleSheet(sheet);
    m_search->setIcon(icons::icon(u"search", t.hint, 20));
    m_clear->setIcon(icons::icon(u"close", t.hint, 18));
}

QString ZeryaSearchField::text() const
{
    return m_ctrl->text();
}

void ZeryaSearchField::clearQuietly()
{
    // clear() does not emit textEdited, so onEdited() does not run and the button has to be hidden
    // by hand.
    m_ctrl->clear();
    m_clear->hide();
}

void ZeryaSearchField::setTrailing(bool busy, bool clearable)
{
    m_busy->setVisible(busy);
    // Busy wins: with both flags true only the ring shows. The next edit sets the clear button
    // again from the text alone.
    m_clear->setVisible(!busy && clearable);
}

void ZeryaSearchField::onEdited(const QString& text)
{
    // Before reporting, so an owner that sets the trailing slot has the last word.
    m_clear->setVisible(!text.isEmpty());
    // The callback may be empty, and calling an empty std::function throws.
    if (m_onChanged)
        m_onChanged(text);
}

} // namespace zerya::ui
