/*
 * Composes advertising images from an article, a subject and a set of formats, and shows them with
 * links to copy, open or turn into a video. The constructor builds the widgets once, and refresh()
 * then sets them from the members holding the article, formats, error, busy flag and result, so a
 * change to one of these must be followed by a call to it. composer() checks the input, sends the
 * request, stores the outcome and has refreshResults() rebuild the result area. Both coroutines
 * may outlive the screen, so they check that it still exists after waiting and before touching a
 * member.
 */
#include "campaigns/ui/image_studio_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "campaigns/ui/studio_parts.h"
#include "catalogue/data/catalog_repository.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Shown on the article button while no article is chosen, both at the start and after a choice is
// cleared.
const QString kImgNoArticle = QStringLiteral("Prendre un article du catalogue");
// Passed to both the cache lookup and the fetch, so that the two ask for the same size.
constexpr int kImgPictureWidth = 720;

QLabel* imgText(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Adds label, help and field to the layout in that order, leaving out the label or help when
// empty. The field is returned so that the caller can read it later.
QLineEdit* imgField(QVBoxLayout* into, QWidget* parent, const QString& name, const QString& label,
                    const QString& hint, const QString& help = {})
{
    if (!label.isEmpty())
        into->addWidget(
            imgText(label, parent, QStringLiteral("font-weight: 600; margin-top: %1px;").arg(theme::space::s)));
    if (!help.isEmpty()) {
        QLabel* note = studioNote(help, parent);
        // Caps the help at about two lines of its font; a longer text would be cut.
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + theme::space::xs);
        into->addWidget(note);
    }
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    into->addWidget(field);
    return field;
}

} // namespace

// The one list of formats: its order gives that of the checkboxes and of the request. The keys
// themselves travel in requests and results, while formatLabel supplies the words shown.
const QStringList& ImageStudioScreen::formatKeys()
{
    static const QStringList keys{QStringLiteral("carre"), QStringLiteral("portrait"), QStringLiteral("paysage")};
    return keys;
}

QString ImageStudioScreen::composeLabel(int count)
{
    // French keeps the singular below two: 0 gives "Composer 0 image", 1 gives "Composer 1 image"
    // and 2 gives "Composer 2 images".
    return QStringLiteral("Composer %1 image").arg(count) + (count >= 2 ? QStringLiteral("s") : QString());
}

QString ImageStudioScreen::formatLabel(const QString& key)
{
    if (key == u"carre")
        return QStringLiteral("Carré — fil Facebook");
    if (key == u"portrait")
        return QStringLiteral("Portrait — story et statut");
    if (key == u"paysage")
        return QStringLiteral("Paysage — bannière");
    // An unknown key is shown as it is, so a result in another format still has a label.
    return key;
}

// A QSet has no dependable order, so the keys are walked in their fixed order instead: a set of
// "paysage" and "carre" gives "carre", "paysage". A key outside formatKeys is dropped.
QStringList ImageStudioScreen::orderedFormats(const QSet<QString>& chosen)
{
    QStringList out;
    for (const QString& key : formatKeys())
        if (chosen.contains(key))
            out << key;
    return out;
}

// Tells two kinds of empty answer apart: nothing picked keeps the current article, while picking
// the entry for all products clears it.
std::optional<ProductChoice> ImageStudioScreen::articleAfterPicking(const std::optional<ProductChoice>& current,
                                                                    const std::optional<ProductChoice>& picked)
{
    if (!picked)
        return current;
    // "Tous les produits" names no article: the studio then has none.
    if (picked->isAll())
        return std::nullopt;
    return picked;
}

// Prefers the portrait image wherever it stands in the list, then falls back to the first: "carre"
// and "paysage" give the "carre" address. Without images the result is an empty string.
QString ImageStudioScreen::videoImage(const models::AdVisuelsResultat& result)
{
    for (const auto& [forme, url] : result.images)
        if (forme == u"portrait")
            return url;
    return result.images.isEmpty() ? QString() : result.images.first().second;
}

// Members are initialised in the order of their declaration and m_repo reads m_deps, so m_deps has
// to be declared before it. Two formats are chosen from the start.
ImageStudioScreen::ImageStudioScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_repo(m_deps.repository ? *m_deps.repository : data::AdCopyRepository())
    , m_formats{QStringLiteral("carre"), QStringLiteral("portrait")}
{
    // Filled in here once, so the open button can call it without a test.
    if (!m_deps.ouvrirUrl)
        m_deps.ouvrirUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // build() leaves the compose button without text and sets no visibility; refresh() completes
    // both before the screen is first shown.
    build();
    refresh();
}

ImageStudioScreen::~ImageStudioScreen() = default;

void ImageStudioScreen::build()
{
    const StudioPage frame =
        studioPage(this, QStringLiteral("Studio image avec IA"), m_deps.showBack, m_deps.onBack, theme::space::s);
    QWidget* page = frame.page;
    QVBoxLayout* column = frame.column;

    column->addWidget(imgText(QStringLiteral("Choisissez un article, dites ce que l'image doit montrer, et composez."),
                              page));
    column->addWidget(studioStep(QStringLiteral("1"), QStringLiteral("L'article à illustrer"), page));
    m_articleButton = new QPushButton(icons::icon(u"inventory_2", theme::brandRed(), 20), kImgNoArticle, page);
    m_articleButton->setObjectName(QStringLiteral("articleButton"));
    m_articleButton->setFixedHeight(46);
    m_articleButton->setStyleSheet(QStringLiteral("text-align: left; padding-left: %1px;").arg(theme::space::m));
    theme::ZeryaTheme::makeOutlined(m_articleButton);
    // The returned task is dropped: the coroutine carries on by itself and guards against the loss
    // of the screen.
    connect(m_articleButton, &QPushButton::clicked, this, [this] { choisirArticle(); });
    column->addWidget(m_articleButton);
    column->addWidget(studioNote(QStringLiteral("Sa photo servira de référence : le modèle composera autour de VOTRE "
                                                "produit. Sans elle, il en invente un qui lui ressemble — et le client "
                                                "qui commande dessus reçoit autre chose."),
                                 page));

    m_subject = imgField(column, page, QStringLiteral("subjectField"), QStringLiteral("Ce que l'image montre"),
                         QStringLiteral("Terminal de paiement Brevlo A920"));
    m_mood = imgField(column, page, QStringLiteral("moodField"), QStringLiteral("Ambiance (facultatif)"),
                      QStringLiteral("Encaissez en 3 secondes"),
                      QStringLiteral("Un message court qui donne le ton. Il n'apparaîtra pas dans l'image : les "
                                     "modèles écrivent mal."));
    m_staging = imgField(column, page, QStringLiteral("stagingField"), QStringLiteral("Mise en scène (facultatif)"),
                         QStringLiteral("Sur un comptoir en bois · fond clair · en extérieur"));

    column->addWidget(studioStep(QStringLiteral("2"), QStringLiteral("Les formats voulus"), page));
    column->addWidget(studioNote(QStringLiteral("Trois emplacements, pas trois goûts : un carré publié en story se fait "
                                                "rogner, un paysage dans un fil devient minuscule."),
                                 page));
    for (const QString& key : formatKeys()) {
        auto* box = new QCheckBox(formatLabel(key), page);
        box->setObjectName(QStringLiteral("format_") + key);
        // Checked before the signal is connected. The other way round, setFormat would run at once
        // and call refresh(), which uses the error line and compose button that are only made
        // further down.
        box->setChecked(m_formats.contains(key));
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setFormat(key, on); });
        m_formatBoxes << box;
        column->addWidget(box);
    }

    m_errorLine = studioErrorLine(page);
    column->addWidget(m_errorLine);
    m_compose = new QPushButton(page);
    m_compose->setObjectName(QStringLiteral("composeButton"));
    m_compose->setMinimumHeight(44);
    theme::ZeryaTheme::makeFilled(m_compose);
    m_composeRing = studioButtonRing(m_compose);
    connect(m_compose, &QPushButton::clicked, this, [this] { composer(); });
    column->addWidget(m_compose);
    m_busyLine = imgText(QStringLiteral("Une trentaine de secondes par image."), page);
    theme::ZeryaTheme::setTextRole(m_busyLine, theme::TextRole::hint);
    m_busyLine->setObjectName(QStringLiteral("busyLine"));
    m_busyLine->setAlignment(Qt::AlignCenter);
    column->addWidget(m_busyLine);

    // A container of its own, so that refreshResults can empty it without touching the form, and
    // refresh can hide it whole.
    m_results = new QWidget(page);
    m_results->setObjectName(QStringLiteral("results"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, theme::space::m, 0, 0);
    m_resultsLayout->setSpacing(theme::space::s);
    column->addWidget(m_results);
    column->addStretch(1);
}

// Brings the form in line with the members and can be called at any time once build() has run. It
// shows or hides the result area but does not rebuild it; that is left to refreshResults.
void ImageStudioScreen::refresh()
{
    m_articleButton->setText(m_article ? m_article->name : kImgNoArticle);
    // Article and formats are locked during a request. The text fields stay open, as the request
    // already holds its own copy of their text.
    m_articleButton->setEnabled(!m_busy);
    for (QCheckBox* box : std::as_const(m_formatBoxes))
        box->setEnabled(!m_busy);
    setStudioError(m_errorLine, m_error);
    m_compose->setEnabled(!m_busy);
    m_compose->setText(m_busy ? QStringLiteral("Composition…") : composeLabel(int(m_formats.size())));
    m_compose->setIcon(m_busy ? QIcon() : icons::icon(u"palette", theme::onBrandRed(), 18));
    m_composeRing->setVisible(m_busy);
    m_busyLine->setVisible(m_busy);
    // Depends on the result alone, so earlier images stay visible while a new request runs or
    // after it fails.
    m_results->setVisible(m_result.has_value());
}

void ImageStudioScreen::setFormat(const QString& key, bool on)
{
    if (on)
        m_formats.insert(key);
    else
        m_formats.remove(key);
    // Updates the count on the compose button.
    refresh();
}

QCoro::Task<void> ImageStudioScreen::choisirArticle()
{
    QPointer<ImageStudioScreen> self(this);
    // A stream supplied by the caller takes precedence over the catalogue of the workspace.
    const Stream<QList<models::CatalogItem>> catalogue =
        m_deps.catalogue ? m_deps.catalogue() : data::CatalogRepository(m_deps.tenantId).watch();
    ProductPickerSheet::Settings settings;
    settings.title = QStringLiteral("Filtrer par produit");
    settings.subtitle = QStringLiteral("Les encaissements ne montreront que les opérations contenant cette référence");
    settings.offerAll = true;
    settings.current = m_article;
    const std::optional<ProductChoice> picked = co_await ProductPickerSheet::show(this, catalogue, settings);
    // The screen may be closed while the sheet is open; no member may be read before this check.
    endIfGone(self);
    if (!picked)
        co_return;
    m_article = articleAfterPicking(m_article, picked);
    // Fills the subject only when it is blank, so text already there is never overwritten by a
    // choice.
    if (m_article && m_subject->text().trimmed().isEmpty())
        m_subject->setText(m_article->name);
    refresh();
}

// Input errors end the call before the busy flag is set, so the button stays usable. Past that
// point, every way through that finds the screen alive clears the flag again.
QCoro::Task<void> ImageStudioScreen::composer()
{
    // Disabling the button stops clicks, but this also holds for a direct call: one request at a
    // time.
    if (m_busy)
        co_return;
    const QString subject = m_subject->text().trimmed();
    // The text was trimmed first, so a subject of spaces alone counts as empty.
    if (subject.isEmpty()) {
        m_error = QStringLiteral("Dites ce que l'image doit montrer.");
        refresh();
        co_return;
    }
    if (m_formats.isEmpty()) {
        m_error = QStringLiteral("Choisissez au moins un format.");
        refresh();
        co_return;
    }
    data::AdVisualsRequest request;
    request.accroche = m_mood->text().trimmed();
    request.article = subject;
    request.consigne = m_staging->text().trimmed();
    // Empty when no article is chosen; the subject typed by the user still goes out in the
    // request.
    request.articleId = m_article ? m_article->id : QString();
    request.formes = orderedFormats(m_formats);
    // Set before the wait, so that a second call made meanwhile returns at once.
    m_busy = true;
    m_error.clear();
    refresh();

    QPointer<ImageStudioScreen> self(this);
    // A copy kept in the coroutine's frame: the call can finish on it even if the screen, and
    // m_repo with it, is destroyed during the wait.
    const data::AdCopyRepository repository = m_repo;
    std::optional<models::AdVisuelsResultat> result;
    QString failure;
    try {
        result = co_await repository.visuels(std::move(request));
    } catch (...) {
        // Kept in a local, because the screen may be gone by now and m_error must not be written
        // before the check below.
        failure = failureText(std::current_exception());
    }
    endIfGone(self);
    m_busy = false;
    // A success replaces the previous result entirely; a failure leaves it in place and only sets
    // the error.
    if (result) {
        m_result = std::move(result);
        refreshResults();
    }
    else
        m_error = failure;
    refresh();
}

void ImageStudioScreen::refreshResults()
{
    // Starts from an empty area, so results of two requests never mix.
    clearLayout(m_resultsLayout);
    if (!m_result)
        return;
    const models::AdVisuelsResultat& r = *m_result;

    auto* banner = new QFrame(m_results);
    banner->setObjectName(QStringLiteral("referenceBanner"));
    const QColor tone = r.avecReference ? theme::successGreen() : theme::warningOrange();
    // The same colour at 12 % opacity for the background, with the icon in the full tone.
    QColor tint = tone;
    tint.setAlphaF(0.12);
    banner->setStyleSheet(QStringLiteral("#referenceBanner { background: %1; border-radius: %2px; }")
                              .arg(theme::css(tint))
                              .arg(theme::radius::m));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* icon = new QLabel(banner);
    icons::setGlyph(icon, r.avecReference ? u"check_circle" : u"warning", tone, 20);
    bannerRow->addWidget(icon, 0, Qt::AlignTop);
    // The reason given with the result stands between the two fixed sentences of the warning.
    const QString words = r.avecReference
        ? QStringLiteral("Composé autour de votre photo : le produit montré est bien le vôtre.")
        : QStringLiteral("Produit RECRÉÉ, pas photographié. ") + r.raisonSansReference
            + QStringLiteral(" Vérifiez avant de publier.");
    QLabel* bannerText = imgText(words, banner);
    bannerText->setObjectName(QStringLiteral("referenceText"));
    bannerRow->addWidget(bannerText, 1);
    m_resultsLayout->addWidget(banner);

    for (int i = 0; i < r.images.size(); ++i) {
        QWidget* block = imageBlock(r.images.at(i).first, r.images.at(i).second, m_results);
        // Numbered from zero in the order of the result, so each block can be found by name.
        block->setObjectName(QStringLiteral("image_%1").arg(i));
        m_resultsLayout->addWidget(block);
    }
    // A result can hold images and failures together: formats that failed are listed below those
    // that succeeded, each with its reason.
    for (int i = 0; i < r.echecs.size(); ++i) {
        QLabel* line = imgText(formatLabel(r.echecs.at(i).first) + QStringLiteral(" : ") + r.echecs.at(i).second,
                               m_results, QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        line->setObjectName(QStringLiteral("failure_%1").arg(i));
        m_resultsLayout->addWidget(line);
    }
    // Offered only with at least one image, so videoImage has an address to return.
    if (!r.images.isEmpty()) {
        auto* video = new QPushButton(QStringLiteral("En faire une vidéo"), m_results);
        studioIcon(video, u"movie", 18, &theme::ThemeData::primary);
        video->setObjectName(QStringLiteral("videoButton"));
        theme::ZeryaTheme::makeOutlined(video);
        connect(video, &QPushButton::clicked, this, [this] { ouvrirVideo(); });
        m_resultsLayout->addWidget(video);
    }
}

QWidget* ImageStudioScreen::imageBlock(const QString& forme, const QString& url, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, theme::space::s, 0, 0);
    column->setSpacing(theme::space::xs);
    auto* row = new QHBoxLayout;
    QLabel* label = imgText(formatLabel(forme), block);
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("font-weight: 700; color: %1;").arg(theme::css(t.hint));
    });
    label->setObjectName(QStringLiteral("formatLabel"));
    row->addWidget(label, 1);
    auto* copy = new QToolButton(block);
    copy->setObjectName(QStringLiteral("copyLink"));
    copy->setToolTip(QStringLiteral("Copier le lien"));
    studioIcon(copy, u"link", 20, &theme::ThemeData::onSurface);
    copy->setAutoRaise(true);
    // The address is captured by value, as the reference passed in does not last until the click.
    connect(copy, &QToolButton::clicked, this, [this, url] {
        QGuiApplication::clipboard()->setText(url);
        SnackBar::showMessage(this, QStringLiteral("Lien copié ✅"), SnackKind::Success, 2000);
    });
    row->addWidget(copy);
    auto* open = new QToolButton(block);
    open->setObjectName(QStringLiteral("openLarge"));
    open->setToolTip(QStringLiteral("Ouvrir en grand"));
    studioIcon(open, u"open_in_new", 20, &theme::ThemeData::onSurface);
    open->setAutoRaise(true);
    connect(open, &QToolButton::clicked, this, [this, url] { m_deps.ouvrirUrl(QUrl(url)); });
    row->addWidget(open);
    column->addLayout(row);

    auto* picture = new QLabel(block);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumHeight(120);
    // Its text, when the image is missing, in the grey.
    const auto pictureStyle = [](bool missing) {
        // Returns a style function that remembers whether the image is missing, so colours come
        // from the theme given to it.
        return [missing](const theme::ThemeData& t) {
            QString css = QStringLiteral("background: %1; border-radius: %2px;")
                              .arg(theme::css(t.inputFill))
                              .arg(theme::radius::l);
            if (missing)
                css += QStringLiteral(" color: %1;").arg(theme::css(t.hint));
            return css;
        };
    };
    theme::ZeryaTheme::styleWith(picture, pictureStyle(false));
    column->addWidget(picture);
    // The image may arrive after a new result has removed this block; the guarded pointer then
    // reads null and show does nothing.
    const QPointer<QLabel> target(picture);
    auto show = [target, pictureStyle](const QImage& image) {
        if (!target)
            return;
        // A null image is the sign for failure, used below for an address that cannot be fetched.
        if (image.isNull()) {
            target->setText(QStringLiteral("Image indisponible"));
            target->setFixedHeight(120);
            theme::ZeryaTheme::styleWith(target, pictureStyle(true));
            return;
        }
        // Fits the image to the label, but never narrower than 120 pixels, and the height follows:
        // an image of 720 by 900 in a label 600 wide becomes 600 by 750.
        const int width = qMax(120, target->width());
        target->setPixmap(QPixmap::fromImage(
            image.scaledToWidth(width, Qt::SmoothTransformation)));
    };
    const QUrl address(url);
    // A relative address such as "images/a.png" is a valid QUrl but has no scheme, so it is shown
    // as unavailable without a request.
    if (!address.isValid() || address.scheme().isEmpty()) {
        show(QImage());
        return block;
    }
    // An image already in the cache is shown before the block is returned; otherwise the same
    // function is handed to the fetch.
    if (const std::optional<QImage> cached = services::ImageCache::instance().cached(address, kImgPictureWidth))
        show(*cached);
    else
        services::ImageCache::instance().fetch(address, kImgPictureWidth, picture, show);
    return block;
}

void ImageStudioScreen::ouvrirVideo()
{
    if (!m_result)
        return;
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // Takes the subject as the field reads at the click, which may differ from the text the images
    // were composed with.
    args.params = {{QStringLiteral("initialText"), m_subject->text().trimmed()},
                   {QStringLiteral("imageUrl"), videoImage(*m_result)}};
    openPage(QStringLiteral("VideoStudioScreen"), args, this);
}

} // namespace zerya::ui
