#pragma once

// The navigation menu: every module the user may open that is not already
// one of the home shell's tabs, behind a "more" button that screens put in
// their top bar. Also the product's four selling points (`PitchList`), shown
// on the wide login screen and in the help sheet.

#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "session/app_context.h"
#include "session/section_registry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;


namespace zerya::ui {

// What the menu reads of the screen that shows it: the signed-in user and
// the workspace, read afresh at each use, the objects whose changed()
// signal tells that either may have changed, and the context handed to the
// pages it opens (below the home shell it carries the inbox controller,
// which "Discussions" shares instead of building a second one).
struct NavContext {
    std::function<std::optional<models::AppUser>()> user; // none: nobody signed in
    std::function<std::optional<models::Tenant>()> tenant; // none: not loaded
    QList<QPointer<QObject>> notifiers;
    state::AppContext app;

    // Over the session and workspace controllers of the context.
    static NavContext of(const state::AppContext& app);
};

// One entry of the menu.
struct EntreeNav {
    // `user` null: nobody signed in; `tenant` null: no workspace loaded.
    using Visibilite = std::function<bool(const models::AppUser* user, const models::Tenant* tenant)>;
    using Ouvreur = std::function<void(QWidget* from, const NavContext& context)>;

    QString cle;
    QString libelle;
    QString icone; // Material Icons ligature name
    Visibilite visible;
    // The screen opened as a page (a name of the screen registry), with its
    // arguments; empty when the entry has an opener instead.
    QString ecran;
    bool pageForm = false; // opened with its "Retour" arrow
    QVariantMap parametres;
    Ouvreur ouvreur;
    QString onglet; // the home-shell tab showing the same module; empty: none
};

// The 22 entries, in menu order.
const QList<EntreeNav>& kEntreesNav();

// One item of the menu: the value it returns is `cle`.
struct ElementNav {
    QString cle;
    QString libelle;
    QString icone;
    bool operator==(const ElementNav&) const = default;
};

// The items the user may open, in table order: visible for the user and the
// workspace, and not already a tab of the user's bar.
QList<ElementNav> entreesNav(const models::AppUser* user, const models::Tenant* tenant);
QList<ElementNav> entreesNav(const NavContext& context);

// Opens the entry with this key over `from`; false when no entry has it.
bool ouvrirNav(QWidget* from, const NavContext& context, const QString& cle);

// How a page opens over the screen that asked. The home shell installs its
// navigator; until then a page opens as a window of its own, which its
// "Retour" arrow closes. Both give back the page they opened (none when the
// opener shows nothing); deleting it closes the page.
using PageOpener = std::function<QWidget*(const QString& screen, const ScreenArgs& args, QWidget* from)>;
void setPageOpener(PageOpener opener);
// A name registered as a sheet opens that sheet and gives back none.
QWidget* openPage(const QString& screen, const ScreenArgs& args, QWidget* from);
// The sheet registered under the name, else its page; completes when the
// sheet or the page closes.
QCoro::Task<void> openSheet(QString name, ScreenArgs args, QPointer<QWidget> from);
// The same, completing with the sheet's answer: null when it gives none,
// and for a page.
QCoro::Task<QVariant> askSheet(QString name, ScreenArgs args, QPointer<QWidget> from);

// The "more" button. Hidden while the user may open nothing; the items are
// worked out again at each opening, so they follow rights, tabs and the
// workspace's modules.
class AppNavMenu : public QToolButton {
    Q_OBJECT
public:
    explicit AppNavMenu(NavContext context, QWidget* parent = nullptr);

    QList<ElementNav> items() const { return entreesNav(m_context); }
    // The menu shown by the last press (null before).
    QMenu* currentMenu() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private slots:
    void refreshVisibility();

private:
    void openMenu();

    NavContext m_context;
    QPointer<QMenu> m_menu;
};

// The four selling points, each an icon, a bold title and a line of text.
class PitchList : public QWidget {
    Q_OBJECT
public:
    struct Point {
        QString icone;
        QString titre;
        QString texte;
    };
    static const QList<Point>& points();

    // onColor: white texts for a coloured background; compact: smaller.
    explicit PitchList(bool onColor = false, bool compact = false, QWidget* parent = nullptr);
};

} // namespace zerya::ui
