#pragma once

// What the WhatsApp platform refuses in a template before its review: the
// name, the language, the category and the components in the platform's
// format. The same blocking rules as the composer's, so a template the
// application lets through is taken, and one written by other means is
// judged alike.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace zerya::server {

struct TemplateSubmission {
    QString name;     // checked unless editing
    QString language; // checked unless editing
    QString category; // as sent; judged upper-cased
    QVariant components;
    QVariant mediaHeader; // {format, sampleUrl, mime}; creation only
    bool editing = false;
    // Editing: the media header the template has, kept when none is sent
    // (the composer never sends it back).
    std::optional<QVariantMap> storedMediaHeader;
};

struct CheckedTemplate {
    QString category; // upper-cased
    QVariantList components; // as stored and listed
};

// Throws HttpsError INVALID_ARGUMENT "Champ : message" on the first refusal.
CheckedTemplate checkTemplate(const TemplateSubmission& submission);

// The name rule: lower-case letters, digits and '_' only, 512 at most.
bool isTemplateName(const QString& name);

} // namespace zerya::server
