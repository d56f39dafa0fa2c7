#pragma once

// Small pieces shared by the workspace settings screens.

#include "common/theme/zerya_theme.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zerya::ui {
class ZeryaAppBar;
}

namespace zerya::ui::settings {

// A box lightly tinted with the colour and bordered with it: the icon in
// that colour, then the text. Hidden while its text is empty.
class NoticeBox : public QFrame {
    Q_OBJECT
public:
    NoticeBox(const QString& icon, const QColor& colour, const QString& text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* m_text;
};

// A wrapped text in the theme's hint colour.
QLabel* hintLabel(const QString& text, QWidget* parent);
// A wrapped text at the given pixel size.
QLabel* wrappedText(const QString& text, QWidget* parent, int pixelSize = theme::text::label, bool bold = false);
// A scrolling column added to `body` (margins 16, 16, 16, 24; spacing 12);
// its content widget is returned through `content`.
QVBoxLayout* scrollingColumn(QWidget* owner, QVBoxLayout* body, QWidget** content);

// The page's top bar (with its back button calling onBack) over a column;
// the column is returned through `body`.
ZeryaAppBar* settingsPage(const QString& title, std::function<void()> onBack, QWidget* page, QVBoxLayout** body);

// The text shown alone under the bar when the user may not use the screen.
QLabel* centredNotice(const QString& text, QWidget* parent);

} // namespace zerya::ui::settings
