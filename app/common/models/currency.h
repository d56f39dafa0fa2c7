#pragma once

// STUB: placeholder for the workspace's currencies until the real model
// lands; only what the invoice settings screen needs to compile.

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {

struct Currency {
    QString code;
    QString name;
    bool active = true;
    qint64 order = 0;

    static const QList<Currency>& all();
    static QStringList choix(const QStringList& codes);
};

} // namespace zerya::models
