/*
 * Keeps two process-wide lists, the installed modules and the sheet handles, in the order they
 * were added and as plain pointers it does not own.
 */
#include "session/module.h"

#include "session/sheets.h"

#include <algorithm>

namespace zerya::session {

namespace {

std::vector<const Module*>& moduleList()
{
    static std::vector<const Module*> modules;
    return modules;
}

std::vector<const SheetHandleBase*>& sheetHandles()
{
    // Built on first use, so a handle constructed during another source file's static
    // initialisation finds the list ready.
    static std::vector<const SheetHandleBase*> handles;
    return handles;
}

} // namespace

SheetHandleBase::SheetHandleBase(const char* name) : m_name(name)
{
    sheetHandles().push_back(this);
}

const std::vector<const SheetHandleBase*>& SheetHandleBase::all()
{
    return sheetHandles();
}

std::unique_ptr<WorkspaceWork> Module::openWorkspace(state::WorkspaceSession&) const
{
    return nullptr;
}

void installModule(const Module& module)
{
    std::vector<const Module*>& modules = moduleList();
    // Compared by address, so two distinct modules with the same name are both listed.
    if (std::find(modules.begin(), modules.end(), &module) == modules.end())
        modules.push_back(&module);
    // Declared again on a second install: a test may have replaced a handler.
    module.declare();
}

const std::vector<const Module*>& installedModules()
{
    return moduleList();
}

} // namespace zerya::session
