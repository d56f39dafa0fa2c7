#pragma once

// Screens by name. Each subsystem registers the screens it owns; a name
// nobody registered yet opens a plain page saying it is on its way, so the
// shell and the menus can name every screen from the start.

#include "shell/state/app_context.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <type_traits>

class QWidget;

namespace zerya::models {
struct Conversation;
}

namespace zerya::ui {

struct ScreenArgs {
    bool showBack = false; // a page of its own shows the "Retour" arrow
    QVariantMap params;
    // The words and icon of the menu entry or tab that opens the screen
    // (Material Icons name); empty: the screen's own.
    QString title;
    QString icon;
    state::AppContext context;
    std::function<void()> onBack; // what the "Retour" arrow does
    std::function<void(const models::Conversation&)> openConversation;
};

using ScreenFactory = std::function<QWidget*(const ScreenArgs& args, QWidget* parent)>;

void registerScreen(const QString& name, ScreenFactory factory);
bool hasScreen(const QString& name);

// Sheets by name: a sheet opens over `from` and completes when it closes,
// with its answer for the opener (`askSheet`): what the sheet's own `show`
// gives back, a null value when it gives nothing. A name registered here
// opens its sheet wherever a page of that name is asked for (`openPage`,
// `openSheet`).
using SheetOpener = std::function<QCoro::Task<QVariant>(QWidget* from, const ScreenArgs& args)>;
void registerSheet(const QString& name, SheetOpener opener);
// A sheet with no answer to give.
using SilentSheetOpener = std::function<QCoro::Task<void>(QWidget* from, const ScreenArgs& args)>;
void registerSilentSheet(const QString& name, SilentSheetOpener opener);
template<class Opener>
    requires std::is_same_v<std::invoke_result_t<Opener&, QWidget*, const ScreenArgs&>, QCoro::Task<void>>
void registerSheet(const QString& name, Opener opener)
{
    registerSilentSheet(name, SilentSheetOpener(std::move(opener)));
}
// Empty when nothing is registered under the name.
SheetOpener sheetOpener(const QString& name);
// Never null: unknown names give the placeholder page.
QWidget* createScreen(const QString& name, const ScreenArgs& args, QWidget* parent = nullptr);
// The page shown for a screen that is not available yet: the top bar with
// the title, the "Retour" arrow when the arguments ask for it and the
// navigation menu, then the icon, the title and a line saying it is on its way.
QWidget* placeholderScreen(const QString& title, QWidget* parent = nullptr, const ScreenArgs& args = {});

} // namespace zerya::ui
