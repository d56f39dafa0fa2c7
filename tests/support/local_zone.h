#pragma once

// The process's local time zone set for a test (TZ), and put back as it
// was when the guard goes.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace zerya::test {

class LocalZone {
public:
    explicit LocalZone(const char* zone) : m_before(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        set(zone);
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

    // Another zone for the rest of the guard's life.
    static void set(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray m_before;
    bool m_had = false;
};

} // namespace zerya::test
