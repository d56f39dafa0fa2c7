/*
 * Connects attendance to the rest of the application. One module object carries the declarations,
 * a pay-item reader and the screen factories, together with the kinds of queued clock-ins.
 * registerAttendance installs that object, and the declarations run when its declare method is
 * called.
 */
#include "attendance/register.h"

#include "attendance/data/presence_repository.h"
#include "attendance/ui/bulletin_screen.h"
#include "attendance/ui/dossier_screen.h"
#include "attendance/ui/etat_paie_screen.h"
#include "attendance/ui/pointer_screen.h"
#include "attendance/ui/presence_dashboard_screen.h"
#include "attendance/ui/presence_reglages_screen.h"
#include "attendance/ui/presence_station_screen.h"
#include "attendance/ui/rubriques_screen.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/staff_hooks.h"
#include "sync/outbox_kind.h"

namespace zerya {

namespace {

// The identifier is taken by value and the repository is a local of the coroutine, so both outlive
// the suspension while the items are read. Built from the workspace alone, the repository has no
// queue, which a read does not need. A failed read reaches whoever awaits this task.
QCoro::Task<QList<models::RubriquePaie>> attendancePayItems(QString tenantId)
{
    const data::PresenceRepository repository(std::move(tenantId));
    co_return co_await repository.fetchRubriques();
}

void attendanceDeclare()
{
    // The workspace's pay items for the worker sheet of human resources.
    session::payItems.provide(&attendancePayItems);

    // The screens and sheets of attendance and payroll.
    ui::registerScreen(QStringLiteral("BulletinScreen"), &ui::creerBulletinScreen);
    // Only the factory's address is handed over under this name; no screen is built here.
    ui::registerScreen(QStringLiteral("DossierScreen"), &ui::creerDossierScreen);
    ui::registerScreen(QStringLiteral("EtatPaieScreen"), &ui::creerEtatPaieScreen);
    ui::registerScreen(QStringLiteral("PointerScreen"), &ui::creerPointerScreen);
    ui::registerScreen(QStringLiteral("PresenceDashboardScreen"), &ui::creerPresenceDashboardScreen);
    ui::registerScreen(QStringLiteral("PresenceReglagesScreen"), &ui::creerPresenceReglagesScreen);
    ui::registerScreen(QStringLiteral("RubriquesScreen"), &ui::creerRubriquesScreen);
    ui::registerScreen(QStringLiteral("PresenceStationScreen"), &ui::creerPresenceStationScreen);
}

// One object serves both interfaces, the module's and the outbox owner's. It has no state of its
// own.
class AttendanceModule final : public session::Module, public sync::OutboxOwner {
public:
    QString name() const override { return QStringLiteral("attendance"); }
    void declare() const override { attendanceDeclare(); }
    // The clock-ins queued offline, sent again once the server is reached.
    QList<sync::OutboxKind> outboxKinds() const override { return data::PresenceRepository::outboxKinds(); }
};

} // namespace

const session::Module& attendanceModule()
{
    // Static, so the reference returned stays valid after the call; it is built on the first one.
    static const AttendanceModule module;
    return module;
}

void registerAttendance()
{
    session::installModule(attendanceModule());
}

} // namespace zerya
