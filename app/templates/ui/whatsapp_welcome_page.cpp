/*
 * Lays out a fixed, scrollable page in one constructor: a heading, a list of things to prepare,
 * then two buttons. The page holds no state and does no work of its own. The first button runs
 * onStart and the second onCheckAgain, so what gets opened or checked is decided by whoever builds
 * the page.
 */
#include "templates/ui/whatsapp_welcome_page.h"

#include "common/theme/zerya_theme.h"
#include "templates/ui/whatsapp_admin_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/pages/page_body.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

WhatsappWelcomePage::WhatsappWelcomePage(std::function<void()> onStart, std::function<void()> onCheckAgain,
                                         QWidget* parent)
    : QScrollArea(parent)
{
    // Lets the inner page follow the width of the scroll area, so its texts can wrap instead of
    // asking for a horizontal scroll bar.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("welcome"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    column->setSpacing(theme::space::s);
    column->addWidget(waIcon(u"chat", theme::whatsappGreen(), 64, page), 0, Qt::AlignHCenter);
    auto* title = waText(QStringLiteral("Recevez vos messages WhatsApp dans Zerya"), page,
                         QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(
        waText(QStringLiteral("Vos clients vous écrivent sur WhatsApp ; votre équipe répond depuis un seul "
                              "endroit, sur un numéro officiel, et rien ne se perd. Comptez dix minutes, "
                              "une seule fois."),
               page, QStringLiteral("font-size: %1px;").arg(theme::text::body)));
    column->addWidget(waSectionTitle(QStringLiteral("À avoir sous la main"), page));

    struct Point {
        const char16_t* icon;
        QString title;
        QString text;
    };
    // Shown in this order. A new entry here needs nothing else, as the loop below builds a row
    // from each Point.
    const QList<Point> points{
        {u"phone_android", QStringLiteral("Un numéro libre de WhatsApp"),
         QStringLiteral("S'il est déjà utilisé dans l'application WhatsApp de votre téléphone, supprimez-y d'abord le "
                        "compte. C'est la cause d'échec la plus fréquente, et Meta ne l'explique pas.")},
        {u"sms", QStringLiteral("Le téléphone à portée de main"),
         QStringLiteral("Meta enverra un code par SMS ou par appel sur ce numéro.")},
        {u"badge", QStringLiteral("Le nom exact de votre entreprise"),
         QStringLiteral("C'est ce que verront vos clients. Meta l'examine : il doit correspondre à votre activité "
                        "réelle, pas à un surnom.")},
        {u"credit_card", QStringLiteral("Une carte bancaire"),
         QStringLiteral("Meta facture les conversations à votre entreprise. Les premières de chaque mois sont "
                        "gratuites.")},
    };
    for (const Point& point : points) {
        auto* row = new QHBoxLayout;
        // The colour is given as a pointer to a ThemeData member rather than as a value, unlike
        // the green of the icon at the top.
        row->addWidget(waIcon(point.icon, &theme::ThemeData::onSurface, 22, page), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(
            waText(point.title, page, QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::body)));
        texts->addWidget(waNote(point.text, page, theme::text::label));
        row->addLayout(texts, 1);
        column->addLayout(row);
    }

    auto* start = new QPushButton(icons::icon(u"open_in_new", theme::onBrandRed(), 18),
                                  QStringLiteral("Commencer le raccordement"), page);
    start->setObjectName(QStringLiteral("startButton"));
    // The two-string arg() fills %1 and %2 in one pass; each later arg() takes the lowest marker
    // left, so the radius lands in %3 and the paddings in %4 and %5. Changing the order of the
    // calls would swap the values.
    start->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; "
                                        "padding: %4px %5px; font-weight: 600; }")
                             .arg(theme::css(theme::whatsappGreen()), theme::css(theme::onBrandRed()))
                             .arg(theme::radius::m)
                             .arg(theme::space::m)
                             .arg(theme::space::l));
    // The callback is moved into the connection, which runs it on each click and ends with the
    // button or this page. It must hold a function, since calling an empty std::function throws.
    connect(start, &QPushButton::clicked, this, std::move(onStart));
    column->addWidget(start);
    column->addWidget(waNote(QStringLiteral("La page s'ouvre dans votre navigateur — le parcours de Meta l'exige. "
                                            "Connectez-vous avec ce même compte Zerya, puis revenez ici : votre fiche "
                                            "d'entreprise sera modifiable directement."),
                             page, theme::text::hint));
    auto* done = new QPushButton(icons::icon(u"refresh", theme::brandRed(), 18),
                                 QStringLiteral("J'ai terminé — vérifier"), page);
    done->setObjectName(QStringLiteral("checkAgainButton"));
    theme::ZeryaTheme::makeTextButton(done);
    connect(done, &QPushButton::clicked, this, std::move(onCheckAgain));
    column->addWidget(done, 0, Qt::AlignHCenter);
    column->addStretch();
    // Done last because QScrollArea wants the widget's layout in place before setWidget(); it then
    // owns the widget it is given.
    setWidget(readableColumn(page, this));
}

} // namespace zerya::ui
