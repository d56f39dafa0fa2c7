#pragma once

// The form of one outside-template rule, in a sheet: the template it names
// (checked against the workspace's known names when they could be read),
// the sales stage to put the contact in and the context for the agent.

#include "templates/data/external_template_repository.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStringListModel;
class QToolButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ExternalRuleForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSuggestions = 50;
    static constexpr int kMaxDescription = 300;

    // The known names containing the typed text (case ignored; all of them
    // for nothing typed), at most 50, in their order.
    static QStringList suggestions(const QStringList& known, const QString& typed);

    // Opens the form over `from` (rule none: a new rule); completes when it closes.
    static QCoro::Task<void> open(QWidget* from, data::ExternalTemplateRepository repository, QString tenantId,
                                  std::optional<data::ExternalTemplateRule> rule,
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Starts loading the stages and the known names.
    ExternalRuleForm(data::ExternalTemplateRepository repository, QString tenantId,
                     std::optional<data::ExternalTemplateRule> rule,
                     std::shared_ptr<cloud::DocumentStore> documents = nullptr, QWidget* parent = nullptr);
    ~ExternalRuleForm() override;

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const QStringList& knownNames() const { return m_knownNames; }
    const QStringList& stageNames() const { return m_stageNames; }
    QString error() const;

    QCoro::Task<void> save();
    QCoro::Task<void> confirmDelete();

signals:
    // The rule was stored or deleted.
    void done();

private:
    QCoro::Task<void> loadReferentials();
    void refresh();
    void fillStages();
    void updateSuggestions();
    void showError(const QString& message);

    data::ExternalTemplateRepository m_repository;
    QString m_tenantId;
    std::optional<data::ExternalTemplateRule> m_rule;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    QStringList m_stageNames;
    QStringList m_knownNames;
    bool m_loading = true;
    bool m_saving = false;

    QLineEdit* m_name = nullptr;
    QStringListModel* m_suggestions = nullptr;
    QLabel* m_nameHelp = nullptr;
    QWidget* m_nameLoading = nullptr;
    QToolButton* m_clear = nullptr;
    QLabel* m_searchIcon = nullptr;
    QComboBox* m_stage = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_error = nullptr;
    QToolButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_saveRing = nullptr;
};

} // namespace zerya::ui
