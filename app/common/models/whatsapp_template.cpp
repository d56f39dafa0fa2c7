/*
 * Holds a message template as its raw components and answers questions about them on demand.
 * fromMap checks the record strictly and throws before an object exists. The text, header format
 * and button methods find their component through component(), reading the list afresh on each
 * call. The render methods fetch a text the same way and pass it to fillTemplateVariables, leaving
 * the stored template unchanged.
 */
#include "common/models/whatsapp_template.h"

#include "base/values.h"
#include "common/models/record_reading.h"
#include "common/models/template_variables.h"

#include <QRegularExpression>

namespace zerya::models {

namespace {

const QString kComponentType = QStringLiteral("type");
const QString kComponentText = QStringLiteral("text");

// Accepts the null pointer component() gives for a missing type, so callers can chain the two. A
// text that is present but empty gives "", not none.
std::optional<QString> textOfComponent(const QVariantMap* c)
{
    if (!c || !c->contains(kComponentText) || reading::isNull(c->value(kComponentText)))
        return std::nullopt;
    return values::asText(c->value(kComponentText));
}

} // namespace

WhatsAppTemplate::WhatsAppTemplate(QString name, QString status, QString category, QString language,
                                   QList<QVariantMap> components, std::optional<QString> id,
                                   std::optional<QString> rejectedReason)
    : m_id(std::move(id)), m_name(std::move(name)), m_status(std::move(status)), m_category(std::move(category)),
      m_language(std::move(language)), m_rejectedReason(std::move(rejectedReason)),
      m_components(std::move(components))
{
}

WhatsAppTemplate WhatsAppTemplate::fromMap(const QVariantMap& map)
{
    QList<QVariantMap> components;
    const QVariant raw = map.value(QStringLiteral("components"));
    // A missing or null components key gives a template without components; any other value must
    // be exactly a QVariantList, so even a QStringList is refused.
    if (!reading::isNull(raw)) {
        if (raw.typeId() != QMetaType::QVariantList)
            throw FormatError(QStringLiteral("components"), QStringLiteral("une liste"));
        for (const QVariant& c : raw.toList()) {
            if (!reading::isMap(c))
                throw FormatError(QStringLiteral("components"), QStringLiteral("une liste de tables"));
            components << values::asMap(c);
        }
    }
    return WhatsAppTemplate(reading::text(map, QStringLiteral("name")).value_or(QString()),
                            reading::text(map, QStringLiteral("status")).value_or(QStringLiteral("PENDING")),
                            reading::text(map, QStringLiteral("category")).value_or(QStringLiteral("UTILITY")),
                            reading::text(map, QStringLiteral("language")).value_or(QString()),
                            std::move(components), reading::text(map, QStringLiteral("id")),
                            reading::text(map, QStringLiteral("rejected_reason")));
}

QVariantMap WhatsAppTemplate::toMap() const
{
    QVariantList components;
    for (const QVariantMap& c : m_components)
        components << c;
    QVariantMap map{{QStringLiteral("name"), m_name},
                    {QStringLiteral("status"), m_status},
                    {QStringLiteral("category"), m_category},
                    {QStringLiteral("language"), m_language},
                    {QStringLiteral("components"), components}};
    if (m_id)
        map.insert(QStringLiteral("id"), *m_id);
    if (m_rejectedReason)
        map.insert(QStringLiteral("rejected_reason"), *m_rejectedReason);
    return map;
}

bool WhatsAppTemplate::isValidName(const QString& name)
{
    // Matches the whole text: "order_1" passes, "Order 1" and "" do not. With a plain "$" instead
    // of the anchored pattern, a final line feed would get through.
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9_]+")));
    return rule.match(name).hasMatch();
}

// type must be given in upper case, since only the stored side is upper-cased. The pointer leads
// into m_components, so it must not be kept past this template's life or a reassignment of it.
const QVariantMap* WhatsAppTemplate::component(QStringView type) const
{
    for (const QVariantMap& c : m_components) {
        if (c.contains(kComponentType) && values::asText(c.value(kComponentType)).toUpper() == type)
            return &c;
    }
    return nullptr;
}

QVariantList WhatsAppTemplate::buttons() const
{
    const QVariantMap* c = component(u"BUTTONS");
    return c ? values::list(*c, QStringLiteral("buttons")) : QVariantList();
}

QString WhatsAppTemplate::bodyText() const
{
    return textOfComponent(component(u"BODY")).value_or(QString());
}

std::optional<QString> WhatsAppTemplate::headerText() const
{
    return textOfComponent(component(u"HEADER"));
}

std::optional<QString> WhatsAppTemplate::footerText() const
{
    return textOfComponent(component(u"FOOTER"));
}

QString WhatsAppTemplate::headerFormat() const
{
    const QVariantMap* c = component(u"HEADER");
    return c ? values::text(*c, QStringLiteral("format")).toUpper() : QString();
}

QStringList WhatsAppTemplate::buttonLabels() const
{
    QStringList labels;
    for (const QVariant& b : buttons()) {
        const QVariantMap button = values::asMap(b);
        QString label;
        // The first key that is not null decides, even when its text is empty: a button with text
        // "" and a url gets no label. Labels may therefore be fewer than buttons, and their
        // positions need not match dynamicUrlButtonIndex.
        for (const char* key : {"text", "phone_number", "url"}) {
            const QVariant v = button.value(QString::fromLatin1(key));
            if (!reading::isNull(v)) {
                label = values::asText(v);
                break;
            }
        }
        if (!label.isEmpty())
            labels << label;
    }
    return labels;
}

int WhatsAppTemplate::variableCount() const
{
    return countTemplateVariables(bodyText());
}

QString WhatsAppTemplate::fillVariables(const QString& text, const QStringList& values)
{
    return fillTemplateVariables(text, values);
}

std::optional<QString> WhatsAppTemplate::renderHeader(const QStringList& values) const
{
    const std::optional<QString> header = headerText();
    if (!header)
        return std::nullopt;
    // Numbering is per text: the header's "{{1}}" takes the first entry of the list given here, as
    // the body's does in renderBody.
    return fillVariables(*header, values);
}

QString WhatsAppTemplate::renderBody(const QStringList& values) const
{
    return fillVariables(bodyText(), values);
}

std::optional<int> WhatsAppTemplate::dynamicUrlButtonIndex() const
{
    const QVariantList all = buttons();
    // With a quick reply first and a matching URL button second, the result is 1, the position in
    // the full button list.
    for (int i = 0; i < all.size(); ++i) {
        const QVariantMap button = values::asMap(all[i]);
        if (values::text(button, kComponentType).toUpper() == u"URL"
            && values::text(button, QStringLiteral("url")).contains(QStringLiteral("{{1}}")))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> WhatsAppTemplate::dynamicUrlButtonUrl() const
{
    const std::optional<int> index = dynamicUrlButtonIndex();
    if (!index)
        return std::nullopt;
    // The url comes back with "{{1}}" still in it. buttons() builds the list again, and index
    // stays valid because the template does not change between the two calls.
    return values::text(values::asMap(buttons().at(*index)), QStringLiteral("url"));
}

} // namespace zerya::models
