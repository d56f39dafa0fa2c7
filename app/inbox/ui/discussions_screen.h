#pragma once

// The single-pane inbox: the inbox panel alone, or the open conversation
// over the whole screen, following the inbox controller's open conversation.

#include "session/section_registry.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zerya::ui {

class InboxPanel;

class DiscussionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DiscussionsScreen(const ScreenArgs& args, QWidget* parent = nullptr);

    // The panel while no conversation is open, else null.
    InboxPanel* panel() const;
    // The conversation screen shown, else null.
    QWidget* conversationPage() const;
    const std::optional<QString>& shownId() const { return m_shownId; }

private:
    void sync();

    ScreenArgs m_args;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_current;
    std::optional<QString> m_shownId;
    bool m_showingPanel = false;
};

} // namespace zerya::ui
