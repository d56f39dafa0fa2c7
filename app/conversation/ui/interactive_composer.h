#pragma once

// The sheet in which an agent writes a WhatsApp interactive message for the
// open conversation: a text with up to three reply buttons, or a text with
// a menu of up to ten options. Free-form, so only inside the 24-hour window.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

class ProgressRing;

class InteractiveComposer : public QWidget {
    Q_OBJECT
public:
    explicit InteractiveComposer(state::ChatController& chat, QWidget* parent = nullptr);
    ~InteractiveComposer() override;

    // Opens the composer over the parent's window; completes when the sheet
    // closes, with whether the message went to the controller.
    static QCoro::Task<bool> show(QWidget* parent, state::ChatController& chat);

    const QString& kind() const { return m_kind; }
    // "button" or "list"; buttons keep only the first three options.
    void setKind(const QString& kind);
    int maxOptions() const;
    int optionCount() const { return static_cast<int>(m_options.size()); }
    void addOption();
    void removeOption(int index);
    bool isSending() const { return m_sending; }
    QCoro::Task<void> send();

private:
    // One option's row: its title and description fields, released together.
    struct Opt {
        QWidget* row = nullptr;
        QLabel* number = nullptr;
        QLineEdit* title = nullptr;
        QLineEdit* description = nullptr;
        QToolButton* remove = nullptr;
    };

    Opt makeOption();
    void releaseOption(int index);
    void refreshOptions();
    void setSending(bool sending);

    QPointer<state::ChatController> m_chat;
    QString m_kind = QStringLiteral("button");
    bool m_sending = false;
    QList<Opt> m_options;

    QPushButton* m_buttonsSegment = nullptr;
    QPushButton* m_listSegment = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QWidget* m_labelBox = nullptr;
    QLineEdit* m_label = nullptr;
    QLabel* m_optionsTitle = nullptr;
    QPushButton* m_add = nullptr;
    QVBoxLayout* m_optionRows = nullptr;
    QPushButton* m_sendButton = nullptr;
    ProgressRing* m_sendingRing = nullptr;
};

} // namespace zerya::ui
