/*
 * Checks which WhatsApp templates may carry an intervention message, then how the settings content
 * shows and saves the tenant's choice. The content works on one automation document, which the
 * test fills before opening and reads back directly from the store after a change.
 */
#include "operations/ui/interventions/intervention_settings_sheet.h"

#include "tests/operations/intervention_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace zerya;
using ui::InterventionSettingsContent;

namespace {

models::WhatsAppTemplate settingsTemplate(const QString& name, const QString& status, const QString& body)
{
    return models::WhatsAppTemplate(name, status, QStringLiteral("UTILITY"), QStringLiteral("fr"),
                                    {QVariantMap{{"type", "BODY"}, {"text", body}}});
}

// A template needs the approved status, in upper or lower case, and exactly one variable in its
// body. Of the five given, two pass, and they come back sorted by name: suivi_a is last in the
// input and first in the result.
TEST(InterventionTemplates, OnlyApprovedWithOneVariableByName)
{
    const QList<models::WhatsAppTemplate> all{
        settingsTemplate("suivi_b", "APPROVED", "Bonjour {{1}}"),
        settingsTemplate("deux", "APPROVED", "{{1}} et {{2}}"),
        settingsTemplate("attente", "PENDING", "Bonjour {{1}}"),
        settingsTemplate("aucune", "APPROVED", "Bonjour"),
        settingsTemplate("suivi_a", "approved", "Merci {{1}}"),
    };
    QStringList names;
    for (const models::WhatsAppTemplate& t : ui::interventionTemplates(all))
        names << t.name();
    EXPECT_EQ(names, (QStringList{"suivi_a", "suivi_b"}));
}

class InterventionSettingsTest : public ::testing::Test, protected test::InterventionWorld {
protected:
    // The content goes before the base class that holds the cloud and the host it uses. Deleting
    // null is harmless if open() was not reached.
    ~InterventionSettingsTest() override { delete content; }

    // Reads the stored settings while loading, so a test has to write its document before calling
    // this.
    void open()
    {
        ui::InterventionSettingsDeps deps;
        deps.tenantId = "t1";
        deps.documents = cloud.documents();
        content = new InterventionSettingsContent(std::move(deps), &host);
        content->show();
        ASSERT_TRUE(test::waitUntil([&] { return !content->isLoading(); }));
    }
    // Goes to the store and not through the content, so it proves what was saved and not merely
    // what is displayed.
    QVariantMap stored() const
    {
        return test::await(cloud.documents()->doc("tenants/t1/automations/interventions").get()).data;
    }

    InterventionSettingsContent* content = nullptr;
};

TEST_F(InterventionSettingsTest, ShowsTheStoredChoiceAndWritesEachChange)
{
    test::await(cloud.documents()->doc("tenants/t1/automations/interventions").set({{"templateName", "suivi"},
                                                                                    {"templateLang", "fr"}}));
    open();
    auto* toggle = content->findChild<ui::ToggleSwitch*>("interventionNotifySwitch");
    // The document has no notifyClient field, and the switch is on: a missing value means clients
    // are notified.
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(content->findChild<QLabel*>("interventionTemplateSubtitle")->text(),
              "suivi · fr — porte le message quand la fenêtre de 24 h est fermée.");

    toggle->click();
    ASSERT_TRUE(test::waitUntil([&] { return !content->isBusy(); }));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(stored().value("notifyClient"), false);
    // The template survives the change of the switch, so the save must merge its field into the
    // document and not replace the whole.
    EXPECT_EQ(stored().value("templateName"), "suivi");
    EXPECT_EQ(ui::SnackBar::current(content)->message(), "Notification d'intervention désactivée.");
}

} // namespace
