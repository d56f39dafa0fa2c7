#pragma once

// A network manager that counts the requests that leave through it and the
// answers that come back: a test that must see no further request waits for
// the answer after which one would have left, then reads sent().

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace zerya::test {

class WatchedNetwork final : public QNetworkAccessManager {
public:
    WatchedNetwork()
    {
        // Connected before any caller's own slot on the reply: by the time a
        // wait sees the count, the caller has had the answer too.
        connect(this, &QNetworkAccessManager::finished, this, [this](QNetworkReply*) { ++m_answered; });
    }

    int sent() const { return m_sent; }
    int answered() const { return m_answered; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* body) override
    {
        ++m_sent;
        return QNetworkAccessManager::createRequest(op, request, body);
    }

private:
    int m_sent = 0;
    int m_answered = 0;
};

// The answers that reach the managers the application object holds: the one
// calls made without a manager of their own share. Made once such a call has
// left (the manager comes with the first).
class AnswersToTheProcess {
public:
    AnswersToTheProcess()
    {
        for (QNetworkAccessManager* manager :
             QCoreApplication::instance()->findChildren<QNetworkAccessManager*>(Qt::FindDirectChildrenOnly))
            m_connections << QObject::connect(manager, &QNetworkAccessManager::finished,
                                              [this](QNetworkReply*) { ++m_count; });
    }
    ~AnswersToTheProcess()
    {
        for (const QMetaObject::Connection& c : m_connections)
            QObject::disconnect(c);
    }
    AnswersToTheProcess(const AnswersToTheProcess&) = delete;
    AnswersToTheProcess& operator=(const AnswersToTheProcess&) = delete;

    bool watching() const { return !m_connections.isEmpty(); }
    int count() const { return m_count; }

private:
    QList<QMetaObject::Connection> m_connections;
    int m_count = 0;
};

} // namespace zerya::test
