#include "sync/register.h"

#include "shell/state/home_shell_work.h"
#include "sync/argent_en_file.h"
#include "sync/push_ingestion.h"

namespace zerya {

void registerSync()
{
    sync::installPushIngestion();
    ui::HomeShellWork::instance().watchQueuedMoney = [](const QString& tenantId) {
        return sync::argentEnFile(tenantId);
    };
}

} // namespace zerya
