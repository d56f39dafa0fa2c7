#pragma once

// The choice sheets of the inbox's bulk actions: who takes the selected
// conversations, which status they get. Each row closes the sheet with its value.

#include "sync/data/collaboration_repository.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QList>
#include <QString>

namespace zerya::ui {

class BulkChoiceSheet {
public:
    // Closes with the member's uid, or "" for "Non assignée".
    static SheetBuilder assign(int n, QList<data::TeamMember> members, QString myUid);
    // Closes with the status's key.
    static SheetBuilder status(int n);
};

} // namespace zerya::ui
