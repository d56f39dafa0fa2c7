#include "clientbase/register.h"

#include "clientbase/ui/fidelisation/fidelisation_screen.h"
#include "clientbase/ui/fidelisation/fidelisation_section.h"
#include "clientbase/ui/fidelisation/relance_dialogs.h"
#include "clientbase/ui/parc/digest_numbers_sheet.h"
#include "clientbase/ui/parc/digest_screen.h"
#include "clientbase/ui/parc/digest_send_screen.h"
#include "clientbase/ui/parc/mrr_screen.h"
#include "clientbase/ui/parc/parc_usage_screen.h"
#include "clientbase/ui/parc/product_followup_screen.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void clientbaseDeclare()
{
    using namespace ui;
    // The settings hub's entries; "FidelisationScreen" reads "brevlo".
    registerScreen(QStringLiteral("FidelisationScreen"), creerFidelisationScreen);
    registerScreen(QStringLiteral("ParcUsageScreen"), creerParcUsageScreen);
    registerScreen(QStringLiteral("MrrScreen"), creerMrrScreen);
    registerScreen(QStringLiteral("ProductFollowupScreen"), parc::creerProductFollowupScreen);
    registerScreen(QStringLiteral("DigestScreen"), creerDigestScreen);
    registerScreen(QStringLiteral("DigestSendScreen"), creerDigestSendScreen);
    // Embedded by the dashboard, which may not include it.
    registerScreen(QStringLiteral("FidelisationSection"), creerFidelisationSection);
    // Opened by the conversation's subscription banner and the loyalty
    // section, with "kind" and "conversationId"; an opening may end in a
    // message and no dialog, hence sheets.
    registerSheet(QStringLiteral("RelanceWhatsappDialog"), ouvrirRelanceWhatsappDialog);
    registerSheet(QStringLiteral("RelanceEmailDialog"), ouvrirRelanceEmailDialog);
    // The contact form's extra digest numbers: "label", "conversationId", "tenantId".
    registerSheet(QStringLiteral("DigestNumbersSheet"), ouvrirDigestNumbersSheet);
}

} // namespace

const session::Module& clientbaseModule()
{
    static const session::DeclaringModule module(QStringLiteral("clientbase"), clientbaseDeclare);
    return module;
}

void registerClientbase()
{
    session::installModule(clientbaseModule());
}

} // namespace zerya
