#pragma once

// Screens by name. Each subsystem registers the screens it owns; a name
// nobody registered yet opens a plain page saying it is on its way, so the
// shell and the menus can name every screen from the start.

#include "session/app_context.h"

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
// Whether the name is one of the screens named before they exist (the menus
// and tabs name them from the start); they open the page of a screen on its way.
bool isPlannedScreen(const QString& name);
// Empty when nothing is registered under the name.
SheetOpener sheetOpener(const QString& name);
// Never null: unknown names give the placeholder page.
QWidget* createScreen(const QString& name, const ScreenArgs& args, QWidget* parent = nullptr);
// The page of a screen not built yet, drawn by the shared widgets
// (`widgets/pages/placeholder_page.h`) with the screen's name, title and icon.
using PlaceholderFactory = std::function<QWidget*(const QString& name, const QString& title, const QString& icon,
                                                  const ScreenArgs& args, QWidget* parent)>;
void setPlaceholderFactory(PlaceholderFactory factory);

} // namespace zerya::ui
