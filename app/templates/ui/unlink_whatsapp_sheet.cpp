/*
 * Builds the content of the sheet that asks for confirmation before a WhatsApp account is
 * unlinked. Two results leave it by separate ways: the sheet closes with true or false according
 * to the button, and the typed text is written to a string shared with the caller.
 */
#include "templates/ui/unlink_whatsapp_sheet.h"

#include "common/theme/zerya_theme.h"
#include "templates/ui/whatsapp_admin_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

// Returns a function that runs later, when the sheet wants its content, so both arguments are
// moved into it. The string pointer must not be null, as each edit writes through it.
SheetBuilder UnlinkWhatsappSheet::builder(QString tenantId, std::shared_ptr<QString> typed)
{
    return [tenantId = std::move(tenantId), typed = std::move(typed)](ZeryaSheet& sheet) -> QWidget* {
        // Created without a parent; the caller of the function has to take ownership.
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("unlinkDialog"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        column->addWidget(waText(QStringLiteral("Délier ce compte WhatsApp ?"), content,
                                 QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::title)));
        column->addWidget(waNote(QStringLiteral("Dès la validation, plus aucun message de ce numéro n'arrivera dans "
                                                "Zerya, et vos agents ne pourront plus répondre. Vos discussions déjà "
                                                "reçues restent en place."),
                                 content, theme::text::label));
        const QString label = QStringLiteral("Tapez « %1 » pour confirmer").arg(tenantId);
        column->addWidget(waText(label, content, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
        auto* field = new QLineEdit(content);
        field->setObjectName(QStringLiteral("unlinkConfirmation"));
        field->setAccessibleName(label);
        // Stored exactly as typed, without trimming. Until the first edit the string keeps the
        // value the caller gave it.
        QObject::connect(field, &QLineEdit::textChanged, content, [typed](const QString& text) { *typed = text; });
        column->addWidget(field);
        // Delayed until control returns to the event loop, because the content is not yet placed
        // in the sheet here. If the field is destroyed first, the call is dropped.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Annuler"), content);
        cancel->setObjectName(QStringLiteral("unlinkCancel"));
        theme::ZeryaTheme::makeTextButton(cancel);
        // The sheet is also the context of the connection, so the captured reference is not used
        // after the sheet is gone.
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(false); });
        buttons->addWidget(cancel);
        auto* confirm = new QPushButton(QStringLiteral("Délier"), content);
        confirm->setObjectName(QStringLiteral("unlinkConfirm"));
        theme::ZeryaTheme::makeFilled(confirm);
        QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(true); });
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        return content;
    };
}

} // namespace zerya::ui
