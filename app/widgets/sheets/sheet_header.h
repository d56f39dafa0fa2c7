#pragma once

// The header of form sheets: grab handle, title, subtitle, optional actions
// and a close cross that pops the sheet.

#include "common/theme/zerya_theme.h"

#include <QMargins>
#include <QWidget>

class QLabel;
class QToolButton;

namespace zerya::ui {

class SheetHeader : public QWidget {
    Q_OBJECT
public:
    // The insets the screens pass around the title row.
    static QMargins standardInsets() { return QMargins(theme::space::sheetInset, theme::space::snug, theme::space::s,
                                                       theme::space::xs); }

    explicit SheetHeader(const QString& title, const QString& subtitle = {}, const QList<QWidget*>& actions = {},
                         QMargins insets = {}, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

signals:
    // After the focus was dropped and the sheet (if any) popped.
    void closed();

private:
    void refreshIcons();

    QToolButton* m_close = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

} // namespace zerya::ui
