#pragma once

// Readable failure messages for Qt values in the model tests.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDateTime& at, std::ostream* os)
{
    *os << (at.isValid() ? at.toUTC().toString(Qt::ISODateWithMs).toStdString() : std::string("(invalid)"));
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(u", ").toStdString() << ']';
}
