/*
 * Lets the user pick one approved template in a sheet, then opens a second sheet to send it. The
 * two steps share an optional held by a shared_ptr: a row's click fills it and pops the first
 * sheet, and show reads it once that sheet has closed, still empty if nothing was picked. The list
 * loads in a coroutine nobody awaits, so it watches its widgets through QPointers.
 */
#include "inbox/ui/template_picker.h"

#include "base/guarded_await.h"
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

const QColor kTemplateAccent = theme::brandRed();

} // namespace

namespace {

// Fills the picker's content: a ring while the list is asked for, then the
// approved templates, or what failed with a retry that asks again.
QCoro::Task<void> loadPickerContent(QPointer<QWidget> guard, QPointer<ZeryaSheet> sheetGuard, QVBoxLayout* layout,
                                    std::shared_ptr<std::optional<SendableTemplate>> chosen, TemplateSending sending)
{
    auto* ring = new ProgressRing(24, 2, guard);
    ring->setObjectName(QStringLiteral("templateLoading"));
    ring->setMinimumHeight(160);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    const std::optional<QList<SendableTemplate>> read = co_await approvedTemplatesOrNothing(sending);
    // Kept apart from the list because the next line turns a failed read into an empty list, which
    // would otherwise look like a workspace without approved templates.
    const bool failed = !read;
    const QList<SendableTemplate> approved = read.value_or(QList<SendableTemplate>{});
    // The sheet may have closed during the await, taking the ring and the layout with it, so this
    // comes before any use of either.
    endIfGone(guard);
    delete ring;
    if (failed) {
        auto again = [guard, sheetGuard, layout, chosen, sending] {
            if (!guard)
                return;
            // Removes the failure message and its stretch before the new attempt puts its ring in
            // the same layout. The same optional is passed on, so a choice made after a retry
            // still reaches show.
            clearLayout(layout);
            loadPickerContent(guard, sheetGuard, layout, chosen, sending);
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
        // The template is copied into the handler because the list ends with this coroutine while
        // the rows stay. The choice is stored before the pop, since show reads it once the sheet
        // has closed.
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
QWidget* pickerContent(ZeryaSheet& sheet, std::shared_ptr<std::optional<SendableTemplate>> chosen,
                       TemplateSending sending)
{
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("templatePicker"));
    auto* layout = new QVBoxLayout(content);
    // Started without being awaited: a QCoro task runs at once up to its first suspension, so the
    // ring is already in the layout when the content is returned.
    loadPickerContent(QPointer<QWidget>(content), QPointer<ZeryaSheet>(&sheet), layout, std::move(chosen),
                      std::move(sending));
    return content;
}

} // namespace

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
    // Two lines of the body at most: with a line spacing of 16 the limit is 34 pixels and the rest
    // is cut off.
    body->setMaximumHeight(body->fontMetrics().lineSpacing() * 2 + 2);
    theme::ZeryaTheme::setTextRole(body, theme::TextRole::muted);
    texts->addWidget(body);
    h->addLayout(texts, 1);
    // The button does not measure the layout inside it, so its height is set here: three lines,
    // for the name and two of body, plus 16. A line spacing of 16 gives 64.
    row->setMinimumHeight(body->fontMetrics().lineSpacing() * 3 + 16);
    return row;
}

// The first six keys are present for each template. Footer, header and initialStage are added only
// when they have a value, so the receiver must take a missing key as none.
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
    const TemplateSending sending = TemplateSending::of(app.session);
    SheetBuilder builder = [chosen, sending](ZeryaSheet& sheet) { return pickerContent(sheet, chosen, sending); };
    co_await showZeryaSheet(context, builder, options);
    // Stops when the sheet was dismissed without a choice, or when the context was destroyed while
    // it was open and no longer offers a place for the second sheet.
    if (!*chosen || !guard)
        co_return;
    ScreenArgs args;
    args.context = app;
    args.params = sendSheetParams(**chosen, tenantId, stageName);
    co_await openSheet(QStringLiteral("SendTemplateSheet"), std::move(args), guard);
}

} // namespace zerya::ui
