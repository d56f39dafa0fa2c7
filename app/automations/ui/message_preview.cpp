/*
 * Draws an automatic message as chat bubbles on a panel in WhatsApp's colours. The constructor
 * builds the fixed parts (header, badge, panel, note, checkbox), and rebuild() asks
 * models::planMessagePreview for a plan, then replaces the bubbles and updates the rest from it.
 * New inputs, the client checkbox and the theme callback all lead to rebuild(), which reads the
 * stored content, names and m_clientKnown, so those must be set before it is called.
 */
#include "automations/ui/message_preview.h"

#include "automations/models/message_preview.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// WhatsApp's own chat colours, so the preview looks like the client's phone.
struct ChatColours {
    // chatColours() fills these by position and they share one type, so a changed order would
    // compile and silently swap colours.
    QColor background, bubble, text, grey, replyBlue, line;
};

ChatColours chatColours(bool dark)
{
    if (dark)
        return {theme::chatWallpaperDark(), theme::chatOutgoingDark(), theme::chatTextDark(),
                theme::chatHintDark(), theme::readTickBlue(), theme::white(40)};
    return {theme::chatWallpaperLight(), theme::chatOutgoingLight(), theme::chatTextLight(),
            theme::chatHintLight(), theme::chatLinkLight(), theme::black(30)};
}

// With 8 pixels of padding on both sides, the text inside a bubble has 300 - 2 * 8 = 284 pixels.
constexpr int kBubbleMaxWidth = 300;
constexpr int kBubblePadding = 8;

// Sized to its text: a wrapped label's own size hint is worked out for
// another width than the bubble's, and the bubble then cut its lines.
QLabel* bubbleLabel(const QString& name, const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Message text is shown as typed; with automatic detection, text that looks like HTML would be
    // rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    // Applies the style sheet now, so the font metrics below measure the final weight and size.
    // Without it the label could be measured in one font and painted in another.
    label->ensurePolished();
    const int inner = kBubbleMaxWidth - 2 * kBubblePadding;
    // The height of 1 << 20 is just a very large limit, so the width alone decides where lines
    // break.
    const QRect used = label->fontMetrics().boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, text);
    // One spare pixel keeps the last word from wrapping again when the label lays out the same
    // text. A measured 120 gives 121, while 284 stays at 284 because the inner width is the cap.
    const int width = std::min(inner, used.width() + 1);
    // The height is asked for the exact width chosen, so the two must be computed in this order.
    label->setFixedSize(width, label->heightForWidth(width));
    return label;
}

// Stacks the parts from top to bottom: media chip, text, buttons, then list. Empty parts add no
// widget, and each button or list entry is preceded by its own one-pixel line. The returned frame
// belongs to `parent`.
QFrame* makeBubble(const models::PreviewBubble& content, const ChatColours& colours, QWidget* parent)
{
    auto* bubble = new QFrame(parent);
    bubble->setObjectName(QStringLiteral("previewBubble"));
    bubble->setMaximumWidth(kBubbleMaxWidth);
    // The square bottom-right corner gives the bubble the shape of a sent message, in keeping with
    // the right alignment in rebuild().
    bubble->setStyleSheet(QStringLiteral("#previewBubble { background: %1; border-top-left-radius: 10px; "
                                         "border-top-right-radius: 10px; border-bottom-left-radius: 10px; "
                                         "border-bottom-right-radius: 0px; }")
                              .arg(theme::css(colours.bubble)));
    auto* lay = new QVBoxLayout(bubble);
    lay->setContentsMargins(kBubblePadding, theme::space::xs, kBubblePadding, theme::space::xs);
    lay->setSpacing(theme::space::xs);
    const QString textStyle = QStringLiteral("color: %1;").arg(theme::css(colours.text));
    if (!content.mediaChip.isEmpty())
        lay->addWidget(bubbleLabel(QStringLiteral("previewBubbleMedia"), content.mediaChip,
                                   textStyle + QStringLiteral(" font-weight: 500;"), bubble));
    if (!content.text.isEmpty())
        lay->addWidget(bubbleLabel(QStringLiteral("previewBubbleText"), content.text, textStyle, bubble));

    const QString lineStyle = QStringLiteral("background: %1;").arg(theme::css(colours.line));
    const int innerWidth = kBubbleMaxWidth - 2 * kBubblePadding;
    for (const QString& title : content.buttons) {
        auto* line = new QFrame(bubble);
        line->setFixedHeight(1);
        line->setStyleSheet(lineStyle);
        lay->addWidget(line);
        auto* row = new QLabel(bubble);
        row->setObjectName(QStringLiteral("previewBubbleButton"));
        row->setAlignment(Qt::AlignCenter);
        row->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colours.replyBlue)));
        // A title wider than 284 pixels is cut with an ellipsis to stay on one line, and the
        // tooltip keeps it whole.
        row->setText(row->fontMetrics().elidedText(title, Qt::ElideRight, innerWidth));
        row->setToolTip(title);
        lay->addWidget(row);
    }
    if (content.list) {
        auto* line = new QFrame(bubble);
        line->setFixedHeight(1);
        line->setStyleSheet(lineStyle);
        lay->addWidget(line);
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::xs);
        row->addStretch(1);
        auto* icon = new QLabel(bubble);
        icons::setGlyph(icon, u"list", colours.replyBlue, 18);
        row->addWidget(icon);
        auto* label = new QLabel(bubble);
        label->setObjectName(QStringLiteral("previewBubbleList"));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colours.replyBlue)));
        // The label gets 284 - 24 = 260 pixels, the rest being left for the 18-pixel icon and the
        // gap beside it.
        label->setText(label->fontMetrics().elidedText(content.list->label, Qt::ElideRight, innerWidth - 24));
        row->addWidget(label);
        row->addStretch(1);
        lay->addLayout(row);
        if (!content.list->options.isEmpty())
            lay->addWidget(bubbleLabel(
                QStringLiteral("previewBubbleOptions"), content.list->options,
                QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::caption).arg(theme::css(colours.grey)),
                bubble));
    }
    return bubble;
}

} // namespace

MessagePreview::MessagePreview(models::AutoMessageContent content, QString fallbackAgent, QString companyName,
                               std::function<void()> onTest, QWidget* parent)
    : QWidget(parent),
      m_content(std::move(content)),
      m_fallbackAgent(std::move(fallbackAgent)),
      m_companyName(std::move(companyName))
{
    setObjectName(QStringLiteral("messagePreview"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);

    auto* header = new QHBoxLayout;
    header->setSpacing(theme::space::xs);
    auto* eye = new QLabel(this);
    header->addWidget(eye);
    auto* title = new QLabel(QStringLiteral("Ce que le client verra"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    header->addWidget(title);
    header->addStretch(1);
    // Stays null when no callback is given. The theme callback below captures this pointer, so it
    // has to test it before setting the icon.
    QPushButton* test = nullptr;
    if (onTest) {
        test = new QPushButton(QStringLiteral("Tester"), this);
        test->setObjectName(QStringLiteral("messagePreviewTest"));
        theme::ZeryaTheme::makeTextButton(test);
        // The callback moves into the connection, which keeps it alive as long as the button;
        // `onTest` must not be used after this line.
        connect(test, &QPushButton::clicked, this, [onTest = std::move(onTest)] { onTest(); });
        header->addWidget(test);
    }
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("messagePreviewCount"));
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 1px %3px; "
                                          "font-size: %4px; font-weight: bold;")
                               .arg(theme::css(theme::warningOrange()), theme::css(theme::onBrandRed()))
                               .arg(theme::space::s)
                               .arg(theme::text::caption));
    header->addWidget(m_badge);
    lay->addLayout(header);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("messagePreviewPanel"));
    // The panel's background depends on the dark flag, so it is given as a function of the theme
    // and not as a fixed string.
    theme::ZeryaTheme::styleWith(m_panel, [](const theme::ThemeData& t) {
        return QStringLiteral("#messagePreviewPanel { background: %1; border-radius: %2px; }")
            .arg(theme::css(chatColours(t.dark).background))
            .arg(theme::radius::xl);
    });
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    lay->addWidget(m_panel);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("messagePreviewNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(m_note, theme::TextRole::warning);
    lay->addWidget(m_note);

    m_clientBox = new QCheckBox(this);
    m_clientBox->setObjectName(QStringLiteral("messagePreviewClientKnown"));
    theme::ZeryaTheme::setTextRole(m_clientBox, theme::TextRole::caption);
    connect(m_clientBox, &QCheckBox::toggled, this, [this](bool known) {
        // The flag is stored first because rebuild() passes it to the plan and writes it back to
        // the box.
        m_clientKnown = known;
        rebuild();
    });
    lay->addWidget(m_clientBox);

    // The bubbles take WhatsApp's colours of the look of the moment.
    theme::ZeryaTheme::follow(this, [this, eye, test] {
        // Icons and bubbles have their colours fixed when they are made, so a change of theme has
        // to make them again. No other line of the constructor calls rebuild().
        const QColor primary = theme::ZeryaTheme::current().primary;
        icons::setGlyph(eye, u"visibility", primary, 18);
        if (test)
            test->setIcon(icons::icon(u"send", primary, 16));
        rebuild();
    });
}

// Replaces the three inputs together and redraws once. m_clientKnown is kept, so the user's choice
// in the checkbox survives an edit of the message.
void MessagePreview::setInputs(models::AutoMessageContent content, QString fallbackAgent, QString companyName)
{
    m_content = std::move(content);
    m_fallbackAgent = std::move(fallbackAgent);
    m_companyName = std::move(companyName);
    rebuild();
}

void MessagePreview::rebuild()
{
    const models::MessagePreviewPlan plan =
        models::planMessagePreview(m_content, m_fallbackAgent, m_companyName, m_clientKnown);
    const ChatColours colours = chatColours(theme::ZeryaTheme::current().dark);

    // Deleting the container also removes its bubbles and takes it out of the panel's layout, so
    // old and new are never shown together. The deletion is immediate: a widget inside it must not
    // trigger rebuild() from its own signal, or it would be destroyed while still handling it. The
    // checkbox can, since it is a child of this widget.
    delete m_bubbles;
    m_bubbles = new QWidget(m_panel);
    auto* column = new QVBoxLayout(m_bubbles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::xs);
    // An empty plan still gets a line of text, so the panel does not collapse to a bare strip.
    if (plan.bubbles.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Rien à envoyer pour l'instant."), m_bubbles);
        empty->setObjectName(QStringLiteral("messagePreviewEmpty"));
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colours.grey)));
        column->addWidget(empty, 0, Qt::AlignCenter);
    }
    for (const models::PreviewBubble& bubble : plan.bubbles)
        column->addWidget(makeBubble(bubble, colours, m_bubbles), 0, Qt::AlignRight);
    m_panelLayout->addWidget(m_bubbles);

    m_badge->setText(QString::number(plan.bubbles.size()) + QStringLiteral(" messages"));
    // The badge shows from two bubbles on: 3 reads "3 messages", while for 0 or 1 the text is set
    // but hidden.
    m_badge->setVisible(plan.bubbles.size() > 1);
    m_note->setText(plan.degradedNote);
    m_note->setVisible(!plan.degradedNote.isEmpty());
    // Blocks toggled until the function ends. If the box differed from m_clientKnown, setChecked()
    // would otherwise call rebuild() again from inside itself.
    const QSignalBlocker quiet(m_clientBox);
    m_clientBox->setChecked(m_clientKnown);
    m_clientBox->setText(models::clientNameCaption(m_clientKnown));
}

} // namespace zerya::ui
