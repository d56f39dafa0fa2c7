#pragma once

// Pieces both debt screens draw: the brand-red synthesis box with, per
// currency, the invoiced, paid and remaining amounts.

#include "debts/models/debt.h"

#include <QWidget>

namespace zerya::ui {

// `entete`: lines of plain text above the currencies (may be empty), the
// first one in bold when asked.
QWidget* debtSynthesisBox(const QStringList& devises, const models::Montants& du, const models::Montants& paye,
                          const models::Montants& reste, const QStringList& entete, QWidget* parent,
                          bool premiereEnGras = false);

} // namespace zerya::ui
