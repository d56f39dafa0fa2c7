#pragma once

// Sends one approved template to every client whose manual follow-up is
// due, in one server call: step 1 picks the template, step 2 fills its
// variables (the same for everyone) and sends.

#include "inbox/ui/template_picker.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class RelanceSheet : public QWidget {
    Q_OBJECT
public:
    // createdByName: the signed-in user's display name; phones: when given,
    // the only numbers the send may reach; sending: the workspace session's
    // template calls.
    RelanceSheet(int count, QString createdByName, QWidget* parent = nullptr,
                 std::optional<QStringList> phones = std::nullopt,
                 TemplateSending sending = TemplateSending::cloudFunctions());

    // "Relance envoyée à …" or the orange "Aucun envoi : …" text.
    static QString resultMessage(const BroadcastResult& result);
    // The request for the picked template and the typed values.
    static BroadcastRequest requestFor(const SendableTemplate& chosen, const std::optional<QStringList>& values,
                                       const QString& createdByName,
                                       const std::optional<QStringList>& phones = std::nullopt);

signals:
    void finished();

private:
    void showPickList();
    // Asks for the template list (once per opening, again on "Réessayer").
    void loadTemplates();
    void pick(const SendableTemplate& chosen);
    void showConfigure();
    QCoro::Task<void> send();
    void clearContent();
    void setSending(bool sending);

    int m_count = 0;
    QString m_createdByName;
    TemplateSending m_templateCalls;
    std::optional<QStringList> m_phones;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
    std::optional<QList<SendableTemplate>> m_templates;
    bool m_loadStarted = false;
    bool m_templatesFailed = false; // the last listing failed
    std::optional<SendableTemplate> m_picked;
    QList<QPointer<QLineEdit>> m_fields;
    QPointer<QPushButton> m_sendButton;
    QPointer<QWidget> m_sendingRing;
    bool m_sending = false;
};

struct RelanceAllSheet {
    // Completes when the sheet closes.
    static QCoro::Task<void> show(QWidget* context, int count, QString createdByName = {},
                                  std::optional<QStringList> phones = std::nullopt,
                                  TemplateSending sending = TemplateSending::cloudFunctions());
};

} // namespace zerya::ui
