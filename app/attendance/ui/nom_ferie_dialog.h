#pragma once

// "Quel jour férié ?": the name of a holiday being added.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zerya::ui {

// The text as typed, empty or not, when "Ajouter" (or Enter) closes the
// dialog; none when it is cancelled or dismissed. Objects are named
// "nomFerieDialog", "nomFerieChamp", "nomFerieAnnuler" and "nomFerieAjouter".
QCoro::Task<std::optional<QString>> demanderNomFerie(QWidget* from);

} // namespace zerya::ui
