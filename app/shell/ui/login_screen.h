#pragma once

// Sign-in with e-mail and password. Accounts that signed in on this device
// are suggested in the e-mail field; the screen holds no session logic and
// shows the session controller's progress and error.

#include "session/app_context.h"
#include "store/local_account_repository.h"

#include <QList>
#include <QPointer>
#include <QDialog>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace zerya::ui {

class ProgressRing;

class LoginScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIntroMs = 650;

    explicit LoginScreen(state::AppContext context, QWidget* parent = nullptr);
    ~LoginScreen() override;

    // The remembered accounts the typed text finds: all for an empty text,
    // else those whose e-mail holds it or whose name holds it (case ignored).
    static QList<data::LocalAccount> suggestionsFor(const QList<data::LocalAccount>& accounts,
                                                     const QString& typed);

    // The checks made before signing in: none when the value passes, else
    // the message shown under the field.
    static std::optional<QString> checkEmail(const QString& value);
    static std::optional<QString> checkPassword(const QString& value);

    void setAccounts(const QList<data::LocalAccount>& accounts);
    // The forgotten-password dialog while it is open.
    QDialog* forgotDialog() const { return m_forgotDialog; }
    bool isWideLayout() const { return m_wide; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* brandMark(bool alignStart, QWidget* parent);
    QWidget* formCard(QWidget* parent);
    void followSession();
    void refreshSuggestions();
    void placeSuggestions();
    void chooseSuggestion(QListWidgetItem* item);
    void submit();
    void forgotPassword();
    void openSignup();
    void playIntro(const QList<QWidget*>& parts);

    state::AppContext m_context;
    bool m_wide = false;
    bool m_introPlayed = false;
    QList<data::LocalAccount> m_comptes;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_loginPage = nullptr;
    QWidget* m_layoutHost = nullptr;
    QWidget* m_card = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_emailError = nullptr;
    std::optional<QString> m_dismissedError; // the sign-in error the user has typed over
    QLabel* m_passwordError = nullptr;
    QListWidget* m_suggestions = nullptr;
    QLabel* m_errorBox = nullptr;
    QPushButton* m_forgot = nullptr;
    QPushButton* m_submit = nullptr;
    ProgressRing* m_submitRing = nullptr;
    QPushButton* m_signup = nullptr;
    QWidget* m_help = nullptr;
    QPointer<QDialog> m_forgotDialog;
};

} // namespace zerya::ui
