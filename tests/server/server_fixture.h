#pragma once

// The embedded server over a test backend: the cloud fixture's backend in
// memory, its functions on a loopback port, its access rules installed, and
// the process's cloud app pointing there (repositories call it as the
// application does). Each test puts the process back as it found it.

#include "common/cloud/callable_client.h"
#include "mail/data/email_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "platform/cloud/local/document_server.h"
#include "server/call_context.h"
#include "server/store.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace zerya::test {

// Sandboxes answer at once: tests wait on the documents, never on a delay.
inline server::ServerOptions quickServerOptions(const QString& mailOut)
{
    server::ServerOptions options;
    options.mailOutFolder = mailOut;
    options.sentDelayMs = 0;
    options.deliveredDelayMs = 0;
    options.templateReviewDelayMs = 0;
    options.dueWorkPollMs = 50;
    options.countersDelayMs = 0;
    return options;
}

class ServerTest : public ::testing::Test {
protected:
    CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;

    void SetUp() override
    {
        server = server::EmbeddedServer::start(cloud.backend, quickServerOptions(mailOutFolder()));
    }

    void TearDown() override
    {
        cloud::resetCloudApp();
        server.reset();
    }

    QString mailOutFolder() const { return cloud.dataFolder.filePath(QStringLiteral("mail-out")); }

    // The mails the sandbox wrote, in the order of their names.
    QList<QByteArray> sentMails() const
    {
        QList<QByteArray> out;
        const QDir folder(mailOutFolder());
        for (const QString& name : folder.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            out << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return out;
    }

    // The workspace's mail channel saved and switched on by its administrator
    // (signed in as them), sending as `sender`.
    void configureMail(const QString& sender, const QString& tenantId = QStringLiteral("t1"))
    {
        signInAs(QStringLiteral("tenant_admin"), tenantId);
        data::EmailConfigForm form;
        form.enabled = true;
        form.host = QStringLiteral("smtp.boutique-amani.com");
        form.port = 587;
        form.username = sender;
        form.password = QStringLiteral("secret");
        form.senderName = QStringLiteral("Boutique Amani");
        form.senderEmail = sender;
        await(data::EmailRepository().save(form));
        await(data::EmailRepository().setModules(true, std::nullopt));
    }

    // The bytes stored at `path` as the signed-in user; their download address.
    QString upload(const QString& path, const QByteArray& bytes,
                   const QString& contentType = QStringLiteral("application/pdf"))
    {
        const auto task = cloud.storage()->putData(path, bytes, contentType);
        await(task->result());
        return await(cloud.storage()->downloadUrl(path));
    }

    // The process's cloud app: this device, signed in as `user`, calling the server.
    void installApp()
    {
        settings::AppSettings settings;
        settings.functionsHost = server->url();
        cloud::installCloudApp(cloud.services(), settings);
    }

    TestUser signInAs(const QString& role, const QString& tenantId = QStringLiteral("t1"),
                      const QStringList& rights = {})
    {
        TestUser user = cloud.signInAs(role, tenantId, rights);
        installApp();
        return user;
    }

    // A call through the real client path, as the signed-in device.
    QVariantMap call(const QString& name, const QVariantMap& data = {})
    {
        data::CallableClient client(server->url(), cloud.auth());
        return await(client.call(name, data));
    }

    // The status of a refused call ("" when it succeeded).
    QString refusal(const QString& name, const QVariantMap& data = {})
    {
        data::CallableClient client(server->url(), cloud.auth());
        try {
            await(client.call(name, data));
        } catch (const data::CallableException& e) {
            return e.status();
        }
        return {};
    }

    // work(tx) in one server transaction, committed after it; returns what work returns.
    template<class F>
    auto onServer(F work)
    {
        return server::LocalStore(cloud.backend).runSync([&](server::Store& b) {
            server::ServerTransaction tx(b);
            auto result = work(tx);
            tx.commit();
            return result;
        });
    }

    // A document as the server stores it.
    std::optional<QVariantMap> stored(const QString& path)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) { return b.documents().get(path); });
    }

    void put(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // Documents written by the test, as few commits as the store allows.
    void seed(const QList<QPair<QString, QVariantMap>>& docs)
    {
        QList<cloud::Write> writes;
        for (const auto& [path, data] : docs)
            writes.append(cloud::Write{cloud::WriteKind::Set, path, data});
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }

    // The workspace under test and a second one, whose users must not reach it.
    void makeTwoWorkspaces()
    {
        cloud.ensureWorkspace(QStringLiteral("t1"));
        cloud.ensureWorkspace(QStringLiteral("t2"));
    }

    static QString conversationPath(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return QStringLiteral("tenants/%1/conversations/%2").arg(tenant, id);
    }

    // The messages of a conversation as the server stored them.
    QList<QVariantMap> messagesOf(const QString& conversationId, const QString& tenant = QStringLiteral("t1"))
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = conversationPath(conversationId, tenant) + QStringLiteral("/messages");
            QList<QVariantMap> out;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out << d.data;
            return out;
        });
    }
};

} // namespace zerya::test
