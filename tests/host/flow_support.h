#pragma once

// What the program's own flows share: the command-line tool run on their
// data folder, widgets found by name in any window, menus that run their
// own loop, and pictures taken once the window has painted.

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace zerya::test::flows {

// zerya-local on the data folder, and what it printed; the test fails when
// it does.
inline QString zeryaLocal(const QString& dataDir, const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PROGRAM), QStringList{QStringLiteral("--data-dir"), dataDir} + arguments);
    const bool finished = tool.waitForFinished(patienceMs());
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(finished) << arguments.join(u' ').toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << arguments.join(u' ').toStdString() << ": " << errors.toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The visible widget with this name, in any window.
inline QWidget* visibleNamed(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            return top;
        for (QWidget* child : top->findChildren<QWidget*>(name))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}

// Clicks a button whose menu runs its own loop, and picks the entry whose
// data is `key` from inside that loop; false when no such entry showed.
inline bool pickFromMenu(QAbstractButton* button, const QString& key)
{
    if (!button)
        return false;
    bool found = false;
    // Looked for from inside the menu's loop, until the menu shows.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (action->data().toString() == key && action->isEnabled()) {
                found = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    poll.start();
    button->click();
    poll.stop();
    return found;
}

// A visible label under root holding this text, or a row of a visible view.
inline bool showsAnywhere(QWidget* root, const QString& text)
{
    if (!root)
        return false;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(text))
            return true;
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model())
            continue;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(Qt::DisplayRole).toString().contains(text))
                return true;
    }
    return false;
}

// Lets the window settle before it is pictured. Without pictures asked,
// only what is already posted runs: the flows wait on events, not on time.
inline void settleBeforePicture(int ms)
{
    if (qEnvironmentVariableIsEmpty("ZERYA_TEST_SHOTS"))
        drainEvents();
    else
        QTest::qWait(ms);
}

} // namespace zerya::test::flows
