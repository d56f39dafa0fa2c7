/*
 * Gives the contract tests a signed-in backend, an installed cloud app and short ways to read and
 * write documents of the workspace. The constructor sets hooks that outlive the object, the cloud
 * app and the PDF viewer, and the destructor takes them back, so one test leaves nothing for the
 * next. A store that refuses deletions stands in front of the real one where a test needs a server
 * failure.
 */
#pragma once

// Workspace "t1" on the embedded backend with a signed-in administrator, the
// maker's web host set, and contracts written straight into the store.

#include "common/models/app_user.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/forwarding_store.h"
#include "contracts/data/contract_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

namespace zerya::test {

class ContractsWorld : public SheetHost {
public:
    static inline const QString kSite = QStringLiteral("https://site.example");

    ContractsWorld()
    {
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings appSettings;
        appSettings.makerWebsite = kSite;
        cloud::installCloudApp(cloud.services(), appSettings);
        // The lambda holds this, so it must not stay installed after the object is gone; the
        // destructor clears it first.
        services::setPdfViewer([this](QObject*, QString path, QString title, QString) -> QCoro::Task<void> {
            viewed << QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("title"), title}};
            co_return;
        });
    }
    // The body runs before the members are destroyed, so open sheets close while the cloud they
    // use is still there.
    ~ContractsWorld()
    {
        services::setPdfViewer({});
        closeSheets();
        cloud::resetCloudApp();
    }

    // The role changes this user object only; the backend session stays that of the administrator.
    models::AppUser user(const QString& role = QStringLiteral("tenant_admin")) const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, QStringLiteral("t1"), role);
    }
    data::ContractRepository repository() const
    {
        return data::ContractRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(), kSite);
    }
    // Writes past the models and the repository, so a test can store fields that they would not
    // produce. The path is relative to the workspace.
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data));
    }
    cloud::DocumentSnapshot read(const QString& path) const
    {
        return await(cloud.documents()->doc(QStringLiteral("tenants/t1/") + path).get());
    }
    // byUid is always "u1", whoever is signed in; a test that needs another author, a city or a
    // missing field edits the returned map.
    static QVariantMap contract(const QString& number, const QString& client, const QString& status,
                                const QDateTime& at, const QString& pdfUrl = QStringLiteral("https://x/c.pdf"))
    {
        return {{"number", number},   {"clientName", client}, {"status", status},
                {"createdAt", at.toUTC()}, {"pdfUrl", pdfUrl}, {"signToken", "TOKEN"},
                {"templateName", "Standard"}, {"byName", "Awa"}, {"conversationId", "243810000001"},
                {"byUid", "u1"}};
    }

    CloudFixture cloud;
    TestUser signedIn;
    QList<QVariantMap> viewed; // the PDFs shown: "path", "title"
};

// Refuses every deletion; the rest goes through.
class ContractsRefusingDeletes final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // All writes are checked before any is passed on, so a batch with one deletion is refused
    // whole and stores nothing.
    QCoro::Task<void> commit(QList<cloud::Write> writes) override
    {
        for (const cloud::Write& w : writes)
            if (w.kind == cloud::WriteKind::Delete)
                throw cloud::FirestoreException(QStringLiteral("permission-denied"),
                                                QStringLiteral("Suppression refusée par le serveur."));
        co_await ForwardingStore::commit(std::move(writes));
    }
};

} // namespace zerya::test
