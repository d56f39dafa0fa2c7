#pragma once

// The round help button that opens the help and about sheet.

#include <QToolButton>

namespace zerya::state {
class ThemeController;
}

namespace zerya::ui {

class HelpButton : public QToolButton {
    Q_OBJECT
public:
    explicit HelpButton(state::ThemeController* theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    state::ThemeController* m_theme;
};

} // namespace zerya::ui
