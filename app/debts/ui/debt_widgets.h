#pragma once

// Pieces both debt screens draw: the brand-red synthesis box with, per
// currency, the invoiced, paid and remaining amounts.

#include "debts/models/debt.h"

#include <QWidget>

namespace zerya::ui {

// `entete`: lines above the currencies (may be empty).
QWidget* debtSynthesisBox(const QStringList& devises, const models::Montants& du, const models::Montants& paye,
                          const models::Montants& reste, const QStringList& entete, QWidget* parent);

} // namespace zerya::ui
