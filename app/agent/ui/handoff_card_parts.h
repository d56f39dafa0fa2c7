#pragma once

// The painted pieces of the clients-to-call-back cards: the card itself,
// its chips, the request's text cut to three lines, and its buttons. They
// draw their own fills and borders: a list draws dozens of cards, and a
// style sheet per card costs a polish of each of its widgets.

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QWidget>

namespace zerya::ui {

// Icons drawn once per name, colour and size: every card shows the same few.
QIcon handoffsIcon(QStringView name, const QColor& colour, int size);
// The colour with that alpha (0 … 255).
QColor handoffsTint(const QColor& c, int alpha);

// The cards draw their own fills and borders: a style sheet per card costs
// a polish of each of its widgets, and a list draws dozens of cards.
class HandoffsCard : public TapFrame {
public:
    HandoffsCard(QColor border, QWidget* parent) : TapFrame(parent), m_border(std::move(border)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Two fills rather than a stroke: an antialiased stroke costs more.
        const qreal r = theme::radius::l;
        p.setPen(Qt::NoPen);
        p.setBrush(m_border);
        p.drawRoundedRect(QRectF(rect()), r, r);
        p.setBrush(theme::ZeryaTheme::current().surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r - 1, r - 1);
    }

private:
    QColor m_border;
};

// A filled shape with an optional glyph and a text in one colour: the
// badge of initials (a circle) and the pill of the age.
class HandoffsChip : public QWidget {
public:
    HandoffsChip(QString text, QColor colour, bool circle, QString glyph, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_colour(std::move(colour)), m_circle(circle),
          m_glyph(std::move(glyph))
    {
        setProperty("chipText", m_text);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(circle ? theme::text::label : theme::text::hint);
        setFont(f);
        if (circle)
            setFixedSize(40, 40);
        else
            setFixedSize(sizeHint());
    }

    QString text() const { return m_text; }

    QSize sizeHint() const override
    {
        if (m_circle)
            return {40, 40};
        const QFontMetrics fm(font());
        const int glyph = m_glyph.isEmpty() ? 0 : 14 + theme::space::xxs;
        return {fm.horizontalAdvance(m_text) + glyph + 2 * theme::space::s, fm.height() + 2 * theme::space::xxs};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(handoffsTint(m_colour, m_circle ? 36 : 30));
        if (m_circle)
            p.drawEllipse(rect());
        else
            p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        QRect area = rect();
        if (!m_glyph.isEmpty()) {
            const QRect g(theme::space::s, (height() - 14) / 2, 14, 14);
            handoffsIcon(m_glyph, m_colour, 14).paint(&p, g);
            area.setLeft(g.right() + theme::space::xxs);
        } else if (!m_circle) {
            area.setLeft(theme::space::s);
        }
        p.setPen(m_colour);
        p.drawText(area, (m_circle ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter), m_text);
    }

private:
    QString m_text;
    QColor m_colour;
    bool m_circle;
    QString m_glyph;
};

// What the client asks for, on at most three lines cut with an ellipsis. Its
// lines are worked out once per width: a word-wrapped label shapes its text
// again at every pass of the layout.
class HandoffsDetail : public QWidget {
public:
    HandoffsDetail(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("handoffDetail"));
        setToolTip(m_text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(linesFor(width).size()) * fontMetrics().lineSpacing(); }
    QSize sizeHint() const override { return {200, fontMetrics().lineSpacing()}; }
    QSize minimumSizeHint() const override { return {1, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm = fontMetrics();
        int y = fm.ascent();
        for (const QString& line : linesFor(width())) {
            p.drawText(0, y, line);
            y += fm.lineSpacing();
        }
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            m_cut.clear();
        QWidget::changeEvent(event);
    }

private:
    QStringList linesFor(int width) const
    {
        const int w = std::max(1, width);
        if (const auto it = m_cut.constFind(w); it != m_cut.cend())
            return *it;
        if (m_cut.size() > 8)
            m_cut.clear();
        QStringList& cut = m_cut[w];
        QString flowing = m_text.simplified();
        QTextLayout layout(flowing, font());
        layout.beginLayout();
        while (cut.size() < 3) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(w);
            cut << flowing.mid(line.textStart(), line.textLength()).trimmed();
            if (cut.size() == 3 && line.textStart() + line.textLength() < flowing.size())
                cut.last() = fontMetrics().elidedText(flowing.mid(line.textStart()), Qt::ElideRight, w);
        }
        layout.endLayout();
        return cut;
    }

    QString m_text;
    mutable QHash<int, QStringList> m_cut; // by width
};

// The card's main button, filled in its section's colour.
class HandoffsFilled : public QPushButton {
public:
    HandoffsFilled(const QString& text, QColor colour, QWidget* parent)
        : QPushButton(text, parent), m_colour(std::move(colour))
    {
        QFont f = font();
        f.setBold(true);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 18 + theme::space::xs + 2 * theme::space::m, 34};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? m_colour.darker(115) : underMouse() ? m_colour.lighter(110) : m_colour);
        p.drawRoundedRect(QRectF(rect()), theme::radius::m, theme::radius::m);
        const QFontMetrics fm(font());
        const int content = 18 + theme::space::xs + fm.horizontalAdvance(text());
        const int x = (width() - content) / 2;
        icon().paint(&p, QRect(x, (height() - 18) / 2, 18, 18));
        p.setPen(Qt::white);
        p.drawText(QRect(x + 18 + theme::space::xs, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QColor m_colour;
};

// A circular action: a tinted disc under its icon.
class HandoffsRound : public QToolButton {
public:
    HandoffsRound(QColor colour, QWidget* parent) : QToolButton(parent), m_colour(std::move(colour))
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(handoffsTint(m_colour, underMouse() && isEnabled() ? 56 : 28));
        p.drawEllipse(rect());
        const QRect g((width() - 20) / 2, (height() - 20) / 2, 20, 20);
        icon().paint(&p, g);
    }

private:
    QColor m_colour;
};

} // namespace zerya::ui
