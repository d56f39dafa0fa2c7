#pragma once

// Small pieces the contract screens and sheets share: a tappable row with
// an icon, a title and a subtitle, and the muted text style.

#include "common/theme/zerya_theme.h"

#include <QColor>
#include <QPushButton>
#include <QString>

class QAbstractButton;
class QAction;
class QLabel;

namespace zerya::ui {

// Grey text of `px` pixels, in the grey of the theme of the moment.
void setContractHint(QWidget* label, int px = theme::text::hint);

// The icon `glyph` of a button or a menu action, in the theme's `colour`
// through every change of theme.
void setContractIcon(QAbstractButton* button, QStringView glyph, int size,
                     QColor theme::ThemeData::*colour = &theme::ThemeData::onSurface);
void setContractIcon(QAction* action, QStringView glyph, int size,
                     QColor theme::ThemeData::*colour = &theme::ThemeData::onSurface);

// A flat button laid out as a list row. Without a colour, its icon takes the
// theme's text colour and follows a change of theme.
class ContractRow : public QPushButton {
    Q_OBJECT
public:
    ContractRow(const QString& objectName, QStringView icon, const QColor& iconColor, const QString& title,
                const QString& subtitle, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // A push button sizes itself by its own text, which is empty here:
    // the row's layout gives the size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace zerya::ui
