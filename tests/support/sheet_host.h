#pragma once

// A window for sheets to open over, and what stands over it.

#include "tests/support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace zerya::test {

class SheetHost {
public:
    SheetHost()
    {
        host.resize(900, 800);
        host.show();
    }

    // Closes every other window still shown, and lets them go.
    void closeSheets()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        drainEvents();
    }

    // The content of the sheet of this type standing over the host, once shown.
    template<class Content>
    Content* openedSheet()
    {
        Content* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<Content*>();
            return found != nullptr;
        });
        return found;
    }

    // The dialog of this object name, once shown.
    static QDialog* shownDialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }

    QWidget host;
};

} // namespace zerya::test
