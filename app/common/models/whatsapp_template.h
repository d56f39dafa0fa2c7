#pragma once

// One WhatsApp message template as the server lists it: identity, review
// status, category, language and its components in the WhatsApp Business
// Platform's format (HEADER, BODY, FOOTER, BUTTONS). Immutable once read;
// templates change only through the template repository's cloud functions.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

class WhatsAppTemplate {
public:
    WhatsAppTemplate(QString name, QString status, QString category, QString language,
                     QList<QVariantMap> components, std::optional<QString> id = std::nullopt,
                     std::optional<QString> rejectedReason = std::nullopt);

    // One record of "listTemplates"; missing keys take their defaults
    // (status "PENDING", category "UTILITY"). Throws FormatError when a key
    // holds a value of the wrong kind or a component is not a map.
    static WhatsAppTemplate fromMap(const QVariantMap& map);
    // The record fromMap reads back; an absent id or reason stays absent.
    QVariantMap toMap() const;

    // Template names name documents too: lower-case letters, digits and
    // '_' only, nothing else (no trailing new line either).
    static bool isValidName(const QString& name);

    const std::optional<QString>& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QString& status() const { return m_status; }
    const QString& category() const { return m_category; }
    const QString& language() const { return m_language; }
    const std::optional<QString>& rejectedReason() const { return m_rejectedReason; }
    const QList<QVariantMap>& components() const { return m_components; }

    bool isApproved() const { return m_status.toUpper() == u"APPROVED"; }

    QString bodyText() const; // "" without a BODY text
    std::optional<QString> headerText() const; // none for a media header
    std::optional<QString> footerText() const;
    QString headerFormat() const; // upper-cased; "" without one
    bool veutImage() const { return headerFormat() == u"IMAGE"; }
    // Each button's text, else its phone number, else its url; blanks dropped.
    QStringList buttonLabels() const;
    // Distinct placeholder spellings of the body: {{1}} and {{ 1 }} count twice.
    int variableCount() const;

    // Each placeholder numbered i replaced by the i-th value in one pass, so
    // a value is never filled again; placeholders without a value stay.
    static QString fillVariables(const QString& text, const QStringList& values);
    std::optional<QString> renderHeader(const QStringList& values) const;
    QString renderBody(const QStringList& values) const;

    // The first URL button whose url holds exactly "{{1}}", counted over all
    // buttons from 0.
    std::optional<int> dynamicUrlButtonIndex() const;
    std::optional<QString> dynamicUrlButtonUrl() const;

private:
    // The first component of this type (case ignored); only the first counts.
    const QVariantMap* component(QStringView type) const;
    QVariantList buttons() const;

    std::optional<QString> m_id;
    QString m_name;
    QString m_status;
    QString m_category;
    QString m_language;
    std::optional<QString> m_rejectedReason;
    QList<QVariantMap> m_components;
};

} // namespace zerya::models
