#pragma once

// One of Meta's requirements on the WhatsApp account screen: its state's
// icon, its title and text, a raw detail, and the page that settles it.

#include "templates/models/whatsapp_state.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace zerya::ui {

class WhatsappRequirementRow : public QWidget {
public:
    // `onOpen` gets the requirement's page.
    WhatsappRequirementRow(const models::ExigenceMeta& exigence, std::function<void(const QString&)> onOpen,
                           QWidget* parent = nullptr);
};

} // namespace zerya::ui
