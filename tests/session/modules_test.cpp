#include "modules.h"

#include "session/home_notices.h"
#include "session/module.h"
#include "session/queued_money.h"
#include "session/section_registry.h"
#include "session/sheets.h"
#include "session/staff_hooks.h"
#include "sync/outbox_kind.h"
#include "widgets/controls/app_nav_menu.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace zerya;

namespace {

// The library's sources, found from this file's place in the tree.
QString modulesAppFolder()
{
    QDir dir = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir();
    dir.cdUp();
    dir.cdUp();
    return dir.filePath(QStringLiteral("app"));
}

// Every screen or sheet a source opens by a written name.
QMap<QString, QString> modulesNamesOpened()
{
    static const QRegularExpression opening(
        QStringLiteral(R"re(\b(?:openPage|openSheet|askSheet|createScreen|page)\(\s*(?:QStringLiteral\()?"([A-Z][A-Za-z]+)")re"));
    QMap<QString, QString> names; // name -> where it is first opened
    QDirIterator it(modulesAppFolder(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = opening.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            if (!names.contains(name))
                names.insert(name, QDir(modulesAppFolder()).relativeFilePath(path));
        }
    }
    return names;
}

bool modulesResolves(const QString& name)
{
    return ui::hasScreen(name) || ui::sheetOpener(name) || ui::isPlannedScreen(name);
}

class ModulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installApplicationModules(); }
};

TEST_F(ModulesTest, EveryModuleIsInstalledOnceUnderItsOwnName)
{
    QSet<QString> names;
    for (const session::Module* module : applicationModules()) {
        EXPECT_FALSE(module->name().isEmpty());
        EXPECT_FALSE(names.contains(module->name())) << module->name().toStdString();
        names.insert(module->name());
    }
    EXPECT_EQ(session::installedModules().size(), applicationModules().size());
}

// A misspelt name would open the page of a screen on its way without a word:
// every name a source opens, and every menu entry's screen, is registered by
// a module or is one of the screens named before they exist.
TEST_F(ModulesTest, EveryScreenOpenedByNameResolves)
{
    const QMap<QString, QString> opened = modulesNamesOpened();
    ASSERT_GT(opened.size(), 20) << "sources not found under " << modulesAppFolder().toStdString();
    for (auto it = opened.cbegin(); it != opened.cend(); ++it)
        EXPECT_TRUE(modulesResolves(it.key())) << it.key().toStdString() << " opened in " << it.value().toStdString();
    for (const ui::EntreeNav& entry : ui::kEntreesNav()) {
        if (!entry.ecran.isEmpty()) {
            EXPECT_TRUE(modulesResolves(entry.ecran)) << "menu entry " << entry.cle.toStdString();
        }
    }
    EXPECT_FALSE(modulesResolves(QStringLiteral("CashScren"))) << "a misspelt name is caught";
}

TEST_F(ModulesTest, EveryTypedSheetHasItsOwner)
{
    ASSERT_FALSE(session::SheetHandleBase::all().empty());
    for (const session::SheetHandleBase* handle : session::SheetHandleBase::all())
        EXPECT_TRUE(handle->provided()) << handle->name();
    EXPECT_TRUE(session::queuedMoney.provided()) << "the outbox button's queue";
    EXPECT_TRUE(session::operationNotices.provided()) << "colleagues' cash-ins";
    EXPECT_TRUE(session::branchScope.provided()) << "the user's branch scope";
    EXPECT_TRUE(session::staffDirectory.provided()) << "the composer's colleagues";
    EXPECT_TRUE(session::payItems.provided()) << "the worker sheet's pay items";
    EXPECT_TRUE(session::emailNotices.provided()) << "new e-mails";
}

// The money kinds are their owners': each module that declares kinds has
// them in the drain's list.
TEST_F(ModulesTest, TheOutboxSendsTheKindsTheirModulesDeclare)
{
    QStringList owners;
    for (const session::Module* module : applicationModules()) {
        const auto* owner = dynamic_cast<const sync::OutboxOwner*>(module);
        if (!owner)
            continue;
        owners << module->name();
        for (const sync::OutboxKind& kind : owner->outboxKinds())
            EXPECT_NE(sync::registeredOutboxKinds().find(kind.kind), nullptr) << kind.kind.toStdString();
    }
    EXPECT_TRUE(owners.contains(QStringLiteral("operations")));
    EXPECT_TRUE(owners.contains(QStringLiteral("stock")));
}

} // namespace
