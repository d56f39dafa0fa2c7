#pragma once

// The time-of-day picker every form opens ("Choisir l'heure"): a modal
// hours:minutes dialog; none when dismissed.

#include <QTime>

#include <optional>

class QWidget;

namespace zerya::ui {

std::optional<QTime> pickTime(QWidget* parent, QTime initial);

} // namespace zerya::ui
