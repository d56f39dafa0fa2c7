#include "attendance/register.h"

#include "attendance/data/presence_repository.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/staff_hooks.h"

namespace zerya {

namespace {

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
}

} // namespace

const session::Module& attendanceModule()
{
    static const session::DeclaringModule module(QStringLiteral("attendance"), attendanceDeclare);
    return module;
}

void registerAttendance()
{
    session::installModule(attendanceModule());
}

} // namespace zerya
