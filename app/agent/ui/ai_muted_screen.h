#pragma once

// "Agent en silence": the conversations where the AI agent does not answer
// (muted from the conversation's menu), so that the staff see who is left
// without automatic answers, reach each client, and give the agent its
// voice back.

#include "agent/models/ai_handoff.h"
#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QUrl;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class CollaborationRepository;
}

namespace zerya::ui {

class ZeryaSearchField;

class AiMutedScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRefus =
        QStringLiteral("Accès refusé : réservé aux personnes autorisées à faire taire l'agent.");

    struct Deps {
        std::optional<models::AppUser> user;             // the signed-in user; its workspace
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        // None: one over the user's workspace and the documents.
        std::shared_ptr<data::CollaborationRepository> collaboration;
        state::AppContext context; // handed to the pages opened
        // Opens a link outside; false when nothing opened it. None: the system's.
        std::function<bool(const QUrl&)> openUrl;
        // Opens the conversation; none: the home shell's notice, then back.
        std::function<void(const QString& conversationId)> openConversation;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit AiMutedScreen(Deps deps, QWidget* parent = nullptr);
    ~AiMutedScreen() override;

    bool allowed() const { return m_allowed; }
    // The list received last; none before the first or after an error.
    const std::optional<QList<models::AiHandoff>>& lines() const { return m_lines; }
    QString error() const { return m_error; }
    QString recherche() const { return m_recherche; }
    bool busy(const QString& conversationId) const { return m_busy.contains(conversationId); }

    void setRecherche(const QString& typed);
    QCoro::Task<void> rendreLaParole(models::AiHandoff line);
    void ouvrirDiscussion(const models::AiHandoff& line);
    void whatsapp(const models::AiHandoff& line);
    void appeler(const models::AiHandoff& line);
    QCoro::Task<void> email(models::AiHandoff line);

    // The search rule: name, business, number, branch and e-mail.
    static bool correspond(const models::AiHandoff& line, const QString& recherche);

signals:
    // After every redraw of the body.
    void changed();

private:
    void rebuild();
    void ouvrir(const QUrl& link);
    QWidget* entete(int n, QWidget* parent);
    QWidget* carte(const models::AiHandoff& line, QWidget* parent);
    QWidget* vide(bool listEmpty, QWidget* parent);

    Deps m_deps;
    bool m_allowed = false;
    QString m_tenantId;
    std::shared_ptr<data::CollaborationRepository> m_collaboration;
    QString m_recherche;
    QSet<QString> m_busy;
    std::optional<QList<models::AiHandoff>> m_lines;
    QString m_error;
    Subscription m_watch;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_head = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QWidget* m_searchRow = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace zerya::ui
