#pragma once

// The sheet where an agent marks what was done with a client of the
// installed base: a call, a WhatsApp exchange, a visit or an e-mail, with a
// short note; or the mark removed.

#include "clientbase/models/parc.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zerya::ui {

// What the agent chose in the mark sheet: a mark's key, or "-" to remove
// it, and the note typed.
struct ParcChoixMarque {
    QString cle;
    QString note;
};

// The sheet over `context`; none when closed without a choice.
QCoro::Task<std::optional<ParcChoixMarque>> choisirMarqueParc(QWidget* context, models::ParcFiche fiche,
                                                              std::optional<models::ParcAction> marque);

} // namespace zerya::ui
