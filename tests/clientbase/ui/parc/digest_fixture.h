#pragma once

// The digest screens over the embedded backend in memory (the signed-in
// administrator of the operator's workspace "ops") and a fake functions
// server, shown in a window for their dialogs and snack bars.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

namespace zerya::test {

class DigestUiTest : public ::testing::Test {
protected:
    DigestUiTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        compte = cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("ops"));
    }
    ~DigestUiTest() override { sheets.closeSheets(); }

    models::AppUser utilisateur(const QString& role = QStringLiteral("tenant_admin"),
                                const QString& tenant = QStringLiteral("ops")) const
    {
        return models::AppUser(compte.uid, QStringLiteral("Marie"), compte.email, tenant, role);
    }
    data::CallableClient client() const { return data::CallableClient(fonctions.url(), cloud.auth()); }

    // The bar over the host's window: its text, "" when none.
    QString snack(ui::SnackKind kind) const
    {
        ui::SnackBar* bar = ui::SnackBar::current(&sheets.host);
        return bar && bar->kind() == kind ? bar->message() : QString();
    }

    // Answers the shown dialog `name` with its cancel or confirm button.
    static void repondre(const QString& name, bool oui)
    {
        QDialog* dialog = SheetHost::shownDialog(name + QStringLiteral("Dialog"));
        ASSERT_NE(dialog, nullptr);
        auto* bouton = dialog->findChild<QPushButton*>(name + (oui ? QStringLiteral("Confirm") : QStringLiteral("Cancel")));
        ASSERT_NE(bouton, nullptr);
        bouton->click();
    }

    QVariantMap donnees(int index) const { return fonctions.requests().value(index).data.toMap(); }

    CloudFixture cloud;
    FakeFunctionsServer fonctions;
    SheetHost sheets;
    TestUser compte;
};

} // namespace zerya::test
