/*
 * Offers a library of ready-made templates in a sheet, grouped by family and searchable, and opens
 * the composer on a copy of the chosen one. The constructor draws the waiting state and starts
 * charger, which fills the entries or the failure text. Every later change, from loading, typing
 * or opening a card, sets a field and then calls redessiner, which rebuilds the list from those
 * fields alone. When the composer reports a creation, reprendre closes the sheet with true, and
 * that value is what show gives back to its caller.
 */
#include "templates/ui/modeles_predefinis_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/modele_partage_repository.h"
#include "templates/ui/template_composer_screen.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zerya::ui {

namespace {

// The tile of one library entry; a click anywhere on it toggles its card.
class LibraryTile : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    // onTap redraws the list and so discards this very tile while its handler is running;
    // redessiner therefore defers the deletion, and nothing here may follow the call that relies
    // on the tile still being shown.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

QLabel* libraryText(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Plain text keeps Qt from reading library content as rich text, so a "<b>" in a template
    // appears as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// At most `lines` lines of the text, the last cut with an ellipsis.
QString fitLines(const QString& text, const QFontMetrics& metrics, int width, int lines)
{
    // Measures the text as one long line whose width is that of all the lines together: 4 lines of
    // 360 pixels give a budget of 1440, past which the ellipsis falls.
    const QString elided = metrics.elidedText(text, Qt::ElideRight, width * lines);
    return elided;
}

} // namespace

// Completes when the sheet closes. The result is true after a creation and none when the sheet was
// closed without a value, so callers can tell the two apart.
QCoro::Task<std::optional<bool>> ModelesPredefinisSheet::show(QWidget* from, state::AppContext context)
{
    // The builder keeps its own copy of the context, and the sheet passed in is the one the new
    // widget later closes through m_sheet.
    SheetBuilder builder = [context](ZeryaSheet& sheet) -> QWidget* {
        return new ModelesPredefinisSheet(sheet, context);
    };
    SheetOptions options;
    options.closeButton = false; // the header has its own
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant result = co_await showZeryaSheet(from, builder, options);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

// Groups follow the order of famillesModeles, not that of the entries. An entry whose famille
// matches no key there appears in no group, and a family left without matches is dropped, so an
// empty result means there is nothing to show.
QList<ModelesPredefinisSheet::Groupe> ModelesPredefinisSheet::parFamille(const QList<models::ModelePartage>& entrees,
                                                                        const QString& recherche)
{
    QList<Groupe> out;
    for (const models::FamilleModele& famille : models::famillesModeles()) {
        Groupe groupe{famille.libelle, {}};
        for (const models::ModelePartage& e : entrees) {
            // The search looks at four texts, so an entry can match on its id or its preview even
            // when its title does not contain the words.
            if (e.famille == famille.cle && ZeryaSearchField::correspond(recherche, {e.titre, e.usage, e.id, e.apercu()}))
                groupe.entrees << e;
        }
        // Stable, so entries with the same ordre keep the order they came in: A, B and C with
        // ordre 2, 1 and 1 come out as B, C, A.
        std::stable_sort(groupe.entrees.begin(), groupe.entrees.end(),
                         [](const models::ModelePartage& a, const models::ModelePartage& b) { return a.ordre < b.ordre; });
        if (!groupe.entrees.isEmpty())
            out << groupe;
    }
    return out;
}

ModelesPredefinisSheet::ModelesPredefinisSheet(ZeryaSheet& sheet, state::AppContext context, QWidget* parent)
    : QWidget(parent), m_sheet(sheet), m_context(context)
{
    setObjectName(QStringLiteral("modelesPredefinisSheet"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, theme::space::l);
    root->addWidget(new SheetHeader(QStringLiteral("Modèles prédéfinis"), {}, {}, SheetHeader::standardInsets(), this));

    auto* body = new QWidget(this);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    lay->setSpacing(theme::space::s);
    root->addWidget(body);
    auto* hint = libraryText(QStringLiteral("Des modèles déjà approuvés, prêts à reprendre. Le texte reste modifiable ; "
                                            "le vôtre repartira en approbation chez Meta sous votre propre nom."),
                             QStringLiteral("predefinisIntro"), body);
    theme::ZeryaTheme::setTextRole(hint, theme::TextRole::hint);
    lay->addWidget(hint);
    // An empty slot holds the search field's place between the hint and the list until charger
    // knows whether one is needed. Being outside m_list, the field also survives the redraw each
    // keystroke causes, and keeps its focus.
    m_searchSlot = new QVBoxLayout;
    lay->addLayout(m_searchSlot);
    m_list = new QVBoxLayout;
    m_list->setSpacing(theme::space::s);
    lay->addLayout(m_list);
    root->addStretch(1);

    // Drawn before loading starts, so the ring is there while the fetch is pending; charger draws
    // again once the answer is in.
    redessiner();
    charger();
}

// Runs once, from the constructor: a second run would add another search field to the slot.
QCoro::Task<void> ModelesPredefinisSheet::charger()
{
    const data::ModelePartageRepository repository;
    const Attempt<QList<models::ModelePartage>> entrees = co_await attempt(this, repository.fetch());
    // Cleared on failure as well as on success, otherwise the ring would stay and the failure text
    // would not be reached.
    m_loading = false;
    // A failure leaves the list empty, which leads redessiner to the branch that shows m_failure;
    // a success resets m_failure, so at most one of the two has content.
    m_entrees = entrees ? *entrees : QList<models::ModelePartage>();
    m_failure = entrees ? std::nullopt : std::optional<QString>(failureText(entrees.error()));
    // A short library can be read at a glance: 5 entries get no search field, 6 do.
    if (m_entrees.size() > 5) {
        m_search = new ZeryaSearchField(
            [this](const QString& text) {
                m_recherche = text;
                redessiner();
            },
            QStringLiteral("Facture, rappel, relance…"), QMargins(), {}, this);
        m_search->setObjectName(QStringLiteral("predefinisRecherche"));
        m_searchSlot->addWidget(m_search);
    }
    redessiner();
}

// Draws one of three states: the ring while loading, an icon with a message when no group is left,
// or the groups. It needs m_searchSlot and m_list to exist and keeps nothing from the previous
// drawing.
void ModelesPredefinisSheet::redessiner()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now: the click that redraws may still be running in it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (m_loading) {
        auto* ring = new ProgressRing(28, 3, this);
        ring->setObjectName(QStringLiteral("predefinisChargement"));
        m_list->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    // These groups are local copies that end with this function, so whatever a card needs later
    // must be copied out of its entry.
    const QList<Groupe> groupes = parFamille(m_entrees, m_recherche);
    if (groupes.isEmpty()) {
        auto* icon = new QLabel(this);
        theme::ZeryaTheme::follow(icon,
                                  [icon, glyph = QStringView(m_failure ? u"cloud_off" : u"library_books").toString()] {
                                      icons::setGlyph(icon, glyph, theme::ZeryaTheme::current().hint, 48);
                                  });
        m_list->addWidget(icon, 0, Qt::AlignHCenter);
        QString text;
        // The order decides the message: a failure comes before the search, and the search before
        // an empty library. The text is trimmed first, so a search of blanks alone does not count
        // as one.
        if (m_failure)
            text = *m_failure;
        else if (!m_recherche.trimmed().isEmpty())
            text = QStringLiteral("Aucun modèle ne correspond à cette recherche.");
        else
            text = QStringLiteral("La bibliothèque est vide pour l'instant.\n\nLes modèles proposés y apparaîtront dès "
                                  "que la maison mère en aura mis à disposition.");
        auto* label = libraryText(text, QStringLiteral("predefinisVide"), this);
        label->setAlignment(Qt::AlignCenter);
        m_list->addWidget(label);
        return;
    }
    for (const Groupe& groupe : groupes) {
        auto* section = libraryText(groupe.libelle.toUpper(), QStringLiteral("predefinisFamille"), this);
        theme::ZeryaTheme::setTextRole(section, theme::TextRole::hint);
        section->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600; padding-top: %2px;")
                                   .arg(theme::text::caption)
                                   .arg(theme::space::s));
        m_list->addWidget(section);
        for (const models::ModelePartage& e : groupe.entrees)
            m_list->addWidget(carte(e, this));
    }
}

// Builds a card closed or open according to m_ouverte. A closed one stops after its tile; an open
// one adds the preview and the button that starts a copy.
QWidget* ModelesPredefinisSheet::carte(const models::ModelePartage& entree, QWidget* parent)
{
    const bool ouverte = m_ouverte == entree.id;
    const models::WhatsAppTemplate modele = entree.modele();

    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("predefini_") + entree.id);
    // Named by object, since a plain QFrame selector would also put the border round the labels
    // inside, QLabel being a QFrame.
    theme::ZeryaTheme::styleWith(card, [id = entree.id](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#predefini_%1 { border: 1px solid %2; border-radius: %3px; }")
            .arg(id, theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);

    auto* tile = new LibraryTile(card);
    tile->setObjectName(QStringLiteral("predefiniTuile"));
    tile->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    auto* titre = libraryText(entree.titre, QStringLiteral("predefiniTitre"), tile);
    titre->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(titre);
    // The preview text stands in when the entry has no usage, so the line under the title is not
    // left blank needlessly.
    const QString sousTitre = entree.usage.isEmpty() ? entree.apercu() : entree.usage;
    // Opening the card doubles the room for this text, from a budget of 1440 pixels to 2880.
    auto* sub = libraryText(fitLines(sousTitre, fontMetrics(), 360, ouverte ? 8 : 4), QStringLiteral("predefiniSousTitre"),
                            tile);
    theme::ZeryaTheme::setTextRole(sub, theme::TextRole::caption);
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto* arrow = new QLabel(tile);
    theme::ZeryaTheme::follow(arrow,
                              [arrow, glyph = QStringView(ouverte ? u"expand_less" : u"expand_more").toString()] {
                                  icons::setGlyph(arrow, glyph, theme::ZeryaTheme::current().hint, 22);
                              });
    h->addWidget(arrow);
    // Copied because the entry is only a reference into redessiner's groups, gone long before the
    // click.
    const QString id = entree.id;
    tile->onTap = [this, id] {
        // A single id is remembered, so one card at most is open: with "a" open, a click on "b"
        // closes "a" and opens "b", and a second click on "b" empties the id and closes it.
        m_ouverte = m_ouverte == id ? QString() : id;
        redessiner();
    };
    v->addWidget(tile);
    if (!ouverte)
        return card;

    auto* preview = new QFrame(card);
    preview->setObjectName(QStringLiteral("predefiniApercu"));
    theme::ZeryaTheme::styleWith(preview, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#predefiniApercu { background: %1; border-radius: %2px; }")
            .arg(theme::css(t.inputFill))
            .arg(theme::radius::l);
    });
    auto* pv = new QVBoxLayout(preview);
    pv->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    if (const auto header = modele.headerText()) {
        auto* l = libraryText(*header, QStringLiteral("predefiniEntete"), preview);
        l->setStyleSheet(QStringLiteral("font-weight: 600;"));
        pv->addWidget(l);
    }
    pv->addWidget(libraryText(modele.bodyText(), QStringLiteral("predefiniCorps"), preview));
    // The footer is also tested for being empty, so that a blank one adds no label and no gap
    // under the body.
    if (const auto footer = modele.footerText(); footer && !footer->isEmpty()) {
        auto* l = libraryText(*footer, QStringLiteral("predefiniPied"), preview);
        theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
        pv->addWidget(l);
    }
    const QStringList boutons = modele.buttonLabels();
    if (!boutons.isEmpty()) {
        auto* chips = new QHBoxLayout;
        for (const QString& b : boutons) {
            auto* chip = new QLabel(b, preview);
            chip->setObjectName(QStringLiteral("predefiniBouton"));
            // Each arg call fills the lowest number still present, wherever it stands, so the
            // values follow the numbers and not the text: colour first, for both places marked 1,
            // then font size, radius, vertical and horizontal padding.
            chip->setStyleSheet(QStringLiteral("font-size: %2px; color: %1; border: 1px solid %1; border-radius: %3px; "
                                               "padding: %4px %5px;")
                                    .arg(theme::css(theme::brandRed()))
                                    .arg(theme::text::hint)
                                    .arg(theme::radius::xl)
                                    .arg(theme::space::xxs)
                                    .arg(theme::space::s));
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        pv->addLayout(chips);
    }
    v->addWidget(preview);

    auto* row = new QHBoxLayout;
    auto* meta = new QLabel(entree.categorie + QStringLiteral(" · ") + entree.langue, card);
    theme::ZeryaTheme::setTextRole(meta, theme::TextRole::hint);
    row->addWidget(meta, 1);
    auto* create = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 18), QStringLiteral("Créer comme celui-ci"),
                                   card);
    create->setObjectName(QStringLiteral("predefiniCreer"));
    theme::ZeryaTheme::makeFilled(create);
    // The connection owns this copy and loses it when a redraw deletes the button, so reprendre
    // takes its entry by value once more.
    const models::ModelePartage copie = entree;
    connect(create, &QPushButton::clicked, this, [this, copie] { reprendre(copie); });
    row->addWidget(create);
    v->addLayout(row);
    return card;
}

// Leaves the library sheet open underneath while the composer is in use, so giving up there brings
// the person back to the same list.
QCoro::Task<void> ModelesPredefinisSheet::reprendre(models::ModelePartage entree)
{
    const std::optional<models::WhatsAppTemplate> copie = entree.modele();
    QCoro::Task<std::optional<bool>> composing = TemplateComposerScreen::open(this, m_context, std::nullopt, copie);
    const std::optional<bool> created = co_await guarded(this, std::move(composing));
    // No answer counts as no creation, and the sheet then stays open for another choice. True
    // closes it and travels through the sheet's result to whoever awaits show.
    if (created.value_or(false))
        m_sheet.pop(true);
}

} // namespace zerya::ui
