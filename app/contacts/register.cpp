#include "contacts/register.h"

#include "contacts/ui/contact_sheet.h"
#include "shell/state/conversation_hooks.h"

namespace zerya {

void registerContacts()
{
    ui::ConversationHooks::instance().showContactSheet = ui::ContactSheet::show;
}

} // namespace zerya
