#pragma once

// The question asked before the evening digest leaves for real clients:
// "Annuler", and "Envoyer" on the brand red.

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::ui {

// Objects are named `name` + "Dialog", "Text", "Cancel" and "Confirm".
// True only when "Envoyer" closed it.
QCoro::Task<bool> confirmerEnvoiDigest(QWidget* from, QString name, QString titre, QString texte);

} // namespace zerya::ui
