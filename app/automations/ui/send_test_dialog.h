#pragma once

// "Tester sur un vrai numéro": sends the message being edited, as it stands
// and before it is saved, to a real WhatsApp number, and remembers the last
// number used for the workspace.

#include "automations/data/test_message_repository.h"
#include "common/models/auto_message_content.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::ui {

class ProgressRing;

class SendTestDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinDigits = 8;

    // Modal over the context's window; completes when the dialog closes.
    // Editors open it only for valid content.
    static QCoro::Task<void> show(QWidget* context, models::AutoMessageContent content, QString fallbackAgent,
                                  QString tenantId);
    using QDialog::show;

    SendTestDialog(QWidget* parent, models::AutoMessageContent content, QString fallbackAgent, QString tenantId);

    // The decimal digits of a typed number.
    static int digitCount(const QString& phone);

private:
    QCoro::Task<void> loadLastPhone();
    void submit();
    QCoro::Task<void> sendTo(QString phone);
    void setError(const QString& error);
    void refresh();
    // Made on first use, for the workspace the dialog was opened for.
    const data::TestMessageRepository& repository();

    models::AutoMessageContent m_content;
    QString m_fallbackAgent;
    QString m_tenantId;
    std::optional<data::TestMessageRepository> m_repository;
    QPointer<QWidget> m_context;

    bool m_loading = true;
    bool m_sending = false;

    QLineEdit* m_phone;
    ProgressRing* m_loadingRing;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_send;
};

} // namespace zerya::ui
