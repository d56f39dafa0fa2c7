/*
 * Builds one line of the account screen from an ExigenceMeta: the etat string picks an icon and a
 * colour, and the texts and an optional link button are stacked beside it. Everything happens in
 * the constructor and the row keeps no copy of the model, so a changed requirement needs a new
 * row.
 */
#include "templates/ui/whatsapp_requirement_row.h"

#include "common/theme/zerya_theme.h"
#include "templates/ui/whatsapp_admin_parts.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

WhatsappRequirementRow::WhatsappRequirementRow(const models::ExigenceMeta& exigence,
                                               std::function<void(const QString&)> onOpen, QWidget* parent)
    : QWidget(parent)
{
    // These defaults stand for a state that matches none of the three strings below, so an unknown
    // or empty etat shows a grey help icon instead of failing.
    const char16_t* icon = u"help_outline";
    QColor colour = theme::neutralGrey();
    if (exigence.etat == QLatin1String("ok")) {
        icon = u"check_circle";
        colour = theme::successGreen();
    } else if (exigence.etat == QLatin1String("attente")) {
        icon = u"hourglass_top";
        colour = theme::warningOrange();
    } else if (exigence.etat == QLatin1String("manquant")) {
        icon = u"error";
        colour = theme::brandRed();
    }
    setObjectName(QStringLiteral("requirement"));
    setProperty("etat", exigence.etat);
    auto* rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    rowLayout->addWidget(waIcon(icon, colour, 22, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        waText(exigence.titre, this, QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::body)));
    texts->addWidget(waNote(exigence.texte, this, theme::text::label));
    // The markers are filled by number, not by place: the colour goes to %1 and the size to %2,
    // although %2 comes first in the text.
    if (!exigence.detail.isEmpty())
        texts->addWidget(waText(exigence.detail, this,
                                QStringLiteral("font-size: %2px; font-style: italic; color: %1;")
                                    .arg(theme::css(colour))
                                    .arg(theme::text::hint)));
    if (!exigence.lien.isEmpty()) {
        auto* open = new QPushButton(icons::icon(u"open_in_new", theme::brandRed(), 16),
                                     exigence.libelleLien.isEmpty() ? QStringLiteral("Ouvrir la page Meta")
                                                                    : exigence.libelleLien,
                                     this);
        theme::ZeryaTheme::makeTextButton(open);
        // Copied because the click comes long after the constructor, when the exigence reference
        // may no longer be valid.
        const QString lien = exigence.lien;
        connect(open, &QPushButton::clicked, this, [onOpen = std::move(onOpen), lien] { onOpen(lien); });
        texts->addWidget(open, 0, Qt::AlignLeft);
    }
    rowLayout->addLayout(texts, 1);
}

} // namespace zerya::ui
