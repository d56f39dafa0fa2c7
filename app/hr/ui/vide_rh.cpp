/*
 * Stacks the icon, title and text in one column inside a scroll area. Each widget is created with
 * a Qt parent, so deleting the returned box deletes all its content; without a parent argument,
 * the caller owns the box.
 */
#include "hr/ui/vide_rh.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {
constexpr int kVideRhIcone = 64;
} // namespace

QWidget* videRh(QStringView icone, const QString& titre, const QString& texte, QWidget* parent)
{
    auto* zone = new QScrollArea(parent);
    zone->setObjectName(QStringLiteral("rhVide"));
    zone->setFrameShape(QFrame::NoFrame);
    // Makes the column follow the box's width, so the word-wrapped labels break their lines to
    // fit; the horizontal scroll bar is off.
    zone->setWidgetResizable(true);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* corps = new QWidget(zone);
    corps->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(corps);
    col->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    col->setSpacing(theme::space::m);
    // This stretch and the equal one at the end share the spare height, which centres the group;
    // in a short window both shrink to nothing.
    col->addStretch(1);
    // An invalid colour is the theme's hint colour, kept across theme changes.
    col->addWidget(icons::glyphLabel(icone, QColor(), kVideRhIcone, corps), 0, Qt::AlignHCenter);

    auto* t = new QLabel(titre, corps);
    t->setObjectName(QStringLiteral("rhVideTitre"));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(t, theme::TextRole::title);
    col->addWidget(t);

    auto* p = new QLabel(texte, corps);
    p->setObjectName(QStringLiteral("rhVideTexte"));
    p->setAlignment(Qt::AlignCenter);
    p->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(p, theme::TextRole::muted);
    col->addWidget(p);
    col->addStretch(1);

    zone->setWidget(corps);
    zone->viewport()->setAutoFillBackground(false);
    return zone;
}

} // namespace zerya::ui
