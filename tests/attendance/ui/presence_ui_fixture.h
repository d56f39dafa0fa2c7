#pragma once

// Workspace "t1" with its administrator signed in, the attendance functions
// played by the fake server, and a fixed "now" (Friday 7 March 2025, 09:00
// local): what the staff attendance screens' tests stand on.

#include "attendance/data/presence_repository.h"
#include "base/clock.h"
#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <gtest/gtest.h>

namespace zerya::test {

class PresenceUiFixture : public ::testing::Test, protected SheetHost {
protected:
    using Reply = FakeFunctionsServer::Reply;

    PresenceUiFixture()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~PresenceUiFixture() override
    {
        closeSheets();
        // The dialogs closed during the test go now, before their window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cloud::resetCloudApp();
    }

    // The signed-in account seen with a role and the HR right.
    models::AppUser utilisateur(const QString& role = QStringLiteral("tenant_admin"), bool canHr = false,
                                const QString& tenantId = QStringLiteral("t1")) const
    {
        models::AppUser u(admin.uid, QStringLiteral("Awa Admin"), admin.email, tenantId, role);
        u.canHr = canHr;
        return u;
    }
    std::shared_ptr<const data::PresenceRepository> repo() const
    {
        return std::make_shared<const data::PresenceRepository>(QStringLiteral("t1"), cloud.documents());
    }

    // Laid down by the server.
    void poser(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, "tenants/t1/" + path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    QList<QVariantMap> stockes(const QString& collection)
    {
        QList<QVariantMap> out;
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            for (const cloud::local::StoredDoc& d : b.documents().page("tenants/t1/" + collection, {}, 500))
                out << d.data;
        });
        return out;
    }

    QList<QVariantMap> envois(const QString& fonction) const
    {
        QList<QVariantMap> out;
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == fonction)
                out << r.data.toMap();
        return out;
    }

    template<class W>
    static W* enfant(const QWidget* dans, const QString& nom)
    {
        W* w = dans->findChild<W*>(nom);
        EXPECT_NE(w, nullptr) << nom.toStdString();
        return w;
    }
    static QStringList textes(const QWidget* dans, const QString& nom)
    {
        QStringList out;
        for (const QLabel* l : dans->findChildren<QLabel*>(nom))
            out << l->text();
        return out;
    }
    // A button of the dialog of that name, once shown.
    static QAbstractButton* boutonDuDialogue(const QString& dialogue, const QString& bouton)
    {
        QDialog* d = shownDialog(dialogue);
        EXPECT_NE(d, nullptr) << dialogue.toStdString();
        return d ? d->findChild<QAbstractButton*>(bouton) : nullptr;
    }
    static QString messageSnack(const QWidget* sur)
    {
        const ui::SnackBar* s = ui::SnackBar::current(sur);
        return s ? s->message() : QString();
    }

    CloudFixture cloud;
    TestUser admin;
    FakeFunctionsServer server;
    VirtualClock clock{QDateTime(QDate(2025, 3, 7), QTime(9, 0)).toUTC()};
    ScopedClock scoped{clock};
};

} // namespace zerya::test
