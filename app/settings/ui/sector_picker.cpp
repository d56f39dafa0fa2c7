/*
 * Lets an administrator choose the workspace's trade from a sheet and has the choice recorded.
 * choisirSecteur() drives the exchange: it checks the caller, fetches the sectors, filters and
 * sorts them with sectorChoices(), shows the sheet and writes the answer. The rows carry no state;
 * a tap closes the sheet with a sector id, or with an empty string to remove the trade. A sheet
 * closed without an answer must stay distinct from that empty string, as the first changes
 * nothing.
 */
#include "settings/ui/sector_picker.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/business_sector_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

using models::BusinessSector;

namespace {

// The chosen row's icon in the brand red, the others' in the hint colour;
// a muted row has its texts in the hint colour too.
QWidget* sectorRow(const QString& objectName, QStringView icon, bool checked, const QString& title,
                   const QString& subtitle, bool muted, std::function<void()> onTap)
{
    // Created without a parent; the layout it is added to gives it one. The labels inside let
    // mouse events through, because otherwise they would take the tap and the button would never
    // emit clicked.
    auto* row = new QToolButton;
    row->setObjectName(objectName);
    row->setAutoRaise(true);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    auto* glyph = new QLabel(row);
    // The view doesn't own its characters, and the theme callback outlives this call, so it needs
    // a QString of its own.
    const QString glyphName = icon.toString();
    theme::ZeryaTheme::follow(glyph, [glyph, glyphName, checked] {
        icons::setGlyph(glyph, glyphName, checked ? theme::brandRed() : theme::ZeryaTheme::current().hint, 24);
    });
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(glyph);
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(title, row);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    theme::ZeryaTheme::styleWith(name, [muted](const theme::ThemeData& t) {
        return QStringLiteral("font-weight: 600; color: %1;").arg(theme::css(muted ? t.hint : t.onSurface));
    });
    text->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, row);
        sub->setObjectName(QStringLiteral("sectorSubtitle"));
        sub->setWordWrap(true);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        theme::ZeryaTheme::styleWith(sub, [muted](const theme::ThemeData& t) {
            return QStringLiteral("font-size: %1px; color: %2;")
                .arg(theme::text::hint)
                .arg(theme::css(muted ? t.hint : t.onSurface));
        });
        text->addWidget(sub);
    }
    h->addLayout(text, 1);
    if (checked) {
        auto* check = new QLabel(row);
        check->setObjectName(QStringLiteral("sectorCheck"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        icons::setGlyph(check, u"check_circle", theme::brandRed(), 22);
        h->addWidget(check);
    }
    // A tool button sizes itself from its own text and icon, both unset here, and not from a
    // layout put inside it. Without this minimum the row could be squeezed below its labels.
    row->setMinimumHeight(h->sizeHint().height());
    QObject::connect(row, &QToolButton::clicked, row, std::move(onTap));
    return row;
}

} // namespace

// The test for an empty current id keeps a withdrawn sector without an id from passing as the
// current one. With A active, B withdrawn and current, and C withdrawn, the result holds A and B.
QList<BusinessSector> sectorChoices(QList<BusinessSector> all, const QString& currentSectorId)
{
    QList<BusinessSector> kept;
    for (const BusinessSector& s : all)
        if (s.active || (!currentSectorId.isEmpty() && s.id == currentSectorId))
            kept << s;
    // Order comes first: "Zoo" with order 1 stands before "Art" with order 2. Names compare by
    // character code, not by language rules, so "École" comes after "Vente". Full ties keep the
    // order they came in.
    std::stable_sort(kept.begin(), kept.end(), [](const BusinessSector& a, const BusinessSector& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return kept;
}

QString sectorModuleLabel(const QString& key)
{
    if (key == u"formation")
        return QStringLiteral("Centre de formation — promotions, inscriptions, présences, attestations");
    return key;
}

// The arguments other than the widget are taken by value because the coroutine goes on after its
// caller has returned, when references could dangle.
QCoro::Task<void> choisirSecteur(QWidget* context, std::optional<models::AppUser> caller, QString currentSectorId,
                                 QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
{
    if (!caller || !caller->isAdmin()) {
        SnackBar::failure(context, ui::texts::reserveAdministrateur());
        co_return;
    }
    const data::BusinessSectorRepository repository(std::move(documents));
    const Attempt<QList<BusinessSector>> all = co_await attempt(context, repository.fetchAll());
    if (!all) {
        SnackBar::failure(context, failureText(all.error()));
        co_return;
    }
    const QList<BusinessSector> sectors = sectorChoices(*all, currentSectorId);

    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.backgroundColor = theme::ZeryaTheme::current().surface;
    // The builder owns copies of the list and the id, so it doesn't depend on this frame's
    // variables once it has been moved into the sheet call.
    SheetBuilder builder = [sectors, currentSectorId](ZeryaSheet& sheet) -> QWidget* {
        // The sheet scrolls it.
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("sectorPicker"));
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
        auto* title = new QLabel(QStringLiteral("Votre métier"), body);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        v->addWidget(title);
        auto* intro = new QLabel(QStringLiteral("Zerya ajoute des écrans faits pour votre activité. Un centre de "
                                                "formation gère des promotions et des présences ; une boutique n'en "
                                                "a jamais besoin."),
                                 body);
        intro->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(intro, theme::TextRole::muted);
        v->addWidget(intro);
        if (sectors.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("Aucun métier n'est proposé pour l'instant. Contactez-nous : la "
                                                   "liste est en cours de constitution."),
                                    body);
            none->setObjectName(QStringLiteral("sectorNoChoice"));
            none->setWordWrap(true);
            v->addWidget(none);
        }
        ZeryaSheet* s = &sheet;
        for (const BusinessSector& sector : sectors) {
            const bool current = sector.id == currentSectorId;
            QStringList labels;
            for (const QString& key : sector.modules)
                labels << sectorModuleLabel(key);
            // Sorted after the keys have become labels, so the order follows the words on screen.
            labels.sort();
            const QString id = sector.id;
            v->addWidget(sectorRow(QStringLiteral("sectorRow_") + id,
                                   sector.modules.contains(QStringLiteral("formation")) ? u"school" : u"storefront",
                                   current, sector.name, labels.join(QStringLiteral(" · ")), false,
                                   [s, id] { s->pop(id); }));
        }
        // Offered only when there is a trade to remove. It doesn't depend on the list above, so it
        // is there even if that list is empty.
        if (!currentSectorId.isEmpty()) {
            v->addWidget(theme::ZeryaTheme::divider(body));
            v->addWidget(sectorRow(QStringLiteral("sectorNone"), u"remove_circle_outline", false,
                                   QStringLiteral("Aucun métier particulier"),
                                   QStringLiteral("Les écrans spécialisés disparaîtront."), true,
                                   [s] { s->pop(QString()); }));
        }
        v->addStretch(1);
        return body;
    };
    const QVariant chosen = co_await guarded(context, showZeryaSheet(context, std::move(builder), options));
    // An invalid variant means no choice. The removal row answers with an empty string, which is
    // still a valid variant and must go on to the write; testing the text for emptiness here would
    // turn removal into a cancel.
    if (!chosen.isValid())
        co_return;
    const QString sectorId = chosen.toString();
    const Attempt<void> set = co_await attempt(context, repository.setTenantSector(tenantId, sectorId));
    if (!set) {
        SnackBar::failure(context, failureText(set.error()));
        co_return;
    }
    SnackBar::success(context, sectorId.isEmpty() ? QStringLiteral("Métier retiré.")
                                                  : QStringLiteral("Métier enregistré — vos écrans viennent de "
                                                                   "s'ajuster."));
}

} // namespace zerya::ui
