#include "conversation/ui/message_bubble.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

MessageBubble::MessageBubble(BubbleInputs inputs, BubbleDeps deps, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_deps(std::move(deps))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(m_inputs.message.text, this));
}

MessageBubble::~MessageBubble() = default;

void MessageBubble::setHighlighted(bool highlighted)
{
    m_inputs.highlighted = highlighted;
}

int MessageBubble::maxBubbleWidth(int windowWidth)
{
    return windowWidth < 700 ? windowWidth * 8 / 10 : 540;
}

} // namespace zerya::ui
