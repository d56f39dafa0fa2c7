#pragma once

// "Ce que l'agent apprend": the cases where a person corrected the AI
// agent, in three tabs by state. An administrator rewrites a pending
// lesson's rule and retains it or sets it aside; a retained rule can be
// taken out again. Above the tabs, the switch that collects new cases.
// Only an administrator of a workspace whose WhatsApp channel is on may
// open it; the cloud functions check again.

#include "agent/data/ai_lesson_repository.h"
#include "agent/models/ai_lesson.h"
#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "session/app_context.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ToggleSwitch;
class AiLessonCard;

class AiLessonsScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;             // none: nobody signed in
        std::optional<models::Tenant> tenant;            // the signed-in workspace, once read
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::optional<data::CallableClient> client;      // none: the process's
        state::AppContext context;                       // for the help sheet and the bar's name
        bool showBack = false;
        std::function<void()> onBack;
    };

    enum class Action { retenir, ecarter, retirer };

    explicit AiLessonsScreen(Deps deps, QWidget* parent = nullptr);
    ~AiLessonsScreen() override;

    bool allowed() const { return m_repository.has_value(); }
    // Whether a list of that state arrived, and what it holds.
    bool loaded(models::StatutLecon statut) const;
    QList<models::AiLesson> lessons(models::StatutLecon statut) const;
    // The switch's stream value; on while none arrived.
    bool actif() const { return m_actif; }
    bool actifRead() const { return m_actifRead; }

    // The card's action on its lesson, as its button runs it.
    QCoro::Task<void> agir(QString lessonId, Action action);

signals:
    // A list or the switch changed on screen.
    void changed();
    // A card's action ended, done or not.
    void actionFinished();
    // A write of the learning switch ended, done or not.
    void switchWritten();

private:
    struct Liste {
        models::StatutLecon statut = models::StatutLecon::enAttente;
        QStackedWidget* stack = nullptr;
        QWidget* failurePage = nullptr;
        QLabel* failureText = nullptr;
        QWidget* emptyPage = nullptr;
        QWidget* listPage = nullptr;
        QVBoxLayout* cards = nullptr;
        std::optional<QList<models::AiLesson>> lessons;
        QHash<QString, QPointer<AiLessonCard>> byId;
        Subscription subscription;
    };

    QWidget* buildBanner(QWidget* parent);
    void buildList(Liste& liste, QWidget* parent);
    void showLessons(Liste& liste, const QList<models::AiLesson>& lessons);
    void showFailure(Liste& liste, const QString& error);
    void showActif(bool actif);
    QCoro::Task<void> writeActif(bool actif);
    AiLessonCard* cardOf(const QString& lessonId) const;

    Deps m_deps;
    std::optional<data::AiLessonRepository> m_repository;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<Liste, 3> m_listes;
    bool m_actif = true;
    bool m_actifRead = false;
    QLabel* m_bannerTitle = nullptr;
    QLabel* m_bannerText = nullptr;
    ToggleSwitch* m_switch = nullptr;
    Subscription m_actifSubscription;
};

} // namespace zerya::ui
