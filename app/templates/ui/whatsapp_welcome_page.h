#pragma once

// The WhatsApp account screen's page before the account is linked: what to
// have at hand, the button that opens the connection guide and the one that
// checks again once done.

#include <QScrollArea>

#include <functional>

namespace zerya::ui {

class WhatsappWelcomePage : public QScrollArea {
public:
    WhatsappWelcomePage(std::function<void()> onStart, std::function<void()> onCheckAgain, QWidget* parent = nullptr);
};

} // namespace zerya::ui
