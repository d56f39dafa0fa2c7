#pragma once

// "Modèles hors Zerya": the rules giving a stage and a context to the
// contacts that another system reaches with an approved template, live,
// each opened in its form; a switch turns a rule on or off.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "templates/data/external_template_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

// A document-store failure worded for the person, from its text.
QString describeFirestoreError(const QString& errorText);
QString describeFirestoreError(const std::exception_ptr& error);

class ExternalTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    // `documents`: null for the process's cloud connection.
    ExternalTemplatesScreen(std::optional<models::AppUser> user, std::shared_ptr<cloud::DocumentStore> documents,
                            std::function<void()> onBack, QWidget* parent = nullptr);
    ~ExternalTemplatesScreen() override;

    const QList<data::ExternalTemplateRule>& rules() const { return m_rules; }
    // Opens the form (none: a new rule); completes when it closes.
    QCoro::Task<void> edit(std::optional<data::ExternalTemplateRule> rule);

private:
    void showRules(const QList<data::ExternalTemplateRule>& rules);
    void showFailure(const std::exception_ptr& error);
    QWidget* intro(bool empty) const;
    QWidget* tile(const data::ExternalTemplateRule& rule);

    std::shared_ptr<cloud::DocumentStore> m_documents;
    QString m_tenantId;
    std::unique_ptr<data::ExternalTemplateRepository> m_repository;
    QList<data::ExternalTemplateRule> m_rules;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorText = nullptr;
    QVBoxLayout* m_rows = nullptr;
    Subscription m_rulesSub;
};

} // namespace zerya::ui
