/*
 * Shows the form for writing an ad, the texts that come back and their visuals, and passes what
 * the user does to an AdCopyWriter that holds the state. Control runs in a loop: a click calls the
 * writer, the writer signals, and refresh() or one of the rebuild methods redraws from its state.
 * The typed texts are the exception: they live in the fields and are read when an operation
 * starts. At the end the texts are handed to the campaign composer or the video studio.
 */
#include "campaigns/ui/ad_copy_screen.h"

#include "base/guarded_await.h"
#include "campaigns/ui/studio_parts.h"
#include "catalogue/data/catalog_repository.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace zerya::ui {

namespace {

// The small pieces of "Écrire une annonce": its cards, notes and fields.

// A multi-line field at least minLines high that grows with its text
// (maxLines 0: without limit).
QPlainTextEdit* adGrowingEdit(const QString& name, int minLines, int maxLines, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    // Tab moves on to the next field instead of being typed, so the form can be crossed from the
    // keyboard.
    edit->setTabChangesFocus(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    growWithLines(edit, minLines, maxLines);
    return edit;
}

// In the theme's primary colour.
QLabel* adIcon(QStringView name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The colour is named by a member pointer and not by its value, which differs from one theme
    // to the next.
    studioGlyph(label, name, size, &theme::ThemeData::primary);
    return label;
}

QFrame* adCard(const QString& name, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    studioCardStyle(card, name, theme::radius::xl);
    return card;
}

QString adTitleStyle()
{
    // Size and weight only: the colour is left to whatever the label inherits.
    return QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::subtitle);
}

// Colours of their own, the same in both themes.
QString adColouredStyle(const QColor& colour)
{
    return QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::label).arg(theme::css(colour));
}

// The grey notes under a field, in the grey of the theme of the moment.
QLabel* adNote(QLabel* label)
{
    // The style is a function of the theme and not a finished string, so it can be worked out
    // again for another theme.
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::label).arg(theme::css(t.hint));
    });
    return label;
}

// Shows the picture of the URL in the label, at most width wide; failed()
// runs instead when it cannot be had.
void adShowPicture(QLabel* label, const QString& url, int width, std::function<void()> failed)
{
    // There is nothing to fetch, so failed() runs at once, before this function returns. A caller
    // must therefore have its label fully set up before calling.
    if (url.isEmpty()) {
        failed();
        return;
    }
    services::ImageCache::instance().fetch(QUrl(url), width, label,
                                           [label, failed = std::move(failed)](const QImage& image) {
                                               if (image.isNull()) {
                                                   failed();
                                                   return;
                                               }
                                               // Removes what held the place of the picture, a text
                                               // or a minimum height. The pixmap goes in last,
                                               // because a QLabel holds one content at a time and a
                                               // later setText() would drop it.
                                               label->setText(QString());
                                               label->setMinimumHeight(0);
                                               label->setPixmap(QPixmap::fromImage(image));
                                           });
}

// Width and height of the media tile. Its picture is requested at twice this width, 164, in
// showMediaTile().
constexpr int kAdTileSide = 82;
// The width requested from the image cache for each composed visual.
constexpr int kAdVisualWidth = 560;
constexpr int kAdCopiedMs = 2000;

std::optional<AdCopyScreen::PickedFile> adSystemFilePicker(QWidget* parent, const QStringList& extensions)
{
    // Turns the extensions into one dialog filter: jpg and png give "Images et vidéos (*.jpg
    // *.png)".
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    const QString filter = QStringLiteral("Images et vidéos (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir une image ou une vidéo"),
                                                      QString(), filter);
    // A cancelled dialog gives an empty path, passed on as no choice at all and not as a file
    // without a name.
    if (path.isEmpty())
        return std::nullopt;
    // The file is not read here: its base name and its path are passed on, and the middle member
    // stays empty.
    return AdCopyScreen::PickedFile{QFileInfo(path).fileName(), {}, path};
}

} // namespace

AdCopyScreen::AdCopyScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("adCopyScreen"));
    // Created before the page, because the widgets built below connect their clicks to it and
    // refresh() reads its state. This screen is its parent and so deletes it.
    m_writer = new state::AdCopyWriter({m_deps.tenantId, m_deps.repository, m_deps.loadBranches, m_deps.upload,
                                        m_deps.deleteMedia},
                                       this);
    // The four signals are connected before the first load starts, so no answer can be missed. The
    // first three redraw from the state; copyReceived alone brings texts to put into the fields.
    connect(m_writer, &state::AdCopyWriter::changed, this, &AdCopyScreen::refresh);
    connect(m_writer, &state::AdCopyWriter::branchesLoaded, this, &AdCopyScreen::rebuildBranches);
    connect(m_writer, &state::AdCopyWriter::visualsChanged, this, &AdCopyScreen::rebuildVisuals);
    connect(m_writer, &state::AdCopyWriter::copyReceived, this, &AdCopyScreen::poser);
    // Without a source given by the caller, each call opens a new watch on the tenant's catalogue.
    // The id is captured by value, so the function does not depend on this screen.
    if (!m_deps.catalogue) {
        const QString tenantId = m_deps.tenantId;
        m_deps.catalogue = [tenantId] { return data::CatalogRepository(tenantId).watch(); };
    }
    // From here on pickFile can be called without a test, which joindre() relies on.
    if (!m_deps.pickFile)
        m_deps.pickFile = adSystemFilePicker;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Écrire une annonce"), {}, nullptr, m_deps.showBack, this);
    bar->followWorkspace(m_deps.context.tenant);
    // An empty std::function must not be connected: it would throw when the signal called it.
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);
    layout->addWidget(buildPage(), 1);
    // Has to follow buildPage(), since refresh() writes to the widgets created there without
    // testing the pointers. This first call sets the texts and the visibility that the builders
    // leave open.
    refresh();
    // Started last and not waited for: the page can be used while the branches load, and their row
    // stays hidden until there are some. The result arrives through the writer's signals, hence
    // the empty callback.
    QCoro::connect(m_writer->loadBranches(), this, [] {});
}

AdCopyScreen::~AdCopyScreen() = default;

// ---------------------------------------------------------------- layout

QWidget* AdCopyScreen::buildPage()
{
    // The whole form is one column inside a scroll area. Blocks that depend on the state are
    // created here once and then shown, hidden or relabelled by refresh(). The branch chips, the
    // visuals and the generate button are the parts that get replaced later, so pointers to those
    // must not be kept elsewhere.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    column->setSpacing(theme::space::m);

    column->addWidget(buildIntro(page));
    column->addWidget(wrappedText(QStringLiteral("Remplissez ce qui suit, puis touchez « Écrire les annonces ». Chaque "
                                                 "champ indique ce qu'il attend de vous."),
                                  page));

    // Article from the catalogue, or a description.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The exclusive group keeps one segment checked: clicking the one that is already checked does
    // not uncheck it.
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    // The order of the arg() calls matters: the first fills %1 to %3 with the three colours in one
    // go, then each number takes the lowest place left, %4 for the vertical padding and %5 for the
    // horizontal one.
    const auto segmentStyle = [](const theme::ThemeData& t) {
        return QStringLiteral("QPushButton { border: 1px solid %1; padding: %4px %5px; }"
                              "QPushButton:checked { background: %2; }"
                              "QPushButton:disabled { color: %3; }")
            .arg(theme::css(t.divider), theme::css(t.primaryContainer), theme::css(t.hint))
            .arg(theme::space::s)
            .arg(theme::space::l);
    };
    auto segment = [&](const QString& name, const QString& icon, const QString& label, bool article) {
        auto* button = new QPushButton(label, page);
        studioIcon(button, icon, 18, &theme::ThemeData::onSurface);
        button->setObjectName(name);
        button->setCheckable(true);
        theme::ZeryaTheme::styleWith(button, segmentStyle);
        m_modes->addButton(button);
        segments->addWidget(button);
        // Bound to clicked, which setChecked() does not emit, so refresh() can set the segments
        // without calling the writer again. The handler outlives buildPage() and therefore copies
        // article instead of referring to it.
        connect(button, &QPushButton::clicked, this, [this, article] { m_writer->setArticleMode(article); });
        return button;
    };
    m_articleSegment = segment(QStringLiteral("adModeArticle"), QStringLiteral("inventory_2"),
                               QStringLiteral("Un article"), true);
    m_describeSegment = segment(QStringLiteral("adModeDescribe"), QStringLiteral("edit"),
                                QStringLiteral("Décrire moi-même"), false);
    segments->addStretch(1);
    column->addLayout(segments);
    // Left empty here, as refresh() chooses the text by mode.
    m_modeHelp = adNote(wrappedText(QString(), page));
    m_modeHelp->setObjectName(QStringLiteral("adModeHelp"));
    column->addWidget(m_modeHelp);

    m_articleButton = new QPushButton(page);
    studioIcon(m_articleButton, u"search", 18, &theme::ThemeData::onSurface);
    m_articleButton->setObjectName(QStringLiteral("adArticle"));
    theme::ZeryaTheme::makeOutlined(m_articleButton);
    // Nothing is left to do when the coroutine ends: a choice has already gone to the writer,
    // whose signals bring the new state back.
    connect(m_articleButton, &QPushButton::clicked, this, [this] { QCoro::connect(choisirArticle(), this, [] {}); });
    column->addWidget(m_articleButton);

    // Shown in place of the article button when the user describes the offer. Hiding the block
    // does not clear the field, and generer() and composerVisuels() pass its text on in either
    // mode.
    m_describeBlock = new QWidget(page);
    auto* describe = new QVBoxLayout(m_describeBlock);
    describe->setContentsMargins(0, 0, 0, 0);
    describe->setSpacing(theme::space::xs);
    describe->addWidget(wrappedText(QStringLiteral("Ce que vous annoncez"), m_describeBlock,
                                    QStringLiteral("font-weight: 600;")));
    m_description = new QLineEdit(m_describeBlock);
    m_description->setObjectName(QStringLiteral("adDescription"));
    m_description->setPlaceholderText(QStringLiteral("Formation en comptabilité, 3 mois, 200 $"));
    describe->addWidget(m_description);
    describe->addWidget(
        adNote(wrappedText(QStringLiteral("Le nom de l'offre et son prix, en une ligne. N'écrivez pas de "
                                          "phrase de vente : c'est justement ce que le modèle va produire."),
                           m_describeBlock)));
    column->addWidget(m_describeBlock);

    column->addWidget(wrappedText(QStringLiteral("À dire absolument (facultatif)"), page,
                                  QStringLiteral("font-weight: 600;")));
    // Minimum and maximum are both 3, so this field keeps one height, whereas the result fields
    // below pass 0 and grow without limit.
    m_mustSay = adGrowingEdit(QStringLiteral("adMustSay"), 3, 3, page);
    m_mustSay->setPlaceholderText(
        QStringLiteral("Livraison gratuite en ville · garantie 12 mois · inscriptions jusqu'au 15 · places limitées"));
    column->addWidget(m_mustSay);
    column->addWidget(
        adNote(wrappedText(QStringLiteral("Les arguments et conditions que l'annonce doit contenir. Le modèle "
                                          "N'INVENTE RIEN : ce qui n'est écrit ni ici ni sur la fiche article ne "
                                          "sera pas dit."),
                           page)));

    column->addWidget(buildMedia(page));

    // The three rows of chips.
    QWidget* strip = nullptr;
    column->addWidget(buildChipRow(QStringLiteral("adObjectifs"), QStringLiteral("But de la campagne"),
                                   QStringLiteral("Change la FIN du texte : « venez aujourd'hui », « profitez avant "
                                                  "samedi », ou simplement faire connaître."),
                                   page, &strip));
    // The chips are added in the order of objectifs(), and refresh() matches them to it by
    // position. Adding one elsewhere or skipping one would check the wrong chip.
    for (const AdObjectifInfo& o : objectifs()) {
        QPushButton* c = chip(o.label, QStringLiteral("adObjectif_") + o.code, strip);
        m_objectifChips << c;
        const AdObjectif value = o.value;
        connect(c, &QPushButton::clicked, this, [this, value] { m_writer->setObjectif(value); });
    }
    // The stretch comes after the last chip and packs them all to the left. The cast holds because
    // buildChipRow() gives its strip a QHBoxLayout.
    static_cast<QHBoxLayout*>(strip->layout())->addStretch(1);

    // Only the title, the help and an empty strip are made here. m_branchStrip is kept so that
    // rebuildBranches() can fill it once the names are known.
    m_branchRow = buildChipRow(QStringLiteral("adBranches"), QStringLiteral("Succursale visée"),
                               QStringLiteral("Le texte nommera la ville — « disponible à Lubumbashi » fait répondre "
                                              "plus qu'une annonce sans lieu."),
                               page, &m_branchStrip);
    column->addWidget(m_branchRow);

    column->addWidget(buildChipRow(QStringLiteral("adLangues"), QStringLiteral("Langue"),
                                   QStringLiteral("Le mélange se lit comme on parle vraiment ici. À réserver au message "
                                                  "WhatsApp : un courriel reste en français."),
                                   page, &strip));
    // The position i links a chip to its entry in langues(), in its object name as in refresh(),
    // so both must keep the same order.
    for (int i = 0; i < langues().size(); ++i) {
        const AdLangue& l = langues().at(i);
        QPushButton* c = chip(l.label, QStringLiteral("adLangue_%1").arg(i), strip);
        m_langueChips << c;
        // The handler runs long after the loop, so it captures a copy of the code.
        const QString code = l.code;
        connect(c, &QPushButton::clicked, this, [this, code] { m_writer->setLangue(code); });
    }
    static_cast<QHBoxLayout*>(strip->layout())->addStretch(1);

    // Red in both themes. It stays hidden as long as the state carries no error.
    m_error = wrappedText(QString(), page, adColouredStyle(theme::brandRed()));
    m_error->setObjectName(QStringLiteral("adError"));
    column->addWidget(m_error);

    // This label has to equal the one refresh() expects before anything is written; with another,
    // the very first refresh() would replace the button.
    m_generate = new BoutonIA([this] { generer(); }, false,
                              QStringLiteral("Écrire les annonces"), QStringLiteral("Rédaction des annonces…"), true,
                              true, 18, page);
    m_generate->setObjectName(QStringLiteral("adGenerate"));
    column->addWidget(m_generate);

    // What comes back.
    m_results = new QWidget(page);
    m_results->setObjectName(QStringLiteral("adResults"));
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, theme::space::s, 0, 0);
    results->setSpacing(theme::space::m);
    // The fields are made before their cards because buildTextCard() receives a finished field and
    // moves it into the card.
    m_hook = adGrowingEdit(QStringLiteral("adHook"), 2, 0, m_results);
    m_whatsapp = adGrowingEdit(QStringLiteral("adWhatsapp"), 4, 0, m_results);
    m_subject = new QLineEdit(m_results);
    m_subject->setObjectName(QStringLiteral("adSubject"));
    m_email = adGrowingEdit(QStringLiteral("adEmail"), 6, 0, m_results);
    results->addWidget(buildTextCard(QStringLiteral("adHookCard"), QStringLiteral("campaign"),
                                     QStringLiteral("Accroche publicitaire"),
                                     QStringLiteral("Pour la pub Facebook. 90 caractères pour arrêter le regard."),
                                     m_hook, m_results));
    results->addWidget(buildTextCard(QStringLiteral("adWhatsappCard"), QStringLiteral("chat"),
                                     QStringLiteral("Message WhatsApp"),
                                     QStringLiteral("S'adresse à quelqu'un qui vient d'écrire, et finit par une "
                                                    "question."),
                                     m_whatsapp, m_results));
    results->addWidget(buildTextCard(QStringLiteral("adSubjectCard"), QStringLiteral("subject"),
                                     QStringLiteral("Objet du courriel"),
                                     QStringLiteral("60 caractères : c'est tout ce qu'on voit dans une boîte."),
                                     m_subject, m_results));
    results->addWidget(buildTextCard(QStringLiteral("adEmailCard"), QStringLiteral("mail_outline"),
                                     QStringLiteral("Courriel"),
                                     QStringLiteral("Le texte long, celui qui a le droit d'expliquer."), m_email,
                                     m_results));
    results->addWidget(buildCorrection(m_results));
    results->addWidget(buildVisualsCard(m_results));
    results->addWidget(buildLaunchCard(m_results));
    results->addWidget(
        adNote(wrappedText(QStringLiteral("Relisez avant d'envoyer. Ces textes viennent de ce que vous avez "
                                          "saisi — un prix changé au catalogue restera faux ici."),
                           m_results)));
    column->addWidget(m_results);
    column->addStretch(1);

    scroll->setWidget(readableColumn(page, scroll));
    return scroll;
}

QWidget* AdCopyScreen::buildIntro(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("adIntro"));
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also give the labels inside the background and the rounded corners.
    box->setStyleSheet(QStringLiteral("QFrame#adIntro { background: %1; border-radius: %2px; }")
                           .arg(theme::css(theme::brandRed(0.06)))
                           .arg(theme::radius::xl));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    layout->setSpacing(theme::space::s);
    layout->addWidget(wrappedText(QStringLiteral("À quoi ça sert"), box, adTitleStyle()));
    layout->addWidget(wrappedText(
        QStringLiteral("Vous lancez une promotion et il vous faut trois textes : un court pour la pub Facebook, un pour "
                       "répondre sur WhatsApp, un courriel. Écrits à la main, c'est une demi-heure — et on recommence à "
                       "chaque nouveauté. Ici, dix secondes, puis vous corrigez."),
        box));
    layout->addWidget(wrappedText(QStringLiteral("Un exemple"), box, adTitleStyle()));
    layout->addWidget(adNote(wrappedText(
        QStringLiteral(
            "Vous ouvrez une promotion de comptabilité, 200 $, trois mois, démarrage le 15 à Lubumbashi. Vous "
            "la choisissez au catalogue, but « Vendre maintenant », succursale « Lubumbashi ». Vous "
            "recevez :\n\n• « Comptable en 3 mois. Les inscriptions ferment le 15. »\n• « Bonjour ! La "
            "promotion démarre le 15 à Lubumbashi, 200 $ les trois mois. C'est pour vous ou pour "
            "quelqu'un ? »\n• un courriel avec son objet.\n\nVous corrigez ce qui ne va pas, puis « Lancer "
            "la campagne » vous emmène choisir à qui l'envoyer."),
        box)));
    return box;
}

QWidget* AdCopyScreen::buildMedia(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    row->setSpacing(theme::space::m);
    m_mediaTile = new QToolButton(block);
    m_mediaTile->setObjectName(QStringLiteral("adMediaTile"));
    m_mediaTile->setFixedSize(kAdTileSide, kAdTileSide);
    // 78 inside a tile of 82 leaves 2 pixels on each side, so a picture does not cover the border.
    m_mediaTile->setIconSize(QSize(kAdTileSide - 4, kAdTileSide - 4));
    theme::ZeryaTheme::styleWith(m_mediaTile, [](const theme::ThemeData& t) {
        return QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.inputFill), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    // Its icons in the grey of the theme of the moment.
    theme::ZeryaTheme::follow(m_mediaTile, [this] {
        // Forgetting what the tile shows forces a repaint. With an unchanged URL showMediaTile()
        // would return early, and the icon would keep the grey of the theme before.
        m_tileShows.clear();
        showMediaTile();
    });
    connect(m_mediaTile, &QToolButton::clicked, this, [this] { joindre(); });
    row->addWidget(m_mediaTile, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xs);
    texts->addWidget(wrappedText(QStringLiteral("Votre image ou vidéo (facultatif)"), block,
                                 QStringLiteral("font-weight: 600;")));
    m_mediaHelp = adNote(wrappedText(QString(), block));
    m_mediaHelp->setObjectName(QStringLiteral("adMediaHelp"));
    texts->addWidget(m_mediaHelp);
    // refresh() shows this button only while a media URL is set, and disables it during an upload.
    m_removeMedia = new QPushButton(QStringLiteral("Retirer"), block);
    studioIcon(m_removeMedia, u"delete_outline", 18, &theme::ThemeData::onSurface);
    m_removeMedia->setObjectName(QStringLiteral("adRemoveMedia"));
    theme::ZeryaTheme::makeTextButton(m_removeMedia);
    connect(m_removeMedia, &QPushButton::clicked, this, [this] { retirerMedia(); });
    texts->addWidget(m_removeMedia, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    return block;
}

// Builds a title, a help line and a strip of chips that scrolls sideways, and returns the whole
// row for the page. strip must not be null: it receives the inner widget, whose layout the chips
// are added to. The caller adds the closing stretch itself, once the chips are in.
QWidget* AdCopyScreen::buildChipRow(const QString& name, const QString& title, const QString& help, QWidget* parent,
                                    QWidget** strip)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, theme::space::xs, 0, 0);
    layout->setSpacing(theme::space::xs);
    layout->addWidget(
        wrappedText(title, row, QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::label)));
    layout->addWidget(adNote(wrappedText(help, row)));
    auto* area = new QScrollArea(row);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The height is fixed to hold one line of chips; those that do not fit the width are reached
    // by scrolling.
    area->setFixedHeight(44);
    auto* chips = new QWidget(area);
    auto* chipsLayout = new QHBoxLayout(chips);
    chipsLayout->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    chipsLayout->setSpacing(theme::space::s);
    // The layout is already in place at this point, as QScrollArea requires: a widget given its
    // layout after setWidget() would not show.
    area->setWidget(chips);
    StripScroller::install(area);
    layout->addWidget(area);
    *strip = chips;
    return row;
}

// Makes one checkable chip and appends it to the parent's layout, so the parent must already have
// one. Chips belong to no button group: refresh() compares each with the state and decides which
// one is checked.
QPushButton* AdCopyScreen::chip(const QString& label, const QString& name, QWidget* parent)
{
    auto* c = new QPushButton(label, parent);
    c->setObjectName(name);
    c->setCheckable(true);
    theme::ZeryaTheme::styleWith(c, [](const theme::ThemeData& t) {
        return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %5px; padding: %6px %7px; }"
                              "QPushButton:checked { background: %2; border-color: %3; }"
                              "QPushButton:disabled { color: %4; }")
            .arg(theme::css(t.divider), theme::css(theme::brandRed(0.14)), theme::css(theme::brandRed()),
                 theme::css(t.hint))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    });
    // Appended at the end, so the order of the calls is the order on screen, and a stretch has to
    // be added after the last chip.
    parent->layout()->addWidget(c);
    return c;
}

// Puts a finished field into a card with an icon, a title, a help line and a copy button. The
// field has to be a QLineEdit or a QPlainTextEdit, the two kinds the copy button can read.
QWidget* AdCopyScreen::buildTextCard(const QString& name, const QString& icon, const QString& title,
                                     const QString& help, QWidget* field, QWidget* parent)
{
    QFrame* card = adCard(name, parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    layout->setSpacing(theme::space::s);
    auto* head = new QHBoxLayout;
    head->addWidget(adIcon(icon, 20, card));
    head->addWidget(wrappedText(title, card, QStringLiteral("font-weight: 700;")), 1);
    auto* copy = new QPushButton(QStringLiteral("Copier"), card);
    studioIcon(copy, u"content_copy", 16, &theme::ThemeData::onSurface);
    // The button's name derives from the card's: adHookCard gives adHookCardCopy.
    copy->setObjectName(name + QStringLiteral("Copy"));
    theme::ZeryaTheme::makeTextButton(copy);
    // The text is read at the moment of the click, so the user's own edits are what gets copied.
    // The first cast serves the subject, the second the three longer texts; a field of another
    // kind would give an empty string.
    connect(copy, &QPushButton::clicked, this, [this, field] {
        QString text;
        if (auto* line = qobject_cast<QLineEdit*>(field))
            text = line->text();
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
            text = edit->toPlainText();
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        SnackBar::showMessage(this, QStringLiteral("Texte copié ✅"), SnackKind::Info, kAdCopiedMs);
    });
    head->addWidget(copy);
    layout->addLayout(head);
    layout->addWidget(adNote(wrappedText(help, card)));
    // The field was created under m_results; from here on it belongs to the card and is deleted
    // with it.
    field->setParent(card);
    layout->addWidget(field);
    return card;
}

QWidget* AdCopyScreen::buildCorrection(QWidget* parent)
{
    QFrame* card = adCard(QStringLiteral("adCorrectionCard"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    layout->setSpacing(theme::space::s);
    layout->addWidget(wrappedText(QStringLiteral("Demander une correction"), card, QStringLiteral("font-weight: 700;")));
    layout->addWidget(
        adNote(wrappedText(QStringLiteral("Vous pouvez corriger les textes ci-dessus vous-même, ou dire ici ce "
                                          "qu'il faut changer. La reprise part de VOTRE version, et ne touche "
                                          "qu'à ce que vous demandez."),
                           card)));
    // The wording stays in this field while the request runs; poser() clears it when the rewritten
    // texts arrive.
    m_correction = new QLineEdit(card);
    m_correction->setObjectName(QStringLiteral("adCorrection"));
    m_correction->setPlaceholderText(
        QStringLiteral("Plus court · Mets le prix en avant · Enlève les emojis · Parle aux revendeurs"));
    layout->addWidget(m_correction);
    m_rewrite = new QPushButton(QStringLiteral("Reprendre ces textes"), card);
    m_rewrite->setObjectName(QStringLiteral("adRewrite"));
    theme::ZeryaTheme::makeOutlined(m_rewrite);
    connect(m_rewrite, &QPushButton::clicked, this, [this] { reprendre(); });
    layout->addWidget(m_rewrite);
    return card;
}

QWidget* AdCopyScreen::buildVisualsCard(QWidget* parent)
{
    QFrame* card = adCard(QStringLiteral("adVisualsCard"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    layout->setSpacing(theme::space::s);
    layout->addWidget(wrappedText(QStringLiteral("Les visuels"), card, QStringLiteral("font-weight: 700;")));
    layout->addWidget(
        adNote(wrappedText(QStringLiteral("Trois formats : carré pour le fil, portrait pour les stories et le "
                                          "statut, paysage pour la bannière. Un carré publié en story se fait "
                                          "rogner."),
                           card)));
    m_scene = new QLineEdit(card);
    m_scene->setObjectName(QStringLiteral("adScene"));
    m_scene->setPlaceholderText(QStringLiteral("Sur un comptoir en bois · fond clair · en extérieur"));
    layout->addWidget(m_scene);
    // Made without a label: refresh() sets it, as it depends on whether visuals exist already, and
    // also puts an icon on it during composing.
    m_compose = new QPushButton(card);
    m_compose->setObjectName(QStringLiteral("adCompose"));
    theme::ZeryaTheme::styleWith(m_compose, [](const theme::ThemeData& t) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                              " padding: %4px %5px; font-weight: 600; }"
                              "QPushButton:disabled { color: %3; }")
            .arg(theme::css(t.primaryContainer), theme::css(t.onPrimaryContainer), theme::css(t.hint))
            .arg(theme::space::s)
            .arg(theme::space::l);
    });
    connect(m_compose, &QPushButton::clicked, this, [this] { composerVisuels(); });
    layout->addWidget(m_compose);
    m_composingNote = adNote(wrappedText(QStringLiteral("Une image met une trentaine de secondes. Les trois arrivent "
                                                        "ensemble."),
                                         card));
    m_composingNote->setObjectName(QStringLiteral("adComposingNote"));
    layout->addWidget(m_composingNote);
    // The visuals get a widget of their own, so that rebuildVisuals() can empty its whole layout
    // without touching the field, the button and the note above it.
    auto* visuals = new QWidget(card);
    visuals->setObjectName(QStringLiteral("adVisuals"));
    m_visualsBox = new QVBoxLayout(visuals);
    m_visualsBox->setContentsMargins(0, 0, 0, 0);
    m_visualsBox->setSpacing(theme::space::s);
    layout->addWidget(visuals);
    return card;
}

QWidget* AdCopyScreen::buildLaunchCard(QWidget* parent)
{
    QFrame* card = adCard(QStringLiteral("adLaunchCard"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    layout->setSpacing(theme::space::s);
    layout->addWidget(wrappedText(QStringLiteral("Lancer la campagne"), card, QStringLiteral("font-weight: 700;")));
    layout->addWidget(
        adNote(wrappedText(QStringLiteral("Le texte et le visuel partent au compositeur, où vous choisissez "
                                          "l'audience. Rien n'est envoyé avant que vous ne le validiez là-bas."),
                           card)));
    auto* channels = new QHBoxLayout;
    auto* byEmail = new QPushButton(QStringLiteral("Par courriel"), card);
    studioIcon(byEmail, u"mail_outline", 18, &theme::ThemeData::onPrimary);
    byEmail->setObjectName(QStringLiteral("adLaunchEmail"));
    theme::ZeryaTheme::makeFilled(byEmail);
    // The channel code decides in ouvrirCompositeur() which body goes along, the long e-mail text
    // or the WhatsApp message.
    connect(byEmail, &QPushButton::clicked, this, [this] { ouvrirCompositeur(QStringLiteral("email")); });
    auto* byWhatsapp = new QPushButton(QStringLiteral("Par WhatsApp"), card);
    studioIcon(byWhatsapp, u"chat", 18, &theme::ThemeData::onPrimary);
    byWhatsapp->setObjectName(QStringLiteral("adLaunchWhatsapp"));
    theme::ZeryaTheme::makeFilled(byWhatsapp);
    connect(byWhatsapp, &QPushButton::clicked, this, [this] { ouvrirCompositeur(QStringLiteral("whatsapp")); });
    channels->addWidget(byEmail, 1);
    channels->addWidget(byWhatsapp, 1);
    layout->addLayout(channels);
    auto* video = new QPushButton(QStringLiteral("En faire une vidéo"), card);
    studioIcon(video, u"movie", 18, &theme::ThemeData::onSurface);
    video->setObjectName(QStringLiteral("adLaunchVideo"));
    theme::ZeryaTheme::makeOutlined(video);
    connect(video, &QPushButton::clicked, this, [this] { ouvrirStudioVideo(); });
    layout->addWidget(video);
    layout->addWidget(
        adNote(wrappedText(QStringLiteral("Par WhatsApp, vous choisirez un modèle approuvé : hors des 24 h suivant "
                                          "le dernier message du contact, Meta n'accepte rien d'autre. Pour que le "
                                          "visuel parte avec, ce modèle doit avoir un en-tête IMAGE."),
                           card)));
    // Shown by refresh() only when visuals have come back without an image in the "carre" format.
    m_noSquare = wrappedText(QStringLiteral("Le visuel carré a manqué : la campagne WhatsApp partira sans image."), card,
                             adColouredStyle(theme::warningOrange()));
    m_noSquare->setObjectName(QStringLiteral("adNoSquare"));
    layout->addWidget(m_noSquare);
    return card;
}

// ---------------------------------------------------------------- state

void AdCopyScreen::refresh()
{
    // The whole page is set from one state at each change, so a click handler only calls the
    // writer and leaves the widgets alone. busy stands for generating alone: an upload and the
    // composing of visuals have flags of their own and disable fewer controls.
    const AdCopyWriterState& s = m_writer->state();
    const bool busy = s.generating;

    m_articleSegment->setChecked(s.articleMode);
    m_describeSegment->setChecked(!s.articleMode);
    m_articleSegment->setEnabled(!busy);
    m_describeSegment->setEnabled(!busy);
    m_modeHelp->setText(s.articleMode
                            ? QStringLiteral("Le nom, le prix de vente et la devise sont lus tout seuls. Votre prix "
                                             "d'achat ne sort jamais.")
                            : QStringLiteral("Pour un service, une promotion, une offre sans fiche — tout ce qui n'est "
                                             "pas au catalogue."));
    m_articleButton->setVisible(s.articleMode);
    m_articleButton->setText(s.article ? s.article->name : QStringLiteral("Choisir dans le catalogue"));
    m_articleButton->setEnabled(!busy);
    m_describeBlock->setVisible(!s.articleMode);

    const bool hasMedia = !s.mediaUrl.isEmpty();
    m_mediaTile->setEnabled(!s.uploading && !busy);
    m_mediaHelp->setText(hasMedia ? QStringLiteral("Le modèle ne la voit pas : décrivez ci-dessus ce qu'elle montre, il "
                                                   "y renverra sans l'inventer.")
                                  : QStringLiteral("Elle partira avec l'annonce. JPG, PNG ou MP4 — les seuls formats que "
                                                   "WhatsApp accepte. 5 Mo pour une image, 16 Mo pour une vidéo."));
    m_removeMedia->setVisible(hasMedia);
    m_removeMedia->setEnabled(!s.uploading);
    showMediaTile();

    for (int i = 0; i < m_objectifChips.size(); ++i) {
        // Chip i stands for entry i of objectifs(), in the order buildPage() added them. More
        // chips than entries would read past the end of the list.
        m_objectifChips[i]->setChecked(objectifs().at(i).value == s.objectif);
        m_objectifChips[i]->setEnabled(!busy);
    }
    // The row is hidden while there are no branches, both before they load and for a workspace
    // that has none.
    m_branchRow->setVisible(!s.branches.isEmpty());
    for (QPushButton* c : std::as_const(m_branchChips)) {
        // Compared through the stored value and not by position, because the first chip stands for
        // all branches with an empty value and shifts the others by one.
        c->setChecked(c->property("branch").toString() == s.branch);
        c->setEnabled(!busy);
    }
    for (int i = 0; i < m_langueChips.size(); ++i) {
        // Matched by position, like the chips for the purpose of the campaign.
        m_langueChips[i]->setChecked(langues().at(i).code == s.langue);
        m_langueChips[i]->setEnabled(!busy);
    }

    m_error->setText(s.error);
    m_error->setVisible(!s.error.isEmpty());
    // BoutonIA keeps the label it was built with: another label takes a new
    // button, swapped in while none runs.
    const QString label = s.written ? QStringLiteral("Tout réécrire — repartir de zéro")
                                    : QStringLiteral("Écrire les annonces");
    if (!busy && m_generate->text() != label) {
        QWidget* host = m_generate->parentWidget();
        // The cast rests on the button sitting directly in the page's column, a QVBoxLayout.
        auto* layout = static_cast<QVBoxLayout*>(host->layout());
        auto* next = new BoutonIA([this] { generer(); }, false, label,
                                  QStringLiteral("Rédaction des annonces…"), true, true, 18, host);
        // Inserted at the old button's index, so the new one takes its place and the order of the
        // page holds. The old one moves down by one and is hidden at once.
        layout->insertWidget(layout->indexOf(m_generate), next);
        m_generate->hide();
        // The old button lives on until the event loop deletes it, so that a click it is still
        // handling can finish. Without its name, a search for adGenerate finds the new button
        // alone.
        m_generate->setObjectName(QString());
        m_generate->deleteLater();
        m_generate = next;
        m_generate->setObjectName(QStringLiteral("adGenerate"));
    }
    m_generate->setBusy(busy);

    m_results->setVisible(s.written);
    m_rewrite->setEnabled(!busy);
    m_compose->setEnabled(!s.composing);
    m_compose->setText(s.visuals ? QStringLiteral("Composer d'autres visuels") : QStringLiteral("Composer les visuels"));
    // A single frame of the ring serves as the icon while visuals are composed; a null icon takes
    // it away again afterwards.
    m_compose->setIcon(s.composing ? QIcon(ProgressRing::frame(18, 2, theme::brandRed(), 0, devicePixelRatioF()))
                                   : QIcon());
    m_composingNote->setVisible(s.composing);
    // The first test guards the second: *s.visuals is read only when there are visuals. Before any
    // composing the notice therefore stays hidden.
    m_noSquare->setVisible(s.visuals && !imageOf(*s.visuals, QStringLiteral("carre")));
    // Emitted last, so that a listener finds the page already up to date.
    emit changed();
}

void AdCopyScreen::showMediaTile()
{
    const auto& t = theme::ZeryaTheme::current();
    // A key for what the tile is about to show: the URL, or during an upload a marker that starts
    // with a control character and so cannot be taken for a URL.
    const QString shown = state().uploading ? QStringLiteral("\x01uploading") : state().mediaUrl;
    // refresh() comes through here at each change, so an unchanged picture is neither fetched nor
    // painted again. The second test matters on the first call: m_tileShows and the URL are both
    // empty then, and returning would leave the tile without its icon.
    if (shown == m_tileShows && !state().mediaUrl.isEmpty())
        return;
    m_tileShows = shown;
    m_mediaTile->setText(QString());
    if (state().uploading) {
        m_mediaTile->setIcon(QIcon(ProgressRing::frame(32, 3, theme::brandRed(), 0, devicePixelRatioF())));
        return;
    }
    if (state().mediaUrl.isEmpty()) {
        m_mediaTile->setIcon(icons::icon(u"add_photo_alternate", t.hint, 36));
        return;
    }
    // A video gets an icon only: the image cache is not asked for a picture of it.
    if (state().mediaType.startsWith(QLatin1String("video/"))) {
        m_mediaTile->setIcon(icons::icon(u"movie", t.hint, 36));
        return;
    }
    // Holds the place until the picture arrives.
    m_mediaTile->setIcon(icons::icon(u"image", t.hint, 36));
    const QPointer<QToolButton> tile = m_mediaTile;
    const QString url = state().mediaUrl;
    // The answer can come after the media was removed or replaced. If A is replaced by B during
    // the fetch of A, the state holds B when A arrives, the URLs differ and A is dropped. The tile
    // is tested first, before the state is read through this.
    services::ImageCache::instance().fetch(QUrl(url), kAdTileSide * 2, m_mediaTile, [this, tile, url](const QImage& image) {
        if (!tile || state().mediaUrl != url)
            return;
        // The theme is asked for again instead of using t, since it may have changed during the
        // fetch.
        if (image.isNull())
            tile->setIcon(icons::icon(u"broken_image", theme::ZeryaTheme::current().hint, 36));
        else
            tile->setIcon(QIcon(QPixmap::fromImage(image)));
    });
}

void AdCopyScreen::rebuildBranches()
{
    QLayout* layout = m_branchStrip->layout();
    // Taking the first item until none is left removes the chips and the closing stretch alike.
    // takeAt() hands the item over to the caller, so it is deleted here, while the chip it held
    // goes separately through deleteLater().
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Emptied together with the strip, or refresh() would go on using pointers to deleted buttons.
    m_branchChips.clear();
    // Each chip carries its branch as a property, which is what refresh() compares with the state;
    // the handler keeps a copy of the same value for the click.
    auto add = [this](const QString& label, const QString& value, int index) {
        QPushButton* c = chip(label, QStringLiteral("adBranche_%1").arg(index), m_branchStrip);
        c->setProperty("branch", value);
        m_branchChips << c;
        connect(c, &QPushButton::clicked, this, [this, value] { m_writer->setBranch(value); });
    };
    // The chip for all branches comes first with an empty value, so the branches are numbered from
    // 1: two of them give adBranche_0, adBranche_1 and adBranche_2. Which one is checked is left
    // to refresh().
    add(QStringLiteral("Toutes"), QString(), 0);
    for (int i = 0; i < state().branches.size(); ++i)
        add(state().branches.at(i).name, state().branches.at(i).name, i + 1);
    static_cast<QHBoxLayout*>(layout)->addStretch(1);
}

void AdCopyScreen::rebuildVisuals()
{
    while (QLayoutItem* item = m_visualsBox->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop. Out of the layout but still visible, an old
            // picture would stay painted at its old place until then, hence the hide().
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The box has just been emptied, so it stays blank when the state no longer holds visuals, as
    // well as before the first ones.
    if (!state().visuals)
        return;
    const models::AdVisuelsResultat& v = *state().visuals;
    auto* host = m_visualsBox->parentWidget();
    // One colour serves the frame, its fill and its text: green when the visuals were composed
    // around the user's photo, orange when the product was recreated.
    const QColor tone = v.avecReference ? theme::successGreen() : theme::warningOrange();
    auto* box = new QFrame(host);
    box->setObjectName(QStringLiteral("adReference"));
    // The fill is the same colour at an alpha of 24 out of 255, about 9 %, so the text stays
    // readable on it. The selector names the frame to keep the border off the label inside.
    box->setStyleSheet(
        QStringLiteral("QFrame#adReference { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(QColor(tone.red(), tone.green(), tone.blue(), 24)), theme::css(tone))
            .arg(theme::radius::l));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    const QString text = v.avecReference
                             ? QStringLiteral("Composé autour de votre photo : le produit montré est bien le vôtre.")
                             : QStringLiteral("Produit RECRÉÉ, pas photographié. ") + v.raisonSansReference
                                   + QStringLiteral(" Vérifiez avant de publier : un client qui commande sur cette "
                                                    "image doit recevoir exactement cela.");
    auto* reference = wrappedText(text, box, adColouredStyle(tone));
    reference->setObjectName(QStringLiteral("adReferenceText"));
    boxLayout->addWidget(reference);
    m_visualsBox->addWidget(box);

    // The images that succeeded come first, the formats that failed follow below, so a partial
    // result shows both. The index goes into the object name: adVisual_0, adVisual_1 and so on.
    for (int i = 0; i < v.images.size(); ++i) {
        const auto& [forme, url] = v.images.at(i);
        m_visualsBox->addWidget(wrappedText(formatLabel(forme), host, QStringLiteral("font-weight: 700;")));
        auto* picture = new QLabel(host);
        picture->setObjectName(QStringLiteral("adVisual_%1").arg(i));
        picture->setAlignment(Qt::AlignCenter);
        // Keeps a place 120 pixels high while the picture loads; adShowPicture() lifts this
        // minimum once it has one to show.
        picture->setMinimumHeight(120);
        theme::ZeryaTheme::styleWith(picture, [](const theme::ThemeData& t) {
            return QStringLiteral("background: %1; border-radius: %3px; color: %2;")
                .arg(theme::css(t.inputFill), theme::css(t.hint))
                .arg(theme::radius::m);
        });
        m_visualsBox->addWidget(picture);
        // The failure handler can run after another rebuild has deleted this label, hence the
        // guarded pointer. For an empty URL it runs at once, which is why the label is styled and
        // placed in the layout beforehand.
        const QPointer<QLabel> guard = picture;
        adShowPicture(picture, url, kAdVisualWidth, [guard] {
            if (!guard)
                return;
            // With no picture to give the label its size, the height is set to the 120 pixels
            // reserved for it.
            guard->setFixedHeight(120);
            guard->setText(QStringLiteral("Image indisponible"));
        });
    }
    // One red line for each format that could not be made, with the reason that came with it.
    for (int i = 0; i < v.echecs.size(); ++i) {
        const auto& [forme, raison] = v.echecs.at(i);
        auto* line = wrappedText(formatLabel(forme) + QStringLiteral(" : ") + raison, host,
                                 adColouredStyle(theme::brandRed()));
        line->setObjectName(QStringLiteral("adVisualFailure_%1").arg(i));
        m_visualsBox->addWidget(line);
    }
}

// ---------------------------------------------------------------- operations

QCoro::Task<void> AdCopyScreen::choisirArticle()
{
    // The picker needs a workspace, whose catalogue it lists, and the article must not change
    // while texts are being generated.
    if (state().generating || !m_writer->hasWorkspace())
        co_return;
    ProductPickerSheet::Settings settings;
    settings.title = QStringLiteral("Filtrer par produit");
    settings.subtitle = QStringLiteral("Les encaissements ne montreront que les opérations contenant cette référence");
    settings.offerAll = true;
    // Passes along the article already chosen; without one, settings.current keeps its default.
    if (state().article)
        settings.current = ProductChoice{state().article->id, state().article->name};
    const std::optional<ProductChoice> choice =
        co_await guarded(this, ProductPickerSheet::show(this, m_deps.catalogue(), std::move(settings)));
    // When the sheet gives nothing back, the article chosen before stays.
    if (choice)
        m_writer->setArticle(state::AdArticle{choice->id, choice->name});
}

void AdCopyScreen::joindre()
{
    // One upload at a time, and none while texts are being generated. The same conditions disable
    // the tile in refresh(), but the check here holds however the method is reached.
    if (!m_writer->hasWorkspace() || state().uploading || state().generating)
        return;
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("mp4"), QStringLiteral("3gp")};
    // pickFile is never empty, as the constructor puts the system dialog in when the caller gave
    // none. That dialog returns only once it is closed, and gives nothing when cancelled.
    const std::optional<PickedFile> file = m_deps.pickFile(this, extensions);
    if (file)
        QCoro::connect(m_writer->attach(*file), this, [] {});
}

void AdCopyScreen::retirerMedia()
{
    m_writer->removeMedia();
}

void AdCopyScreen::generer()
{
    // The fields are read and trimmed here, at the start, so typing during the request does not
    // change what was asked for.
    QCoro::connect(m_writer->generate(m_description->text().trimmed(), m_mustSay->toPlainText().trimmed()), this,
                   [] {});
}

void AdCopyScreen::reprendre()
{
    // The user's own edits are what gets rewritten.
    models::AdCopy current;
    current.accroche = m_hook->toPlainText().trimmed();
    current.whatsapp = m_whatsapp->toPlainText().trimmed();
    current.objet = m_subject->text().trimmed();
    current.courriel = m_email->toPlainText().trimmed();
    // All four texts go along with the correction, even when it concerns only one of them.
    QCoro::connect(m_writer->rewrite(m_correction->text().trimmed(), std::move(current)), this, [] {});
}

void AdCopyScreen::poser(const models::AdCopy& copy, bool rewrite)
{
    // A fresh writing leaves the correction field alone; only a rewrite has used it up.
    if (rewrite)
        m_correction->clear();
    // The four fields are replaced whole, including anything typed into them since the request
    // went out.
    m_hook->setPlainText(copy.accroche);
    m_whatsapp->setPlainText(copy.whatsapp);
    m_subject->setText(copy.objet);
    m_email->setPlainText(copy.courriel);
}

void AdCopyScreen::composerVisuels()
{
    // The hook is taken as it stands in its field, with the user's edits, and not as it was
    // generated.
    QCoro::connect(m_writer->composeVisuals(m_hook->toPlainText().trimmed(), m_description->text().trimmed(),
                                            m_scene->text().trimmed()),
                   this, [] {});
}

void AdCopyScreen::ouvrirCompositeur(const QString& channel)
{
    ScreenArgs args;
    args.showBack = true;
    // The subject goes along for both channels, and only the body depends on the channel: "email"
    // takes the long text, any other value the WhatsApp message. Both are read from the fields, so
    // edits are included.
    args.params = m_writer->composerParams(channel, m_subject->text().trimmed(),
                                           channel == QLatin1String("email") ? m_email->toPlainText().trimmed()
                                                                             : m_whatsapp->toPlainText().trimmed());
    args.context = m_deps.context;
    // The composer is opened by its name, so this screen does not depend on its header.
    openPage(QStringLiteral("CampaignComposerScreen"), args, this);
}

void AdCopyScreen::ouvrirStudioVideo()
{
    ScreenArgs args;
    args.showBack = true;
    // Of the four texts, only the hook goes to the video studio.
    args.params = m_writer->videoParams(m_hook->toPlainText().trimmed());
    args.context = m_deps.context;
    openPage(QStringLiteral("VideoStudioScreen"), args, this);
}

} // namespace zerya::ui
