#include "server/function_table.h"

namespace zerya::server {

void FunctionTable::add(const QString& name, Handler handler)
{
    m_functions.insert(name, FunctionSpec{std::move(handler), true, {}});
}

void FunctionTable::addPublic(const QString& name, Handler handler)
{
    m_functions.insert(name, FunctionSpec{std::move(handler), false, {}});
}

void FunctionTable::addOutside(const QString& name, OutsideHandler handler)
{
    m_functions.insert(name, FunctionSpec{{}, true, std::move(handler)});
}

const FunctionSpec* FunctionTable::find(const QString& name) const
{
    const auto it = m_functions.constFind(name);
    return it == m_functions.constEnd() ? nullptr : &*it;
}

QStringList FunctionTable::names() const
{
    QStringList out = m_functions.keys();
    out.sort();
    return out;
}

} // namespace zerya::server
