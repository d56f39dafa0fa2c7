#include "automations/ui/auto_message_form.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zerya::ui {

AutoMessageForm::AutoMessageForm(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_content(m_options.initial)
{
    setObjectName(QStringLiteral("autoMessageForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("autoMessageText"));
    text->setPlaceholderText(m_options.placeholder);
    text->setPlainText(m_content.text);
    layout->addWidget(text);
    connect(text, &QPlainTextEdit::textChanged, this, [this, text] {
        m_content.text = text->toPlainText();
        emit contentChanged(m_content);
    });
}

AutoMessageForm::~AutoMessageForm() = default;

} // namespace zerya::ui
