#pragma once

// The workspace's WhatsApp message templates as Meta holds them, with their
// review status, and the way into everything done with templates: compose,
// edit, duplicate, delete, send, statistics, the shared library, and the
// set-up of the WhatsApp Business account. Nothing is kept locally: the
// list is read again at every load and after every change.

#include "common/models/app_user.h"
#include "common/models/whatsapp_template.h"
#include "session/app_context.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QPushButton;

namespace zerya::state {
class TemplatesController;
}

namespace zerya::ui {

class ZeryaSearchField;

class TemplatesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;            // handed to the screens opened from here
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit TemplatesScreen(Deps deps, QWidget* parent = nullptr);
    ~TemplatesScreen() override;

    // Reads the WABA ID, then, when set, the templates and their creation dates.
    // Quiet: the list stays shown while it is read again (a template's status changed).
    QCoro::Task<void> reload(bool quiet = false);
    // The shared library's entries by template name (super administrator).
    QCoro::Task<void> loadShared();

    bool isLoading() const;
    const QList<models::WhatsAppTemplate>& templates() const;
    // The templates kept by the search text, in the server's order.
    QList<models::WhatsAppTemplate> filtered() const;

    struct StatusLook {
        QColor colour;
        QString label;
    };
    static StatusLook statusLook(const QString& status);
    static QString categoryLabel(const QString& category);
    static QString shortDate(const QDate& date);
    static int buttonCount(const models::WhatsAppTemplate& modele);

private:
    void render();
    void renderList();
    QWidget* tile(const models::WhatsAppTemplate& modele, QWidget* parent);
    QWidget* wabaSetup(QWidget* parent);
    void buildOptionsMenu();

    void useTemplate(const models::WhatsAppTemplate& modele);
    void openAnalytics(const models::WhatsAppTemplate& modele);
    void openDetail(const models::WhatsAppTemplate& modele);
    QCoro::Task<void> openForm(std::optional<models::WhatsAppTemplate> modele);
    QCoro::Task<void> copier(models::WhatsAppTemplate modele);
    QCoro::Task<void> partager(models::WhatsAppTemplate modele);
    QCoro::Task<void> confirmDelete(models::WhatsAppTemplate modele);
    QCoro::Task<void> configureWaba();
    QCoro::Task<void> ouvrirBibliotheque();
    QCoro::Task<void> ouvrirModelesVitaux();
    QCoro::Task<void> diagnose();
    QCoro::Task<void> configureAppId();

    Deps m_deps;
    bool m_isAdmin = false;
    bool m_isSuperAdmin = false;
    state::TemplatesController* m_controller = nullptr;

    QToolButton* m_options;
    QPushButton* m_fab;
    QWidget* m_fabCorner;
    QStackedWidget* m_stack;
    QLabel* m_message;
    QLabel* m_errorText;
    QWidget* m_setupPage;
    ZeryaSearchField* m_searchField;
    QVBoxLayout* m_cards;
    QLabel* m_noMatch;
};

} // namespace zerya::ui
