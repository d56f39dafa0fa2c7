/*
 * Creates a refresh button and a hidden progress ring under the same parent, leaving their
 * placement to the caller, and lets setOccupe swap one for the other.
 */
#include "clientbase/ui/parc/bouton_releve.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"

#include <QToolButton>

namespace zerya::ui {

// Null pointers are skipped, so a default-built BoutonReleve can be called too.
void BoutonReleve::setOccupe(bool occupe) const
{
    if (bouton) {
        bouton->setVisible(!occupe);
        bouton->setEnabled(!occupe);
    }
    if (anneau)
        anneau->setVisible(occupe);
}

BoutonReleve boutonReleve(QWidget* parent, const QString& nom)
{
    BoutonReleve r;
    r.bouton = new QToolButton(parent);
    r.bouton->setObjectName(nom);
    r.bouton->setAutoRaise(true);
    r.bouton->setIconSize(QSize(22, 22));
    r.bouton->setToolTip(QStringLiteral("Refaire le relevé"));
    r.bouton->setCursor(Qt::PointingHandCursor);
    // The button pointer is captured by value because `r` is a local that is returned.
    theme::ZeryaTheme::follow(r.bouton, [b = r.bouton] {
        b->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    r.anneau = new ProgressRing(18, 2, parent);
    r.anneau->setObjectName(nom + QStringLiteral("Anneau"));
    r.anneau->setColor(theme::onBrandRed());
    r.anneau->hide();
    return r;
}

} // namespace zerya::ui
