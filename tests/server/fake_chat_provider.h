#pragma once

// A model provider on a loopback port, speaking the chat completions
// protocol: it answers the content the test sets (or a failure status) and
// keeps the bodies it was sent.

#include "tests/support/loopback_site.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>

namespace zerya::test {

class FakeChatProvider {
public:
    explicit FakeChatProvider(QString content) : m_content(std::move(content))
    {
        m_site.server().Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            QMutexLocker lock(&m_mutex);
            m_bodies << QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            if (m_status != 200) {
                res.status = m_status;
                res.set_content(R"({"error":{"message":"surchargé"}})", "application/json");
                return;
            }
            const QString content = m_queue.isEmpty() ? m_content : m_queue.takeFirst();
            const QJsonObject message{{"role", "assistant"}, {"content", content}};
            const QJsonObject body{{"model", "fake-mini"},
                                   {"choices", QJsonArray{QJsonObject{{"message", message}}}},
                                   {"usage", QJsonObject{{"prompt_tokens", 40}, {"completion_tokens", 9}}}};
            res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
        });
        m_site.start();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_site.port()); }
    void answer(const QString& content, int status = 200)
    {
        QMutexLocker lock(&m_mutex);
        m_content = content;
        m_status = status;
    }
    // These contents first, one per call, then the usual one.
    void answersFirst(const QStringList& contents)
    {
        QMutexLocker lock(&m_mutex);
        m_queue = contents;
    }
    QString systemOf(int call)
    {
        QMutexLocker lock(&m_mutex);
        return m_bodies.value(call).value("messages").toArray().at(0).toObject().value("content").toString();
    }
    QList<QJsonObject> bodies()
    {
        QMutexLocker lock(&m_mutex);
        return m_bodies;
    }

private:
    QMutex m_mutex;
    QList<QJsonObject> m_bodies;
    QStringList m_queue;
    QString m_content;
    int m_status = 200;
    LoopbackSite m_site; // last: stopped before the members its handlers use
};

} // namespace zerya::test
