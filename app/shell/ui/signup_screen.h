#pragma once

// A business without a workspace creates one: once the "signupTenant" cloud
// function has said it could make the workspace, the administrator's account
// (or, given its password, the one an earlier sign-up left without a
// workspace), then the workspace through that function, then the session is
// resolved again so that the new workspace opens.

#include "session/app_context.h"

#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zerya::ui {

class ProgressRing;

class SignupScreen : public QWidget {
    Q_OBJECT

public:
    explicit SignupScreen(state::AppContext context, QWidget* parent = nullptr);
    ~SignupScreen() override;

    // The field rules: none when the value passes, else the message shown
    // under the field.
    static std::optional<QString> checkCompany(const QString& value);
    static std::optional<QString> checkName(const QString& value);
    static std::optional<QString> checkEmail(const QString& value);
    static std::optional<QString> checkPassword(const QString& value);
    // The message for a failure of the account creation, by its code.
    static QString authMessage(const QString& code);

    bool isBusy() const { return m_busy; }

signals:
    // Back to the login screen (back button, or success).
    void closed();

private:
    using Rule = std::optional<QString> (*)(const QString& value);
    // A field and the line of its rule's message, which keeps its room.
    QWidget* field(QLineEdit*& edit, QLabel*& error, const QString& icon, const QString& label,
                   const QString& name, Rule rule);
    void submit();
    QCoro::Task<void> create(QString company, QString name, QString email, QString password, QString phone);
    // Asks the workspace's server, before any account exists, whether it
    // would create this workspace: none when it would, else what to show.
    static QCoro::Task<std::optional<QString>> workspaceRefusal(QVariantMap args);
    // Signs in to the address already taken; true when it is this person's
    // account and it has no workspace yet (else signed out again).
    static QCoro::Task<bool> resumeAccountWithoutWorkspace(QString email, QString password);
    void setBusy(bool busy);
    void showError(const std::optional<QString>& message);

    state::AppContext m_context;
    bool m_busy = false;
    QToolButton* m_back = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_phone = nullptr;
    QLabel* m_companyError = nullptr;
    QLabel* m_nameError = nullptr;
    QLabel* m_emailError = nullptr;
    QLabel* m_passwordError = nullptr;
    QLabel* m_phoneError = nullptr;
    QCheckBox* m_terms = nullptr;
    QLabel* m_termsLabel = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_submit = nullptr;
    ProgressRing* m_ring = nullptr;
};

} // namespace zerya::ui
