/*
 * Shows and edits the company's WhatsApp profile, with a live preview, a read receipts switch and
 * a way to unlink the account. The work itself is done by m_flows: each action starts one of its
 * coroutines, and the callback redraws from what m_flows then holds. Loading fills the form
 * through remplirFormulaire(), then refreshState() rebuilds what depends on the account and
 * refresh() picks the page to show. The form's fields, m_categorie and the picked logo are the
 * draft, which both save buttons send through enregistrer(). The views must all be built before
 * the first refresh, since the refresh methods use their widgets without testing them.
 */
#include "templates/ui/whatsapp_admin_screen.h"

#include "common/services/file_export.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "templates/models/whatsapp_diagnostic.h"
#include "templates/ui/unlink_whatsapp_sheet.h"
#include "templates/ui/whatsapp_admin_parts.h"
#include "templates/ui/whatsapp_requirement_row.h"
#include "templates/ui/whatsapp_welcome_page.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// These values are indexes into m_body, so their order must be the order in which the constructor
// adds the pages.
enum WaBodyPage { WaLoadingPage, WaErrorPage, WaWelcomePage, WaTabsPage };

// Shared by the two save buttons; refreshBusy() also puts it back on the form's button once a send
// is over.
const QString kWaSave = QStringLiteral("Enregistrer chez Meta");

// The default picker gives a path and leaves the bytes empty; choisirLogo() hands both to m_flows.
// A cancelled dialog returns an empty path, which becomes nullopt and leaves the current logo as
// it was.
std::optional<WhatsappAdminScreen::FichierChoisi> waSystemPicker(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un logo"), QString(),
                                                      QStringLiteral("Images (*.jpg *.jpeg *.png)"));
    if (path.isEmpty())
        return std::nullopt;
    return WhatsappAdminScreen::FichierChoisi{QFileInfo(path).fileName(), {}, path};
}

} // namespace

// Builds in a fixed order: m_flows first, then the default services, the app bar, the pages, and
// last the first refresh. Nothing is loaded here; demarrer() does that from the event loop.
WhatsappAdminScreen::WhatsappAdminScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    m_flows = new state::WhatsappAdmin(m_deps.tenantId.value_or(QString()), m_deps.accuses, this);
    // These signals redraw the screen when an operation starts. Its end is drawn by the callback
    // of the method that started it, so a new action must refresh by itself when it finishes.
    connect(m_flows, &state::WhatsappAdmin::loadingStarted, this, &WhatsappAdminScreen::refresh);
    connect(m_flows, &state::WhatsappAdmin::busyStarted, this, &WhatsappAdminScreen::refreshBusy);
    connect(m_flows, &state::WhatsappAdmin::accusesBusyStarted, this, &WhatsappAdminScreen::refreshAccuses);
    // Only services left empty by the caller get a default, so choisirLogo() and ouvrir() can call
    // them without a test.
    if (!m_deps.services.choisirFichier)
        m_deps.services.choisirFichier = waSystemPicker;
    if (!m_deps.services.ouvrirUrl)
        m_deps.services.ouvrirUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("refreshAction"));
    theme::ZeryaTheme::follow(m_refresh, [refresh = m_refresh] {
        refresh->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    m_refresh->setToolTip(QStringLiteral("Relire l'état chez Meta"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { charger(); });

    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("tabs"));
    m_tabBar->addTab(QStringLiteral("Édition"));
    m_tabBar->addTab(QStringLiteral("Aperçu"));
    theme::ZeryaTheme::follow(m_tabBar, [tabs = m_tabBar] {
        const QColor onBar = theme::ZeryaTheme::current().appBarForeground;
        tabs->setTabIcon(0, icons::icon(u"edit", onBar, 18));
        tabs->setTabIcon(1, icons::icon(u"visibility", onBar, 18));
    });
    m_tabBar->setExpanding(true);

    auto* bar = new ZeryaAppBar(QStringLiteral("Mon WhatsApp"), {m_refresh}, m_tabBar, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    // Added in the order of WaBodyPage: loading, error, welcome, then the tabs below.
    m_body->addWidget(loadingPage(m_body, {}, 32, QStringLiteral("loadingRing")));
    m_body->addWidget(buildError());
    m_body->addWidget(new WhatsappWelcomePage([this] { ouvrir(m_deps.guideUrl); }, [this] { charger(); }, m_body));

    // The pages follow the order of the tabs, 0 for the form and 1 for the preview, so the bar's
    // index can drive the stack directly. choisirLogo() relies on the same order when it opens tab
    // 1.
    m_tabs = new QStackedWidget(m_body);
    m_tabs->addWidget(buildEdition());
    m_tabs->addWidget(buildApercu());
    m_body->addWidget(m_tabs);
    connect(m_tabBar, &QTabBar::currentChanged, m_tabs, &QStackedWidget::setCurrentIndex);
    layout->addWidget(m_body, 1);

    // With nothing loaded yet, this draws the banner, the lists and the preview from a default
    // state, so that no view is blank if its page is shown. refresh() then chooses the page.
    refreshState();
    refresh();
    // After the first frame, as a page that shows before it loads.
    QTimer::singleShot(0, this, [this] { demarrer(); });
}

WhatsappAdminScreen::~WhatsappAdminScreen() = default;

void WhatsappAdminScreen::demarrer()
{
    if (!m_deps.tenantId)
        return; // nobody signed in: the progress indicator stays
    // The repository must be set before the two reads below. The caller may supply one; otherwise
    // one is built for this tenant.
    m_flows->setRepository(m_deps.repository ? *m_deps.repository : data::WhatsappAdminRepository(*m_deps.tenantId));
    charger();
    lireLesAccuses();
}

// ---------------------------------------------------------------- views

QWidget* WhatsappAdminScreen::buildError()
{
    // The message stays empty here; refresh() writes the error held by m_flows into it. The retry
    // button simply runs charger() again.
    auto* page = new QWidget(m_body);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(waIcon(u"link_off", theme::brandRed(), 48, page), 0, Qt::AlignHCenter);
    m_errorText = waText({}, page, QStringLiteral("font-size: %1px;").arg(theme::text::body));
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorText);
    auto* retry = new QPushButton(icons::icon(u"refresh", theme::onBrandRed(), 18), QStringLiteral("Réessayer"), page);
    retry->setObjectName(QStringLiteral("retryButton"));
    theme::ZeryaTheme::makeFilled(retry);
    connect(retry, &QPushButton::clicked, this, [this] { charger(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// Builds a label and a one-line field, and ties the field to the preview. textChanged also fires
// when code sets the text, which is why remplirFormulaire() raises m_filling around its calls. The
// length limit applies to such text too: a loaded slogan of 150 characters would show its first
// 139.
QLineEdit* WhatsappAdminScreen::champ(QVBoxLayout* into, QWidget* parent, const QString& name, const QString& label,
                                      const QString& hint, int maxLength)
{
    into->addWidget(waText(label, parent, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    field->setMaxLength(maxLength);
    connect(field, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    into->addWidget(field);
    return field;
}

QWidget* WhatsappAdminScreen::buildEdition()
{
    // Builds the form once. The banner, requirements and refusals are empty containers here,
    // refilled by refreshState() at each load, while the input fields last as long as the screen
    // and keep what was typed.
    auto* scroll = new QScrollArea(m_tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("edition"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    column->setSpacing(theme::space::s);

    m_banner = new QFrame(page);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_bannerLayout = new QVBoxLayout(m_banner);
    column->addWidget(m_banner);

    column->addWidget(waSectionTitle(QStringLiteral("La fiche de votre entreprise"), page));
    column->addWidget(waNote(QStringLiteral("C'est ce que voit un client qui ouvre votre profil dans WhatsApp. Touchez "
                                            "« Aperçu » en haut pour le voir tel qu'il s'affichera."),
                             page, theme::text::label));

    auto* logoRow = new QHBoxLayout;
    // A host with its own layout keeps the avatar's place in the row, so refreshLogo() can throw
    // away the old disc and add another.
    m_logoAvatarHost = new QWidget(page);
    new QVBoxLayout(m_logoAvatarHost);
    m_logoAvatarHost->layout()->setContentsMargins(0, 0, 0, 0);
    logoRow->addWidget(m_logoAvatarHost, 0, Qt::AlignTop);
    auto* logoColumn = new QVBoxLayout;
    m_logoButton = waOutlined(u"image", QStringLiteral("Changer le logo"), theme::brandRed(), page);
    m_logoButton->setObjectName(QStringLiteral("logoButton"));
    connect(m_logoButton, &QPushButton::clicked, this, [this] { choisirLogo(); });
    logoColumn->addWidget(m_logoButton, 0, Qt::AlignLeft);
    m_logoNote = waText({}, page);
    m_logoNote->setObjectName(QStringLiteral("logoNote"));
    logoColumn->addWidget(m_logoNote);
    logoRow->addLayout(logoColumn, 1);
    column->addLayout(logoRow);

    m_slogan = champ(column, page, QStringLiteral("slogan"), QStringLiteral("Slogan (« à propos »)"),
                     QStringLiteral("Votre pharmacie de quartier"), 139);
    column->addWidget(
        waText(QStringLiteral("Description"), page, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
    m_description = new QPlainTextEdit(page);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setPlaceholderText(QStringLiteral("Ce que vous vendez, vos horaires, ce qui vous distingue."));
    // Room for four lines and 16 pixels more: with a line spacing of 17 pixels, the height is 17 *
    // 4 + 16 = 84.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 16);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // Input stops at the limit, as the one-line fields do.
        const QString text = m_description->toPlainText();
        if (text.size() > 512) {
            // Without the blocker, setPlainText() would emit textChanged and enter this handler
            // again. It also sends the cursor back to the start, hence the move to the end. A
            // paste that makes 600 characters leaves the first 512, and the preview is refreshed
            // once, after the cut.
            const QSignalBlocker block(m_description);
            m_description->setPlainText(text.left(512));
            m_description->moveCursor(QTextCursor::End);
        }
        refreshPreview();
    });
    column->addWidget(m_description);

    column->addWidget(waText(QStringLiteral("Catégorie d'activité"), page,
                             QStringLiteral("font-size: %1px;").arg(theme::text::label)));
    m_categories = new QComboBox(page);
    m_categories->setObjectName(QStringLiteral("categorie"));
    m_categories->setAccessibleName(QStringLiteral("Catégorie d'activité"));
    // activated fires on the user's choice only, not when code changes the index.
    // refreshCategories() can therefore empty and refill the list without touching m_categorie.
    connect(m_categories, &QComboBox::activated, this, [this](int index) {
        m_categorie = m_categories->itemData(index).toString();
        refreshPreview();
    });
    column->addWidget(m_categories);

    m_adresse = champ(column, page, QStringLiteral("adresse"), QStringLiteral("Adresse"),
                      QStringLiteral("12 avenue de la Paix, Gombe, Kinshasa"), 256);
    m_email = champ(column, page, QStringLiteral("email"), QStringLiteral("E-mail"),
                    QStringLiteral("contact@votre-entreprise.com"), 128);
    // The hints only suit an on-screen keyboard to the field; they check nothing that is typed.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_site = champ(column, page, QStringLiteral("site"), QStringLiteral("Site web"),
                   QStringLiteral("https://www.votre-entreprise.com"), 256);
    m_site->setInputMethodHints(Qt::ImhUrlCharactersOnly);

    m_save = new QPushButton(page);
    m_save->setObjectName(QStringLiteral("saveButton"));
    theme::ZeryaTheme::makeFilled(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { enregistrer(); });
    column->addWidget(m_save);

    column->addWidget(waSectionTitle(QStringLiteral("Ce que le client voit de vous"), page));
    auto* receiptsRow = new QHBoxLayout;
    auto* receiptsTexts = new QVBoxLayout;
    receiptsTexts->addWidget(waText(QStringLiteral("Accusés de lecture et « en train d'écrire… »"), page,
                                    QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::body)));
    m_accusesSubtitle = waNote({}, page, theme::text::label);
    m_accusesSubtitle->setObjectName(QStringLiteral("receiptsSubtitle"));
    receiptsTexts->addWidget(m_accusesSubtitle);
    receiptsRow->addLayout(receiptsTexts, 1);
    m_accusesSwitch = new ToggleSwitch(page);
    m_accusesSwitch->setObjectName(QStringLiteral("receiptsSwitch"));
    m_accusesSwitch->setAccessibleName(QStringLiteral("Accusés de lecture et « en train d'écrire… »"));
    connect(m_accusesSwitch, &QCheckBox::clicked, this, [this](bool on) {
        // The switch shows the stored value until the write succeeds.
        const QSignalBlocker block(m_accusesSwitch);
        // The wanted value survives in `on` while the switch is put back. With receipts off, a
        // click gives on = true, the switch returns to off, and refreshAccuses() shows the value
        // held by m_flows once the write has ended.
        m_accusesSwitch->setChecked(m_flows->accuses());
        changerLesAccuses(on);
    });
    receiptsRow->addWidget(m_accusesSwitch, 0, Qt::AlignVCenter);
    column->addLayout(receiptsRow);
    m_accusesNote
        = waNote(QStringLiteral("À savoir : un client qui voit la coche bleue sans réponse relance plus vite, "
                                "et plus fort."),
                 page, theme::text::hint, QStringLiteral(" font-style: italic;"));
    m_accusesNote->setObjectName(QStringLiteral("receiptsNote"));
    column->addWidget(m_accusesNote);

    column->addWidget(waSectionTitle(QStringLiteral("Ce que Meta demande"), page));
    m_exigences = new QWidget(page);
    m_exigences->setObjectName(QStringLiteral("requirements"));
    m_exigencesLayout = new QVBoxLayout(m_exigences);
    m_exigencesLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_exigences);

    m_refus = new QFrame(page);
    m_refus->setObjectName(QStringLiteral("refusals"));
    // The fill is the warning colour at alpha 31 of 255, about 12 %, so the text on it stays
    // readable.
    QColor refusalTint = theme::warningOrange();
    refusalTint.setAlpha(0x1F);
    // The selector names this one frame because a QLabel is a QFrame too: a plain QFrame rule
    // would also give the labels inside a background and rounded corners.
    m_refus->setStyleSheet(QStringLiteral("QFrame#refusals { background: %1; border-radius: %2px; }")
                               .arg(theme::css(refusalTint))
                               .arg(theme::radius::l));
    m_refusLayout = new QVBoxLayout(m_refus);
    column->addWidget(m_refus);

    column->addWidget(buildUnlinkZone(page));
    column->addStretch();
    scroll->setWidget(readableColumn(page, scroll));
    return scroll;
}

QWidget* WhatsappAdminScreen::buildUnlinkZone(QWidget* parent)
{
    auto* zone = new QFrame(parent);
    zone->setObjectName(QStringLiteral("unlinkZone"));
    // The border is bound to the zone's own name, for the same reason as the refusals frame: the
    // labels inside are QFrames as well.
    zone->setStyleSheet(QStringLiteral("QFrame#unlinkZone { border: 1px solid %1; border-radius: %2px; }")
                            .arg(theme::css(theme::brandRed()))
                            .arg(theme::radius::l));
    auto* column = new QVBoxLayout(zone);
    column->addWidget(
        waText(QStringLiteral("Délier ce compte WhatsApp"), zone,
               QStringLiteral("font-size: %1px; font-weight: 700; border: none;").arg(theme::text::subtitle)));
    column->addWidget(waNote(QStringLiteral("Zerya cessera immédiatement de recevoir et d'envoyer les messages de ce "
                                            "numéro. Votre compte WhatsApp, lui, reste à vous : rien n'y est supprimé, "
                                            "et vous pourrez le raccorder à nouveau."),
                             zone, theme::text::label, QStringLiteral(" border: none;")));
    m_unlink = waOutlined(u"link_off", QStringLiteral("Délier"), theme::brandRed(), zone);
    m_unlink->setObjectName(QStringLiteral("unlinkButton"));
    // One arg() call fills both places marked %1, so the text and the border get the same red.
    m_unlink->setStyleSheet(QStringLiteral("color: %1; border-color: %1;").arg(theme::css(theme::brandRed())));
    connect(m_unlink, &QPushButton::clicked, this, [this] { delier(); });
    column->addWidget(m_unlink, 0, Qt::AlignLeft);
    return zone;
}

QWidget* WhatsappAdminScreen::buildApercu()
{
    // Only the frame of the preview is made here. refreshPreview() fills m_previewLayout and
    // clears it again on later edits, while the scroll area and m_preview stay.
    auto* scroll = new QScrollArea(m_tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_preview = new QWidget(scroll);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_previewLayout = new QVBoxLayout(m_preview);
    m_previewLayout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    scroll->setWidget(readableColumn(m_preview, scroll));
    return scroll;
}

QWidget* WhatsappAdminScreen::avatar(int diameter, QWidget* parent) const
{
    // Draws the best picture at hand: the logo picked but not yet saved, else the initials, which
    // give way to the profile picture when that arrives. The initials come from the verified name,
    // or from the tenant's identifier when there is none.
    const models::EtatWhatsApp etat = etatAffiche();
    const QString nom = etat.nomVerifie.isEmpty() ? m_deps.tenantId.value_or(QString()) : etat.nomVerifie;
    const QString initiales = models::initiales(nom);
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("avatar"));
    label->setProperty("initiales", initiales);
    label->setFixedSize(diameter, diameter);
    // A picked logo whose image is null still shows the initials, since waDisc() tests the image
    // itself.
    label->setPixmap(waDisc(m_logo ? m_logoImage : QImage(), initiales, diameter));
    const QString url = etat.profil.profilePictureUrl;
    if (!m_logo && !url.isEmpty()) {
        // refreshLogo() and refreshPreview() replace their avatars, so this label may be gone by
        // the time the image comes. The QPointer then reads null and the image is dropped.
        QPointer<QLabel> target(label);
        // Asks for twice the diameter: 216 for the preview's disc of 108, the same side as
        // kWaLogoSide. A null image leaves the initials in place.
        services::ImageCache::instance().fetch(QUrl(url), diameter * 2, label,
                                               [target, initiales, diameter](const QImage& image) {
                                                   if (target && !image.isNull())
                                                       target->setPixmap(waDisc(image, initiales, diameter));
                                               });
    }
    return label;
}

models::EtatWhatsApp WhatsappAdminScreen::etatAffiche() const
{
    // Before a first load there is no state, and a default one is returned, so callers read its
    // fields without a test and find them empty or at their defaults.
    return m_flows->etat().value_or(models::EtatWhatsApp{});
}

QString WhatsappAdminScreen::description() const
{
    return m_description->toPlainText();
}

// ---------------------------------------------------------------- refresh

void WhatsappAdminScreen::refresh()
{
    // The order of the tests decides the page: loading hides an earlier error, and an error hides
    // the account's state. The welcome page needs a state that was read and says the account is
    // not linked. With no state at all, no error and no load running, the tabs are shown.
    m_refresh->setEnabled(!m_flows->loading() && m_deps.tenantId.has_value());
    if (m_flows->loading())
        m_body->setCurrentIndex(WaLoadingPage);
    else if (m_flows->error())
        m_body->setCurrentIndex(WaErrorPage);
    else if (!m_flows->etat() || m_flows->etat()->raccorde)
        m_body->setCurrentIndex(WaTabsPage);
    else
        m_body->setCurrentIndex(WaWelcomePage);
    // Only written when there is an error; an older message may remain in the label, but its page
    // is then not shown.
    if (m_flows->error())
        m_errorText->setText(*m_flows->error());
    refreshBusy();
    refreshAccuses();
}

void WhatsappAdminScreen::refreshBusy()
{
    // Locks what must not start during a send: both save buttons, the logo button and the unlink
    // button. The fields stay open to typing. The ring is a single frame set as an icon, so it
    // does not turn.
    if (m_flows->busy()) {
        m_save->setText(QStringLiteral("Envoi à Meta…"));
        m_save->setIcon(QIcon(ProgressRing::frame(16, 2, theme::onBrandRed(), 0)));
    } else {
        m_save->setText(kWaSave);
        m_save->setIcon(icons::icon(u"save", theme::onBrandRed(), 18));
    }
    m_save->setEnabled(!m_flows->busy());
    m_logoButton->setEnabled(!m_flows->busy());
    m_unlink->setEnabled(!m_flows->busy());
    // refreshPreview() makes this button anew at each rebuild, so it is looked up by name when
    // needed. A kept pointer would outlive the button.
    if (auto* previewSave = m_preview->findChild<QPushButton*>(QStringLiteral("previewSaveButton")))
        previewSave->setEnabled(!m_flows->busy());
}

void WhatsappAdminScreen::refreshLogo()
{
    // Follows m_logo: call it after the picked logo is set or dropped, as choisirLogo() and
    // enregistrer() do. The preview has an avatar of its own, so refreshPreview() must follow.
    clearLayout(m_logoAvatarHost->layout());
    m_logoAvatarHost->layout()->addWidget(avatar(62, m_logoAvatarHost));
    m_logoButton->setText(m_logo ? QStringLiteral("Choisir un autre") : QStringLiteral("Changer le logo"));
    if (m_logo) {
        m_logoNote->setText(QStringLiteral("Nouveau logo choisi — il partira à l'enregistrement."));
        theme::ZeryaTheme::setTextRole(m_logoNote, theme::TextRole::caption);
        // The green is a style sheet on the label itself. The other branch clears it, or the plain
        // hint would stay green after a save.
        m_logoNote->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::successGreen())));
    } else {
        m_logoNote->setText(QStringLiteral("JPEG ou PNG, carré de préférence, 5 Mo au plus."));
        theme::ZeryaTheme::setTextRole(m_logoNote, theme::TextRole::hint);
        m_logoNote->setStyleSheet(QString());
    }
}

void WhatsappAdminScreen::refreshAccuses()
{
    {
        // Shows the value held by m_flows, whatever was clicked. The blocker keeps this change
        // from being announced as a new toggle.
        const QSignalBlocker block(m_accusesSwitch);
        m_accusesSwitch->setChecked(m_flows->accuses());
    }
    m_accusesSwitch->setEnabled(!m_flows->accusesBusy());
    m_accusesSubtitle->setText(m_flows->accuses() ? QStringLiteral("Le client voit ses messages passer au bleu quand un agent "
                                                          "ouvre la conversation, et voit la bulle quand on lui écrit.")
                                         : QStringLiteral("Le client ne saura pas que vous avez lu. C'est le réglage "
                                                          "par défaut."));
    m_accusesNote->setVisible(m_flows->accuses());
}

void WhatsappAdminScreen::refreshCategories()
{
    // Clearing the list loses its selection, so the selection is found again from m_categorie,
    // which holds the real choice.
    m_categories->clear();
    for (const models::CategorieEntreprise& categorie : models::categoriesEntreprise())
        m_categories->addItem(categorie.libelle, categorie.code);
    // A category read from the profile may be absent from the known list. It is then added with
    // its code as its label, so the box shows the value that a save would send.
    if (!m_categorie.isEmpty() && m_categories->findData(m_categorie) < 0)
        m_categories->addItem(m_categorie, m_categorie);
    // An empty category selects the UNDEFINED entry, but m_categorie itself stays empty, and that
    // is what enregistrer() sends until the user picks something.
    m_categories->setCurrentIndex(
        m_categories->findData(m_categorie.isEmpty() ? QStringLiteral("UNDEFINED") : m_categorie));
}

void WhatsappAdminScreen::refreshState()
{
    // Rebuilds everything drawn from the account's state, and leaves the page choice to refresh().
    // It does not write the text fields, so after a failed load the typed text remains.
    const models::EtatWhatsApp etat = etatAffiche();

    // The clear must come first: the rows below are new widgets at each call and would pile up
    // under the old ones.
    clearLayout(m_bannerLayout);
    auto* first = new QHBoxLayout;
    first->addWidget(waIcon(u"chat", theme::whatsappGreen(), 22, m_banner));
    auto* name = waText(etat.nomVerifie.isEmpty() ? QStringLiteral("Nom affiché inconnu") : etat.nomVerifie, m_banner,
                        QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::subtitle));
    name->setObjectName(QStringLiteral("bannerName"));
    first->addWidget(name, 1);
    const models::Pastille qualite = models::qualiteBandeau(etat.qualite);
    auto* chip = new QLabel(qualite.libelle, m_banner);
    chip->setObjectName(QStringLiteral("qualityChip"));
    QColor tint = qualite.couleur;
    tint.setAlphaF(0.15);
    // arg() fills the lowest numbers left. The two colours take %1 and %2, then the size, radius
    // and two paddings take %3 to %6 in turn, so the order of the calls matters and not the place
    // in the text.
    chip->setStyleSheet(QStringLiteral("font-size: %3px; font-weight: 600; color: %1; background: %2; "
                                       "border-radius: %4px; padding: %5px %6px;")
                            .arg(theme::css(qualite.couleur), theme::css(tint))
                            .arg(theme::text::caption)
                            .arg(theme::radius::m)
                            .arg(theme::space::xxs)
                            .arg(theme::space::s));
    first->addWidget(chip);
    m_bannerLayout->addLayout(first);
    // Empty parts are left out before the join, so no separator is left hanging: without a tier,
    // the line reads number · country.
    QStringList parts;
    if (!etat.numeroAffiche.isEmpty())
        parts << etat.numeroAffiche;
    if (!etat.palier.isEmpty())
        parts << QStringLiteral("palier ") + etat.palier;
    if (!etat.pays.isEmpty())
        parts << etat.pays;
    auto* second = waNote(parts.join(QStringLiteral(" · ")), m_banner, theme::text::label);
    second->setObjectName(QStringLiteral("bannerDetails"));
    m_bannerLayout->addWidget(second);

    clearLayout(m_exigencesLayout);
    for (const models::ExigenceMeta& exigence : etat.exigences(m_deps.metaBusinessSite)) {
        auto* row = new WhatsappRequirementRow(exigence, [this](const QString& lien) { ouvrir(lien); }, m_exigences);
        m_exigencesLayout->addWidget(row);
    }

    clearLayout(m_refusLayout);
    // Hidden when there is no refusal, or an empty tinted frame would remain on the page.
    m_refus->setVisible(!etat.refuses.isEmpty());
    if (!etat.refuses.isEmpty()) {
        m_refusLayout->addWidget(waText(QStringLiteral("Meta n'a pas répondu sur certains points"), m_refus,
                                        QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::body)));
        for (const models::RefusMeta& refus : etat.refuses)
            m_refusLayout->addWidget(waNote(QStringLiteral("• ") + refus.quoi + QStringLiteral(" — ") + refus.pourquoi,
                                            m_refus, theme::text::label));
    }

    // These three read the draft: m_categorie, the picked logo and the fields. A load must
    // therefore call remplirFormulaire() before it comes here. The preview goes last and is
    // rebuilt once for the whole load.
    refreshCategories();
    refreshLogo();
    refreshPreview();
}

void WhatsappAdminScreen::refreshPreview()
{
    // While the form is being filled, each setter would rebuild the preview from a mix of old and
    // new fields; refreshState() does it once afterwards. The second test covers a call made
    // before buildApercu() has created the layout.
    if (m_filling || !m_previewLayout)
        return;
    // The whole card is rebuilt at each edit, so nothing may keep a pointer to a widget in it.
    // Account details come from the loaded state, the rest from the fields as typed, which shows
    // the profile before it is saved.
    clearLayout(m_previewLayout);
    const models::EtatWhatsApp etat = etatAffiche();
    QWidget* page = m_preview;

    auto* intro = waNote(QStringLiteral("Voici ce que voit un client qui ouvre votre fiche dans WhatsApp."), page,
                         theme::text::label);
    intro->setAlignment(Qt::AlignCenter);
    m_previewLayout->addWidget(intro);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("previewCard"));
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#previewCard { background: %1; border-radius: %2px; }")
            .arg(theme::css(t.surface))
            .arg(theme::radius::pill);
    });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::space::l, theme::space::xl, theme::space::l, theme::space::l);
    column->addWidget(avatar(108, card), 0, Qt::AlignHCenter);
    // The name falls back twice: the verified name, then the tenant's identifier, then a general
    // wording, so the title is not blank.
    QString nom = etat.nomVerifie;
    if (nom.isEmpty())
        nom = m_deps.tenantId.value_or(QString());
    if (nom.isEmpty())
        nom = QStringLiteral("Votre entreprise");
    auto* name = waText(nom, card, QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
    name->setObjectName(QStringLiteral("previewName"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    auto* number = waNote(etat.numeroAffiche, card, theme::text::body);
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    auto* badge = new QLabel(QStringLiteral("Compte professionnel"), card);
    // %2 stands first in the text, but arg() goes by number: the first call puts the colour in %1,
    // the second the size in %2.
    badge->setStyleSheet(QStringLiteral("font-size: %2px; font-weight: 600; color: %1;")
                             .arg(theme::css(theme::successGreen()))
                             .arg(theme::text::hint));
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch();
    badgeRow->addWidget(waIcon(u"storefront", theme::successGreen(), 16, card));
    badgeRow->addWidget(badge);
    badgeRow->addStretch();
    column->addLayout(badgeRow);
    const QString slogan = m_slogan->text().trimmed();
    if (!slogan.isEmpty()) {
        auto* about
            = waText(slogan, card, QStringLiteral("font-size: %1px; font-style: italic;").arg(theme::text::body));
        about->setAlignment(Qt::AlignCenter);
        column->addWidget(about);
    }
    column->addWidget(theme::ZeryaTheme::divider(card));

    const QString desc = description().trimmed();
    const QString adresse = m_adresse->text().trimmed();
    const QString email = m_email->text().trimmed();
    const QString site = m_site->text().trimmed();
    const QString categorie = models::libelleCategorie(m_categorie);
    struct Row {
        const char16_t* icon;
        QString value;
        QString label;
    };
    const QList<Row> rows{
        {u"info_outline", desc, QStringLiteral("Description")},
        {u"category", categorie, QStringLiteral("Catégorie")},
        {u"place", adresse, QStringLiteral("Adresse")},
        {u"email", email, QStringLiteral("E-mail")},
        {u"language", site, QStringLiteral("Site web")},
    };
    for (const Row& row : rows) {
        // A field left blank, or holding only spaces since the values are trimmed, gets no row at
        // all.
        if (row.value.isEmpty())
            continue;
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("previewRow"));
        line->setProperty("libelle", row.label);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        // Uses the waIcon() overload that takes a ThemeData member, so the icon's grey is read
        // from the current theme.
        lineLayout->addWidget(waIcon(row.icon, &theme::ThemeData::hint, 18, line), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(waText(row.value, line, QStringLiteral("font-size: %1px;").arg(theme::text::body)));
        texts->addWidget(waNote(row.label, line, theme::text::caption));
        lineLayout->addLayout(texts, 1);
        column->addWidget(line);
    }
    // The category and the slogan do not count here: a profile with only a category shows its row
    // and this note below it.
    if (desc.isEmpty() && adresse.isEmpty() && email.isEmpty() && site.isEmpty()) {
        auto* empty = waNote(QStringLiteral("Votre fiche est vide. Un client qui l'ouvre n'y trouve ni ce que vous "
                                            "vendez, ni où vous êtes — et se demande à qui il écrit."),
                             card, theme::text::label);
        empty->setObjectName(QStringLiteral("emptyProfile"));
        column->addWidget(empty);
    }
    m_previewLayout->addWidget(card);

    auto* save = new QPushButton(icons::icon(u"save", theme::onBrandRed(), 18), kWaSave, page);
    save->setObjectName(QStringLiteral("previewSaveButton"));
    theme::ZeryaTheme::makeFilled(save);
    // This button is new at each rebuild, so it must take the busy state here. Typing during a
    // send would otherwise bring back an enabled button.
    save->setEnabled(!m_flows->busy());
    connect(save, &QPushButton::clicked, this, [this] { enregistrer(); });
    m_previewLayout->addWidget(save);
    m_previewLayout->addStretch();
}

void WhatsappAdminScreen::remplirFormulaire(const models::ProfilWhatsApp& profil)
{
    // Raised around the setters because each of them fires textChanged, which leads to
    // refreshPreview(). It must be lowered again before the caller refreshes, or the preview would
    // not be redrawn.
    m_filling = true;
    m_slogan->setText(profil.about);
    m_description->setPlainText(profil.description);
    m_adresse->setText(profil.address);
    m_email->setText(profil.email);
    // The form has a single site field, so the first address is shown, or nothing when the list is
    // empty.
    m_site->setText(profil.websites.isEmpty() ? QString() : profil.websites.first());
    // Only the stored code changes here; the box shows it once refreshCategories() has run.
    m_categorie = profil.vertical;
    m_filling = false;
}

// ---------------------------------------------------------------- actions

void WhatsappAdminScreen::charger()
{
    // Without an account nothing starts and settled() is not emitted, so a caller must not wait
    // for it in that case.
    if (!m_flows->hasAccount())
        return;
    // The screen is the context of the connection: if it is destroyed before the read ends, the
    // callback does not run. The other actions rely on this too.
    QCoro::connect(m_flows->charger(), this, [this](bool loaded) {
        // The form is overwritten only after a successful read. After a failure the typed text
        // stays, and refresh() shows the error page if m_flows holds an error.
        if (loaded)
            remplirFormulaire(m_flows->etat()->profil);
        refreshState();
        refresh();
        emit settled();
    });
}

void WhatsappAdminScreen::enregistrer()
{
    // Stops a second send while one is running, whichever save button was clicked.
    if (!m_flows->hasAccount() || m_flows->busy())
        return;
    state::ProfilSaisi profil;
    const QString site = m_site->text().trimmed();
    // An empty field leaves the list of sites empty, where adding it unchecked would send one
    // blank address.
    if (!site.isEmpty())
        profil.sites << site;
    profil.about = m_slogan->text().trimmed();
    profil.adresse = m_adresse->text().trimmed();
    profil.description = description().trimmed();
    profil.email = m_email->text().trimmed();
    profil.categorie = m_categorie;
    // The logo is passed without being moved out, so the screen still has it if the send fails.
    // With no logo picked, m_logo is empty and only the texts carry a change.
    QCoro::connect(m_flows->enregistrer(std::move(profil), m_logo, m_logoType), this,
                   [this](const std::optional<QString>& failure) {
                       if (failure) {
                           // A picked logo stays picked, so that the next save sends it again.
                           refreshBusy();
                           SnackBar::failure(this, *failure);
                           emit settled();
                           return;
                       }
                       SnackBar::success(this, QStringLiteral("Fiche enregistrée chez Meta."));
                       // The three logo members describe one file and are cleared together, before
                       // the redraws, so that the avatars stop showing the picked image.
                       m_logo.reset();
                       m_logoImage = QImage();
                       m_logoType.clear();
                       refreshLogo();
                       refreshPreview();
                       refreshBusy();
                       emit settled();
                       // Reads the profile back, so the form ends up with the values Meta returns.
                       // On a success settled() is emitted above, and again when this read is
                       // over.
                       charger();
                   });
}

void WhatsappAdminScreen::choisirLogo()
{
    // One logo is read at a time; a click during a read does not open the dialog.
    if (m_flows->logoEnLecture())
        return;
    // The dialog runs its own event loop: the screen may be gone when it returns.
    QPointer<WhatsappAdminScreen> self(this);
    const std::optional<FichierChoisi> file = m_deps.services.choisirFichier(this);
    if (!self || !file)
        return;
    const QString name = file->name;
    // Both the path and the bytes are handed over, since a picker may fill either. The name is
    // kept for the callback, which works out the image's type from it.
    QCoro::connect(m_flows->lireLogo(file->path, file->bytes, kWaLogoSide), this, [this, name](state::LogoLu lu) {
        // Too heavy a file is a warning and does not end the callback; only missing bytes do, and
        // the logo picked before then stays.
        if (lu.tropLourd)
            SnackBar::failure(this, QStringLiteral("Ce logo dépasse 5 Mo — Meta le refusera."));
        if (!lu.bytes)
            return;
        m_logo = std::move(lu.bytes);
        m_logoImage = std::move(lu.image);
        m_logoType = models::typeDuLogo(name);
        refreshLogo();
        refreshPreview();
        // Opens the preview tab, where the new logo can be seen at its largest before it is saved.
        m_tabBar->setCurrentIndex(1);
    });
}

void WhatsappAdminScreen::lireLesAccuses()
{
    // A failed read shows no message and leaves the switch as it is; the rest of the screen does
    // not wait for it.
    QCoro::connect(m_flows->lireLesAccuses(), this, [this](bool read) {
        if (read)
            refreshAccuses();
    });
}

void WhatsappAdminScreen::changerLesAccuses(bool actifs)
{
    // An absent or empty tenant, or a write already running, ends the call with no message; the
    // click handler has already put the switch back.
    if (!m_deps.tenantId || m_deps.tenantId->isEmpty() || m_flows->accusesBusy())
        return;
    QCoro::connect(m_flows->changerLesAccuses(actifs), this, [this](const std::optional<QString>& failure) {
        if (failure)
            SnackBar::failure(this, *failure);
        // Runs after a success and a failure alike: it unlocks the switch and sets it to the value
        // m_flows now holds.
        refreshAccuses();
        emit settled();
    });
}

void WhatsappAdminScreen::delier()
{
    if (!m_flows->hasAccount() || m_flows->busy())
        return;
    // Shared by the sheet, which writes the typed text into it, and the callback, which reads it
    // after the sheet has closed.
    auto typed = std::make_shared<QString>();
    SheetOptions options;
    options.closeButton = false;
    QCoro::connect(
        showZeryaSheet(this, UnlinkWhatsappSheet::builder(m_deps.tenantId.value_or(QString()), typed), options), this,
        [this, typed](const QVariant& answer) {
            // Only a bool that is true goes on. Any other answer, such as an empty QVariant,
            // counts as a cancel.
            if (answer.typeId() != QMetaType::Bool || !answer.toBool())
                return;
            // Sends what was typed, trimmed at both ends, and not the identifier the screen
            // already knows; otherwise the typing would confirm nothing.
            QCoro::connect(m_flows->delier(typed->trimmed()), this, [this](const state::Deliaison& result) {
                delie(result);
            });
        });
}

void WhatsappAdminScreen::delie(const state::Deliaison& result)
{
    // No result means the unlinking failed: the screen stays open, its buttons are enabled again
    // and the reason is shown.
    if (!result.resultat) {
        refreshBusy();
        SnackBar::failure(this, result.failure);
        emit settled();
        return;
    }
    // The message goes on the window because this screen is about to close and would take its own
    // message with it.
    QWidget* window = this->window();
    // Both cases are an unlinked account on Zerya's side. When desabonne is false, the message
    // adds the error Meta gave.
    if (result.resultat->desabonne)
        SnackBar::success(window, QStringLiteral("Compte délié. Zerya ne reçoit plus les messages de ce numéro."));
    else
        SnackBar::partial(window, QStringLiteral("Compte délié côté Zerya. Meta a répondu : ") + result.resultat->erreurMeta);
    // Emitted before leaving, and onBack() is called last, because it may destroy the screen;
    // nothing after it may touch a member.
    emit settled();
    if (m_deps.onBack)
        m_deps.onBack();
    else
        close();
}

void WhatsappAdminScreen::ouvrir(const QString& url)
{
    // A browser may run an event loop of its own while it opens.
    QPointer<WhatsappAdminScreen> self(this);
    // The exception is kept and dealt with after the try, so that a thrown error and a plain false
    // both pass the test on `self` before a message is shown on the screen.
    std::exception_ptr failure;
    bool opened = false;
    try {
        opened = m_deps.services.ouvrirUrl(QUrl(url));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        return;
    if (failure)
        SnackBar::failure(this, failureText(failure));
    else if (!opened)
        SnackBar::failure(this, QStringLiteral("aucun navigateur disponible"));
}

} // namespace zerya::ui
