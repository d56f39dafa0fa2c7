#pragma once

// Throw-away stand-in for the workspace's currencies until the real record
// lands: only the interface the catalogue's forms call.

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

inline const QList<Currency>& Currency::all()
{
    static const QList<Currency> none;
    return none;
}

inline QStringList Currency::choix(const QStringList& codes)
{
    QStringList out;
    for (const Currency& c : all())
        if (!out.contains(c.code))
            out << c.code;
    for (const QString& code : codes) {
        const QString upper = code.trimmed().toUpper();
        if (!upper.isEmpty() && !out.contains(upper))
            out << upper;
    }
    return out;
}

} // namespace zerya::models
