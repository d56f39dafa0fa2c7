#pragma once

// "Base de connaissance": the agent's knowledge document edited section by
// section (search, open a body, rename, delete, add, reorder, copy), then
// saved as one text. A save writes `knowledgeText` alone, so what the
// settings screen or another person changed meanwhile stays. For an
// administrator of the workspace.

#include "agent/data/ai_agent_repository.h"
#include "common/models/app_user.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class KnowledgeSectionModel;
class ZeryaSearchField;

class KnowledgeScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;             // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit KnowledgeScreen(Deps deps, QWidget* parent = nullptr);
    ~KnowledgeScreen() override;

    KnowledgeSectionModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    // The open section's body editor; null while none is open.
    QPlainTextEdit* bodyEditor() const;
    ZeryaSearchField* searchField() const { return m_search; }
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }

    // The actions of the screen's controls, for the keyboard and tests.
    void ouvrir(int index);
    void deplacer(int from, int to);
    QCoro::Task<void> supprimer(int index);
    QCoro::Task<void> renommer(int index);
    QCoro::Task<void> ajouter();
    // Nothing before a read succeeded, nor while a save runs.
    QCoro::Task<void> enregistrer();
    void copier();

signals:
    // A read ended, read or failed.
    void loadFinished();
    // A save ended, written or failed.
    void saveFinished();

private:
    QCoro::Task<void> load();
    void ranger();
    // The open section cut at the titles pasted into its body.
    void scinderOuvert();
    void syncEditor();
    void refreshHeader();
    void refreshBody();
    void refreshButton();
    QWidget* makeEditorPanel(int index);
    int editorHeight() const;

    Deps m_deps;
    std::optional<data::AiAgentRepository> m_repository;
    KnowledgeSectionModel* m_model = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_failure = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QLabel* m_counts = nullptr;
    QLabel* m_reorderHint = nullptr;
    QLabel* m_unsaved = nullptr;
    QToolButton* m_copy = nullptr;
    QPushButton* m_button = nullptr;
    QWidget* m_buttonCorner = nullptr;
    QPointer<QWidget> m_panel;
    QPointer<QPlainTextEdit> m_editor;
    QPersistentModelIndex m_panelIndex;
    bool m_loaded = false;
    bool m_saving = false;
};

} // namespace zerya::ui
