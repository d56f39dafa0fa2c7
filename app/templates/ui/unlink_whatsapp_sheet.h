#pragma once

// The sheet that asks before the WhatsApp account is unlinked: the workspace's
// identifier typed again. It closes with true on "Délier", false on "Annuler".

#include "widgets/sheets/zerya_sheet.h"

#include <QString>

#include <memory>

namespace zerya::ui {

class UnlinkWhatsappSheet {
public:
    // `typed` follows what is typed in the confirmation field.
    static SheetBuilder builder(QString tenantId, std::shared_ptr<QString> typed);
};

} // namespace zerya::ui
