#pragma once

// "Ajouter une entreprise": the platform operator creates a complete
// workspace for a client (identifier, name, colours, its WhatsApp Business
// number and the first administrator) in one provisioning call. The token
// and the password are sent once and kept nowhere.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "session/app_context.h"
#include "session/section_registry.h"
#include "users/data/admin_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPasswordMin = 6;

    struct Deps {
        std::optional<models::AppUser> user;        // the signed-in user
        std::optional<data::CallableClient> client; // none: the process's
        state::AppContext context;                  // the workspace's name in the bar
        bool showBack = false;
        std::function<void()> onBack; // also how the screen leaves after a creation
    };

    // "Champ requis" for a text blank once trimmed; empty when valid.
    static QString required(const QString& text);
    // "6 caractères minimum" below six characters, spaces counted.
    static QString passwordCheck(const QString& text);
    // What the identifier keeps of a typed or pasted text: a to z, 0 to 9,
    // "_" and "-", in their order; anything else is dropped, not changed.
    static QString identifierFilter(const QString& text);

    explicit OnboardingScreen(Deps deps, QWidget* parent = nullptr);
    ~OnboardingScreen() override;

    // Checks the form, then provisions the workspace.
    QCoro::Task<void> submit();
    // What `submit` sends, from the fields as they stand.
    data::NewTenant tenantToSend() const;

    bool allowed() const { return m_repository.has_value(); }
    bool submitting() const { return m_submitting; }

signals:
    // A press of the button is over (refused by the form, failed or done).
    void submitted();

private:
    struct Field {
        QLineEdit* edit = nullptr;
        QLabel* error = nullptr;
        std::function<QString(const QString&)> check; // none: not checked
    };

    bool validate();
    void setSubmitting(bool on);
    QLineEdit* field(const QString& label, const QString& name, const QString& hint, const QString& initial,
                     std::function<QString(const QString&)> check, QWidget* parent);

    Deps m_deps;
    std::optional<data::AdminRepository> m_repository; // none: refused
    bool m_submitting = false;
    QList<Field> m_fields;
    QVBoxLayout* m_form = nullptr;

    QLineEdit* m_tenantId = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_brandColor = nullptr;
    QLineEdit* m_lang = nullptr;
    QLineEdit* m_phoneNumberId = nullptr;
    QLineEdit* m_wabaId = nullptr;
    QLineEdit* m_token = nullptr;
    QLineEdit* m_adminName = nullptr;
    QLineEdit* m_adminEmail = nullptr;
    QLineEdit* m_adminPassword = nullptr;
    QPushButton* m_create = nullptr;
};

QWidget* creerOnboardingScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
