#pragma once

// "Clients à rappeler": every client the AI agent (or a colleague) left
// waiting for a person, orders first, with how long each has waited; the
// staff reach the client, mark the line resolved or reopen it, and look back
// at what was resolved in a period. Administrators open the evening digest
// settings from the bar.

#include "agent/models/ai_handoff.h"
#include "agent/state/handoffs_controller.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class DropDown;
class ZeryaSearchField;

class HandoffsScreen : public QWidget {
    Q_OBJECT
public:
    // A live list: the resolved view or the clients waiting, between bounds.
    using Source = state::HandoffsController::Source;

    struct Deps {
        std::optional<models::AppUser> user;             // the signed-in user; its workspace
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::optional<data::CallableClient> client;      // none: the process's
        state::AppContext context;                       // handed to the sheets and pages opened
        Source source;                                   // none: the repository's streams
        // Opens a link outside; false when nothing opened it. None: the system's.
        std::function<bool(const QUrl&)> openUrl;
        // Opens the conversation; none: the home shell's notice, then back.
        std::function<void(const QString& conversationId)> openConversation;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit HandoffsScreen(Deps deps, QWidget* parent = nullptr);
    ~HandoffsScreen() override;

    bool allowed() const { return m_allowed; }
    bool resolvedView() const { return m_controleur->resolvedView(); }
    models::PeriodeHandoff periode() const { return m_controleur->periode(); }
    QString ville() const { return m_controleur->ville(); }
    QString recherche() const { return m_controleur->recherche(); }
    // The list received last; none before the first or after an error.
    const std::optional<QList<models::AiHandoff>>& lines() const { return m_controleur->lines(); }
    QString error() const { return m_controleur->error(); }
    bool busy(const QString& conversationId) const { return m_controleur->busy(conversationId); }
    // The bounds of the lists: the chosen range for `personnalisee`.
    std::pair<QDateTime, QDateTime> bornesCourantes() const;

    void setResolvedView(bool resolus);
    void setPeriode(models::PeriodeHandoff periode);
    void setRange(QDateTime firstDay, QDateTime lastDay);
    void setVille(const QString& ville);
    void setRecherche(const QString& typed);
    // Resolves ("resolved") or reopens ("pending") a line.
    QCoro::Task<void> changer(models::AiHandoff line, QString status);
    void ouvrirDiscussion(const models::AiHandoff& line);
    void whatsapp(const models::AiHandoff& line);
    void appeler(const models::AiHandoff& line);
    void email(const models::AiHandoff& line);

signals:
    // After every redraw of the body.
    void changed();

private:
    void rebuild();
    void drawMore(bool announce = true);
    void choisirPeriode(int index);
    QCoro::Task<void> choisirPlage();
    void ouvrir(const QUrl& link);
    QWidget* filtres(QWidget* parent);
    QWidget* carte(const models::AiHandoff& line, const QColor& section, QWidget* parent);
    QWidget* sectionHead(const QString& title, const QString& icon, const QColor& colour, int count,
                         QWidget* parent);
    QWidget* vide(bool listEmpty, QWidget* parent);

    Deps m_deps;
    bool m_allowed = false;
    state::HandoffsController* m_controleur = nullptr;

    // The rows drawn so far of the visible lines; the next page on scrolling.
    QList<models::AiHandoff> m_visibles;
    int m_drawn = 0;
    int m_ordersCount = 0;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_filtersBox = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QString m_filtersKey; // what the filters were drawn for
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace zerya::ui
