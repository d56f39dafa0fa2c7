/*
 * Stacks a grab bar above a row of title, subtitle, actions and cross, and ties that cross to
 * ZeryaSheet. The two texts keep their full wording apart from what they display, because each
 * resize cuts the display afresh to two lines; title() and subtitle() read back the full wording.
 * A click on the cross pops the sheet first and emits closed() afterwards.
 */
#include "widgets/sheets/sheet_header.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

class GrabHandle : public QWidget {
public:
    explicit GrabHandle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sheetHeaderHandle"));
        // The bar is painted 8 px down and is 4 px high, which leaves 2 px under it: 14 px in all.
        // The 8 has to match the one in paintEvent().
        setFixedHeight(8 + 4 + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintGrabBar(*this, 38, 8, 0.35); }
};

// At most two lines, cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width)
{
    if (width <= 0)
        return text;
    const QFontMetrics fm(font);
    if (fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() <= 2 * fm.lineSpacing())
        return text;
    QString cut = text;
    // Drops one character at a time and measures again with the ellipsis added. With a line
    // spacing of 20 px the limit is 40, so a text wrapping onto three lines, about 60 px high, is
    // shortened until it fits two.
    while (!cut.isEmpty()) {
        cut.chop(1);
        const QString candidate = cut.trimmed() + QStringLiteral("…");
        if (fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, candidate).height() <= 2 * fm.lineSpacing())
            return candidate;
    }
    return QStringLiteral("…");
}

class TwoLineLabel : public QLabel {
public:
    TwoLineLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text)
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setText(text);
        // Ignored, so that a long title takes the width the row gives it instead of widening the
        // sheet.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the full text, not from the displayed one, so that words come back when the
        // label widens. Skipping an equal text avoids a needless new layout.
        const QString shown = twoLines(m_full, font(), contentsRect().width());
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};

} // namespace

SheetHeader::SheetHeader(const QString& title, const QString& subtitle, const QList<QWidget*>& actions,
                         QMargins insets, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new GrabHandle(this));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(insets);
    row->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    if (!title.isEmpty()) {
        m_title = new TwoLineLabel(title, this);
        m_title->setObjectName(QStringLiteral("sheetHeaderTitle"));
        theme::ZeryaTheme::setTextRole(m_title, theme::TextRole::title);
        texts->addWidget(m_title);
    }
    if (!subtitle.isEmpty()) {
        texts->addSpacing(theme::space::xxs);
        m_subtitle = new TwoLineLabel(subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("sheetHeaderSubtitle"));
        theme::ZeryaTheme::setTextRole(m_subtitle, theme::TextRole::hint);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    // Null actions are skipped; the others become children of the header, which deletes them with
    // itself.
    for (QWidget* action : actions) {
        if (action) {
            action->setParent(this);
            row->addWidget(action);
        }
    }
    auto* close = m_close = new QToolButton(this);
    close->setObjectName(QStringLiteral("sheetHeaderClose"));
    close->setToolTip(QStringLiteral("Fermer"));
    close->setAccessibleName(QStringLiteral("Fermer"));
    close->setAutoRaise(true);
    close->setIconSize(QSize(22, 22));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] {
        // The pop runs the receivers of popped() at once, and one of them may delete this header;
        // closed() is then not emitted.
        QPointer<SheetHeader> self(this);
        ZeryaSheet::dropFocusAndPop(this);
        if (self)
            emit self->closed();
    });
    row->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(row);
    theme::ZeryaTheme::follow(this, [this] { refreshIcons(); });
}

void SheetHeader::refreshIcons()
{
    m_close->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().onSurface, 22));
}

QString SheetHeader::title() const
{
    // The cast holds because the constructor puts nothing but a TwoLineLabel here; the pointer
    // stays null for an empty title.
    return m_title ? static_cast<TwoLineLabel*>(m_title)->fullText() : QString();
}

QString SheetHeader::subtitle() const
{
    return m_subtitle ? static_cast<TwoLineLabel*>(m_subtitle)->fullText() : QString();
}

} // namespace zerya::ui
