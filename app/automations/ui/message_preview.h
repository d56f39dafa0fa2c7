#pragma once

// Under an automatic-message editor: what the client will receive, drawn as
// outgoing WhatsApp bubbles with the variables filled with sample values.

#include "common/models/auto_message_content.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class MessagePreview : public QWidget {
    Q_OBJECT
public:
    // `companyName` is the workspace's header name. The "Tester" button is
    // shown only with a test action.
    MessagePreview(models::AutoMessageContent content, QString fallbackAgent, QString companyName,
                   std::function<void()> onTest = {}, QWidget* parent = nullptr);

    // Redraws for new inputs (each keystroke in the editor); the client-name
    // box keeps its state.
    void setInputs(models::AutoMessageContent content, QString fallbackAgent, QString companyName);

private:
    void rebuild();

    models::AutoMessageContent m_content;
    QString m_fallbackAgent;
    QString m_companyName;
    bool m_clientKnown = false;

    QLabel* m_badge = nullptr;
    QFrame* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QWidget* m_bubbles = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_clientBox = nullptr;
};

} // namespace zerya::ui
