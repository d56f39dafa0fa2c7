#pragma once

// What the client receives for an automatic message: the WhatsApp messages
// its content turns into, with the variables filled with sample values.

#include "common/models/auto_message_content.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

struct PreviewList {
    QString label = {}; // "Choisir" when the content's label is blank
    QString options = {}; // the non-blank options joined by " · "; may be empty

    bool operator==(const PreviewList&) const = default;
};

// One outgoing message, its parts from top to bottom; an empty part is absent.
struct PreviewBubble {
    QString mediaChip = {};
    QString text = {};
    QStringList buttons = {}; // one reply-button row each
    std::optional<PreviewList> list = std::nullopt;

    bool operator==(const PreviewBubble&) const = default;
};

struct MessagePreviewPlan {
    QList<PreviewBubble> bubbles;
    // Set when an interactive content would leave as a plain message.
    QString degradedNote;
};

// "📷 Photo", "🎬 Vidéo", "🎤 Message vocal", "📄 " and the file name (or
// "Document"), "Média" otherwise.
QString previewMediaChip(const AutoMessageContent& content);

// Interactive only with a text and at least one non-blank option, else Simple.
AutoMessageKind effectiveKind(const AutoMessageContent& content, const QString& renderedText);

// The text is filled with the trimmed fallback agent and company names or
// their samples; options are filled with both names exactly as given.
MessagePreviewPlan planMessagePreview(const AutoMessageContent& content, const QString& fallbackAgent,
                                      const QString& companyName, bool clientKnown);

// The caption of the client-name box.
QString clientNameCaption(bool clientKnown);

} // namespace zerya::models
