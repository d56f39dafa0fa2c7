#pragma once

// "Confirmation d'un responsable": before a clock-in is made by hand at the
// station, a manager of human resources types their own e-mail and
// password. The dialog stays open on a refusal (its sentence under the
// fields) until the check passes or the manager cancels.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace zerya::ui {

// Checks the pair: the confirming user's uid, or a failure whose text is
// the French sentence to show.
using VerifierResponsable = std::function<QCoro::Task<QString>(QString email, QString password)>;

// `objet` says what is confirmed ("l'arrivée de Awa Diallo"). The
// confirming uid, or none when cancelled. The password lives in the
// dialog's field alone and is cleared when the dialog closes. Object
// names: "confirmationRhDialog", "…Email", "…MotDePasse", "…Erreur",
// "…Annuler", "…Confirmer".
QCoro::Task<std::optional<QString>> confirmerParUnResponsable(QWidget* from, QString objet,
                                                              VerifierResponsable verifier);

} // namespace zerya::ui
