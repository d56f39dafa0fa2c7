#pragma once

// "Le code du poste": the six digits the clock-in station shows, typed.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zerya::ui {

// Over `from`'s window. The sixth digit closes it with the six; the keyboard's
// Enter closes it with whatever was typed (fewer digits included); "Annuler"
// or dismissing it gives none.
QCoro::Task<std::optional<QString>> saisirCode(QWidget* from);

} // namespace zerya::ui
