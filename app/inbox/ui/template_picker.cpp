#include "inbox/ui/template_picker.h"

#include "base/log.h"
#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/models/whatsapp_template.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The one reading of a template's components.
models::WhatsAppTemplate modelOf(const SendableTemplate& t)
{
    return models::WhatsAppTemplate(t.name, t.status, t.category, t.language, t.components);
}

QCoro::Task<QVariantMap> callTemplates(QString name, QVariantMap args)
{
    const data::CallableClient client;
    QString failure;
    try {
        co_return co_await client.call(name, args);
    } catch (const data::CallableException& e) {
        failure = e.message();
    } catch (const std::exception&) {
        failure = QStringLiteral("Échec de l'opération. Réessayez.");
    }
    throw TemplateSendError(failure);
}

QCoro::Task<QList<SendableTemplate>> defaultList()
{
    const QVariantMap noArgs;
    const QVariantMap reply = co_await callTemplates(QStringLiteral("listTemplates"), noArgs);
    QList<SendableTemplate> out;
    for (const QVariant& t : values::list(reply, QStringLiteral("templates")))
        out << SendableTemplate::fromMap(values::asMap(t));
    co_return out;
}

QCoro::Task<BroadcastResult> defaultBroadcast(BroadcastRequest request)
{
    const QVariantMap reply = co_await callTemplates(QStringLiteral("broadcastTemplate"), broadcastArgs(request));
    BroadcastResult result;
    const QString id = values::text(reply, QStringLiteral("campaignId"));
    if (!id.isEmpty())
        result.campaignId = id;
    result.queued = int(values::integer(reply, QStringLiteral("queued"), values::integer(reply, QStringLiteral("sent"))));
    result.remaining = int(values::integer(reply, QStringLiteral("remaining")));
    co_return result;
}

const QColor kTemplateAccent = theme::brandRed();

} // namespace

SendableTemplate SendableTemplate::fromMap(const QVariantMap& map)
{
    SendableTemplate t;
    t.name = values::text(map, QStringLiteral("name"));
    t.language = values::text(map, QStringLiteral("language"));
    t.status = values::text(map, QStringLiteral("status"), QStringLiteral("PENDING"));
    t.category = values::text(map, QStringLiteral("category"), QStringLiteral("UTILITY"));
    for (const QVariant& c : values::list(map, QStringLiteral("components")))
        t.components << values::asMap(c);
    return t;
}

QString SendableTemplate::bodyText() const
{
    return modelOf(*this).bodyText();
}

std::optional<QString> SendableTemplate::headerText() const
{
    return modelOf(*this).headerText();
}

std::optional<QString> SendableTemplate::footerText() const
{
    return modelOf(*this).footerText();
}

QStringList SendableTemplate::buttonLabels() const
{
    return modelOf(*this).buttonLabels();
}

int SendableTemplate::variableCount() const
{
    return modelOf(*this).variableCount();
}

QString SendableTemplate::fillVariables(const QString& text, const QStringList& values)
{
    return models::WhatsAppTemplate::fillVariables(text, values);
}

QVariantMap broadcastArgs(const BroadcastRequest& r)
{
    QVariantMap args;
    args.insert(QStringLiteral("templateName"), r.templateName);
    args.insert(QStringLiteral("templateLang"), r.templateLang);
    if (r.params && !r.params->isEmpty())
        args.insert(QStringLiteral("params"), *r.params);
    if (r.phones && !r.phones->isEmpty())
        args.insert(QStringLiteral("phones"), *r.phones);
    if (r.followUpDue)
        args.insert(QStringLiteral("followUpDue"), true);
    if (!r.renderedBody.isEmpty())
        args.insert(QStringLiteral("renderedBody"), r.renderedBody);
    if (r.header && !r.header->isEmpty())
        args.insert(QStringLiteral("header"), *r.header);
    if (r.footer && !r.footer->isEmpty())
        args.insert(QStringLiteral("footer"), *r.footer);
    if (!r.buttons.isEmpty())
        args.insert(QStringLiteral("buttons"), r.buttons);
    if (!r.createdByName.isEmpty())
        args.insert(QStringLiteral("createdByName"), r.createdByName);
    args.insert(QStringLiteral("batchSize"), r.batchSize);
    return args;
}

TemplateSending& TemplateSending::instance()
{
    static TemplateSending sending{[] { return defaultList(); },
                                   [](BroadcastRequest r) { return defaultBroadcast(std::move(r)); }};
    return sending;
}

namespace {

// Fills the picker's content: a ring while the list is asked for, then the
// approved templates, or what failed with a retry that asks again.
QCoro::Task<void> loadPickerContent(QPointer<QWidget> guard, QPointer<ZeryaSheet> sheetGuard, QVBoxLayout* layout,
                                    std::shared_ptr<std::optional<SendableTemplate>> chosen)
{
    auto* ring = new ProgressRing(24, 2, guard);
    ring->setObjectName(QStringLiteral("templateLoading"));
    ring->setMinimumHeight(160);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    const std::optional<QList<SendableTemplate>> read = co_await approvedTemplatesOrNothing();
    const bool failed = !read;
    const QList<SendableTemplate> approved = read.value_or(QList<SendableTemplate>{});
    if (!guard)
        co_return;
    delete ring;
    if (failed) {
        auto again = [guard, sheetGuard, layout, chosen] {
            if (!guard)
                return;
            clearLayout(layout);
            loadPickerContent(guard, sheetGuard, layout, chosen);
        };
        layout->addWidget(loadFailure(templatesUnreadableText(), again, QStringLiteral("templateFailure"), guard));
        layout->addStretch(1);
        co_return;
    }
    if (approved.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Aucun modèle approuvé disponible."), guard);
        none->setObjectName(QStringLiteral("templateEmpty"));
        layout->addWidget(none);
        co_return;
    }
    auto* heading = new QLabel(QStringLiteral("Choisir un modèle"), guard);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    for (const auto& t : approved) {
        auto* row = templateRow(t, QStringLiteral("templateRow"), guard);
        layout->addWidget(row);
        QObject::connect(row, &QPushButton::clicked, row, [sheetGuard, chosen, t] {
            *chosen = t;
            if (sheetGuard)
                sheetGuard->pop();
        });
    }
    layout->addStretch(1);
}

// The picker's content: the list is asked for when the content is built, and
// again only on "Réessayer".
QWidget* pickerContent(ZeryaSheet& sheet, std::shared_ptr<std::optional<SendableTemplate>> chosen)
{
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("templatePicker"));
    auto* layout = new QVBoxLayout(content);
    loadPickerContent(QPointer<QWidget>(content), QPointer<ZeryaSheet>(&sheet), layout, std::move(chosen));
    return content;
}

} // namespace

QCoro::Task<QList<SendableTemplate>> approvedTemplates()
{
    QList<SendableTemplate> all;
    const auto list = TemplateSending::instance().list;
    if (list)
        all = co_await list();
    QList<SendableTemplate> approved;
    for (const auto& t : all)
        if (t.isApproved())
            approved << t;
    co_return approved;
}

QCoro::Task<std::optional<QList<SendableTemplate>>> approvedTemplatesOrNothing()
{
    try {
        co_return co_await approvedTemplates();
    } catch (...) {
        zlog("[MODELES]", QStringLiteral("liste des modèles illisible : ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QPushButton* templateRow(const SendableTemplate& t, const QString& objectName, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(objectName);
    row->setFlat(true);
    auto* h = new QHBoxLayout(row);
    auto* icon = new QLabel(row);
    icons::setGlyph(icon, QStringLiteral("description"), kTemplateAccent, 22);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->addWidget(new QLabel(t.name, row));
    auto* body = new QLabel(t.bodyText(), row);
    body->setWordWrap(true);
    body->setMaximumHeight(body->fontMetrics().lineSpacing() * 2 + 2);
    theme::ZeryaTheme::setTextRole(body, theme::TextRole::muted);
    texts->addWidget(body);
    h->addLayout(texts, 1);
    row->setMinimumHeight(body->fontMetrics().lineSpacing() * 3 + 16);
    return row;
}

QVariantMap SendTemplatePicker::sendSheetParams(const SendableTemplate& chosen, const QString& tenantId,
                                                const std::optional<QString>& stageName)
{
    QVariantMap params{{QStringLiteral("body"), chosen.bodyText()},
                       {QStringLiteral("buttons"), chosen.buttonLabels()},
                       {QStringLiteral("language"), chosen.language},
                       {QStringLiteral("name"), chosen.name},
                       {QStringLiteral("tenantId"), tenantId},
                       {QStringLiteral("variableCount"), chosen.variableCount()}};
    if (const auto footer = chosen.footerText())
        params.insert(QStringLiteral("footer"), *footer);
    if (const auto header = chosen.headerText())
        params.insert(QStringLiteral("header"), *header);
    if (stageName)
        params.insert(QStringLiteral("initialStage"), *stageName);
    return params;
}

QCoro::Task<void> SendTemplatePicker::show(QWidget* context, std::optional<QString> stageName, QString tenantId,
                                           state::AppContext app)
{
    auto chosen = std::make_shared<std::optional<SendableTemplate>>();
    QPointer<QWidget> guard(context);
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = [chosen](ZeryaSheet& sheet) { return pickerContent(sheet, chosen); };
    co_await showZeryaSheet(context, builder, options);
    if (!*chosen || !guard)
        co_return;
    ScreenArgs args;
    args.context = app;
    args.params = sendSheetParams(**chosen, tenantId, stageName);
    co_await openSheet(QStringLiteral("SendTemplateSheet"), std::move(args), guard);
}

} // namespace zerya::ui
