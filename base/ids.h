#pragma once

// New identifiers for documents, rows and stored files.

#include <QString>
#include <QUuid>

namespace zerya {

// A random (version 4) UUID, without braces.
inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace zerya
