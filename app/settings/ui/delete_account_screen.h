#pragma once

// Erasing the signed-in user's own account in three steps: what goes and
// what stays, the e-mailed code, then the typed word. The workspace and its
// shared data stay.

#include "settings/data/data_deletion_repository.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QLabel;

namespace zerya::ui::settings {

class NoticeBox;

class DeleteAccountScreen : public QWidget {
    Q_OBJECT
public:
    enum class Step { Explain, Code, FinalConfirm };

    struct Deps {
        data::DataDeletionRepository repository;
        QString userEmail;
        // Run after the server deleted the account, even when the screen
        // was closed meanwhile: the session must not outlive the account.
        std::function<QCoro::Task<void>()> detachPushToken;
        std::function<void()> signOut;
        std::function<void()> onBack; // closes the screen
    };

    explicit DeleteAccountScreen(Deps deps, QWidget* parent = nullptr);

    Step step() const { return m_step; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    QCoro::Task<void> sendCode();
    void checkCodeLocally();
    QCoro::Task<void> deleteAccount();

    static bool confirmationTyped(const QString& text);

private:
    void setStep(Step step);
    void setBusy(bool busy);
    void setError(const QString& error);
    void refresh();

    Deps m_deps;
    Step m_step = Step::Explain;
    bool m_busy = false;
    QString m_error;
    QString m_maskedEmail;
    int m_expiresInMinutes = 15;

    QStackedWidget* m_stack;
    QList<NoticeBox*> m_errorBoxes;
    QLabel* m_codeSentence;
    QLineEdit* m_code;
    QLineEdit* m_confirmation;
    QPushButton* m_send;
    QPushButton* m_cancel;
    QPushButton* m_continue;
    QPushButton* m_resend;
    QPushButton* m_backToExplain;
    QPushButton* m_delete;
    QPushButton* m_backToCode;
};

} // namespace zerya::ui::settings
