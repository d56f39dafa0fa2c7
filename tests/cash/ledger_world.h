/*
 * Gives the cash tests one signed-in world: a cloud fixture with the store, factories for users
 * and entries, and static probes that read labels out of a screen. Construction signs in, then
 * makes the fixture's services the cloud app and installs a viewer that appends to `viewed`;
 * destruction undoes those global installs while the fixture still lives. The helpers fit together
 * in order: seed the store, hand deps() to a screen, wait with waitLoaded, then read its text.
 */
#pragma once

// Workspace "t1" on the embedded backend with a signed-in administrator,
// cash entries and branches written straight into the store, a shown
// window for the journal and budget screens, and the document viewer
// replaced by a recorder.

#include "base/clock.h"
#include "cash/ui/cash_ledger_base.h"
#include "common/models/app_user.h"
#include "common/models/cash_entry.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace zerya::test {

class LedgerWorld : public SheetHost {
public:
    LedgerWorld()
    {
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        // The lambda keeps `this`, so the viewer must not outlive this object. The strings come by
        // value, which gives the coroutine its own copies.
        services::setPdfViewer([this](QObject*, QString path, QString title, QString type) -> QCoro::Task<void> {
            viewed << QVariantMap{{QStringLiteral("path"), path},
                                  {QStringLiteral("title"), title},
                                  {QStringLiteral("mimeType"), type}};
            co_return;
        });
    }
    ~LedgerWorld()
    {
        // The members are still alive in this body, so the sheets close while `cloud` and the
        // installed app exist. Only then is the app reset.
        services::setPdfViewer({});
        closeSheets();
        cloud::resetCloudApp();
    }

    models::AppUser admin() const
    {
        return models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId,
                               QStringLiteral("tenant_admin"));
    }
    // Same uid and tenant as admin(), with another role and a city list. The store session stays
    // the one signed in as tenant_admin.
    models::AppUser agent(const QStringList& cashCities) const
    {
        models::AppUser user(signedIn.uid, QStringLiteral("Awa"), signedIn.email, signedIn.tenantId,
                             QStringLiteral("agent"));
        user.cashCities = cashCities;
        return user;
    }
    ui::CashLedgerDeps deps(models::AppUser user) const
    {
        ui::CashLedgerDeps d;
        d.user = std::move(user);
        d.documents = cloud.documents();
        return d;
    }

    void seedCities(const QStringList& names)
    {
        // Ids restart at c1 with each call, so a second call writes to the same documents instead
        // of adding cities.
        int i = 0;
        for (const QString& name : names)
            await(cloud.documents()
                      ->doc(QStringLiteral("tenants/t1/cities/c%1").arg(++i))
                      .set({{QStringLiteral("name"), name}}));
    }

    // Written with `at` now, in batches the store accepts.
    void seed(const QList<models::CashEntry>& entries)
    {
        const QDateTime at = zerya::now();
        // 900 entries go out as 400, 400 and 100; an empty list commits nothing.
        for (qsizetype from = 0; from < entries.size(); from += 400) {
            auto batch = cloud.documents()->batch();
            for (qsizetype i = from; i < std::min<qsizetype>(entries.size(), from + 400); ++i) {
                QVariantMap data = entries.at(i).toMap();
                // Inserted after toMap(), so this value and the time below replace whatever it
                // gave for those keys.
                data.insert(QStringLiteral("kind"), models::toText(entries.at(i).kind));
                // Entries without a time get one a second older per position, so the first in the
                // list is the newest.
                data.insert(QStringLiteral("at"), entries.at(i).at.isValid() ? entries.at(i).at : at.addSecs(-i));
                batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/e%1").arg(i + seeded)), data);
            }
            await(batch.commit());
        }
        // Raised after the last batch because the ids add it to i: after 900 entries the next call
        // starts at e900.
        seeded += int(entries.size());
    }

    static models::CashEntry expense(const QString& city, const QString& category, double amount,
                                     const QString& devise = QStringLiteral("USD"))
    {
        models::CashEntry e;
        e.kind = models::CashKind::depense;
        e.city = city;
        e.category = category;
        e.label = category;
        e.amountOut = amount;
        e.deviseOut = devise;
        e.byName = QStringLiteral("Awa");
        return e;
    }
    static models::CashEntry income(const QString& city, double amount, const QString& devise = QStringLiteral("USD"))
    {
        models::CashEntry e;
        e.kind = models::CashKind::entree;
        e.city = city;
        e.label = QStringLiteral("Apport");
        e.amountIn = amount;
        e.deviseIn = devise;
        return e;
    }

    template<class Screen>
    static void waitLoaded(Screen* screen)
    {
        // ASSERT_TRUE returns from this helper alone: after a time-out the calling test goes on
        // with the failure recorded.
        ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
        drainEvents();
    }
    // The centred message the body shows, empty when it shows something else.
    static QString bodyMessage(QWidget* screen, const QString& prefix)
    {
        // The screen must have a label with this name. A page that is not current keeps its text,
        // hence the currentWidget check below.
        auto* message = screen->findChild<QLabel*>(prefix + QStringLiteral("Message"));
        auto* stack = qobject_cast<QStackedWidget*>(message->parentWidget());
        return stack && stack->currentWidget() == message ? message->text() : QString();
    }
    // The label's text; "<absent>" when the screen has no such label.
    static QString textOf(QWidget* screen, const QString& name)
    {
        auto* label = screen->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<absent>");
    }
    static QStringList labelsOf(QWidget* row)
    {
        QStringList out;
        // The search is recursive, so labels of nested widgets are included.
        for (QLabel* label : row->findChildren<QLabel*>())
            out << label->text();
        return out;
    }

    CloudFixture cloud;
    TestUser signedIn;
    QList<QVariantMap> viewed; // what the document viewer was asked to show
    int seeded = 0;
};

} // namespace zerya::test
