/*
 * Turns pictures into a clock-in payload and hands the result to a callback. Camera frames and
 * picture files meet in lire, which shows the picture, has it decoded and passes the texts to
 * signaler; a text that parses as a payload leads to finir. The back button reaches finir too,
 * with no payload. m_termine is the shared latch: once it is set, late frames, files and decodes
 * are ignored, and the destructor knows the callback has already been served.
 */
#include "attendance/ui/scan_page.h"

#include "attendance/services/lecteur_qr.h"
#include "base/background.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "platform/media/camera_feed.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/zerya_logo.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kScanIcone = 24;
constexpr int kScanLogo = 28;

// The button shows only an icon, so the same text serves as its tooltip and as its name for screen
// readers.
QToolButton* scanBoutonBarre(QWidget* parent, const QString& name, QStringView icone, const QString& info)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(info);
    b->setAccessibleName(info);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icons::icon(icone, theme::onMediaViewer(), kScanIcone));
    b->setIconSize(QSize(kScanIcone, kScanIcone));
    QColor survol = theme::onMediaViewer();
    survol.setAlphaF(0.15);
    b->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;border-radius:%1px;padding:%2px;}"
                                    "QToolButton:hover,QToolButton:focus{background:%3;}")
                         .arg(theme::radius::xl)
                         .arg(theme::space::xs)
                         .arg(theme::css(survol)));
    return b;
}

} // namespace

QString ScanPage::texteConsigne()
{
    return QStringLiteral("Tenez le téléphone à trente centimètres de l'écran.");
}

QString ScanPage::texteMauvaisCode()
{
    return QStringLiteral("Ce n'est pas le code de pointage. Visez l'écran du poste.");
}

ScanPage::ScanPage(Fin onFin, QWidget* parent) : QWidget(parent), m_onFin(std::move(onFin))
{
    setObjectName(QStringLiteral("scanPage"));
    // paintEvent fills the whole page itself.
    setAutoFillBackground(false);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    m_barre = new QWidget(this);
    m_barre->setObjectName(QStringLiteral("scanBarre"));
    auto* barre = new QHBoxLayout(m_barre);
    barre->setContentsMargins(theme::space::xs, theme::space::xs, theme::space::xs, theme::space::xs);
    barre->setSpacing(theme::space::s);
    QToolButton* retour = scanBoutonBarre(m_barre, QStringLiteral("scanRetour"), u"arrow_back",
                                          QStringLiteral("Retour"));
    connect(retour, &QToolButton::clicked, this, &ScanPage::revenir);
    barre->addWidget(retour);
    barre->addWidget(new ZeryaLogo(kScanLogo, m_barre));
    auto* titre = new QLabel(QStringLiteral("Visez le code"), m_barre);
    titre->setObjectName(QStringLiteral("scanTitre"));
    QFont tf = titre->font();
    tf.setPixelSize(theme::text::subtitle);
    tf.setWeight(QFont::DemiBold);
    titre->setFont(tf);
    titre->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::onMediaViewer())));
    barre->addWidget(titre, 1);
    m_lampe = scanBoutonBarre(m_barre, QStringLiteral("scanLampe"), u"flashlight_on", QStringLiteral("Lampe"));
    connect(m_lampe, &QToolButton::clicked, this, [this] {
        // Without a camera, or one without a torch, the button does nothing.
        if (m_camera)
            m_camera->toggleTorch();
    });
    barre->addWidget(m_lampe);
    racine->addWidget(m_barre);

    // The body is painted (the picture and the frame); the help and the
    // picture button stand at its foot.
    racine->addStretch(1);
    auto* pied = new QVBoxLayout();
    pied->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    pied->setSpacing(theme::space::m);
    m_image = new QPushButton(QStringLiteral("Choisir une image"), this);
    m_image->setObjectName(QStringLiteral("scanChoisirImage"));
    theme::ZeryaTheme::makeRaised(m_image);
    m_image->setIcon(icons::icon(u"image", theme::onBrandRed(), 18));
    m_image->setCursor(Qt::PointingHandCursor);
    connect(m_image, &QPushButton::clicked, this, &ScanPage::choisirImage);
    pied->addWidget(m_image, 0, Qt::AlignHCenter);
    m_consigne = new QLabel(texteConsigne(), this);
    m_consigne->setObjectName(QStringLiteral("scanConsigne"));
    m_consigne->setAlignment(Qt::AlignCenter);
    m_consigne->setWordWrap(true);
    QFont cf = m_consigne->font();
    cf.setPixelSize(theme::text::body);
    m_consigne->setFont(cf);
    m_consigne->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::onMediaViewer())));
    pied->addWidget(m_consigne);
    racine->addLayout(pied);

    // Comes last because a reading may change m_consigne and painting measures m_barre: both must
    // exist before a first frame arrives.
    demarrerCamera();
}

ScanPage::~ScanPage()
{
    // The feed's callbacks capture this page, so the feed goes before anything else is torn down.
    arreterCamera();
    // Gone with its screen: the opener still hears that nothing was read.
    if (!m_termine) {
        // finir sets the same flag, so a page deleted after it has finished does not call back a
        // second time.
        m_termine = true;
        if (const Fin fin = std::move(m_onFin))
            fin(std::nullopt);
    }
}

void ScanPage::demarrerCamera()
{
    // One picture at a time: those that come while one is read are dropped.
    m_camera = media::startCameraFeed([this] { return !m_termine && !m_enLecture; },
                                      [this](const QImage& picture) {
                                          // Raised before decoding starts and lowered when the
                                          // task ends; until then the condition above turns new
                                          // frames away.
                                          m_enLecture = true;
                                          QCoro::connect(lire(picture, true), this, [this] { m_enLecture = false; });
                                      });
}

void ScanPage::arreterCamera()
{
    m_camera.reset();
}

QCoro::Task<void> ScanPage::lireImage(QImage image)
{
    return lire(std::move(image), false);
}

// Common path of both sources. The flag `camera` only decides how paintEvent lays the picture out;
// decoding and reporting are the same.
QCoro::Task<void> ScanPage::lire(QImage image, bool camera)
{
    if (m_termine)
        co_return;
    // QImage shares its pixels between copies, so keeping one for painting and giving the other to
    // the decoder duplicates no picture data.
    m_vue = image;
    m_vueCamera = camera;
    update();
    QCoro::Task<QStringList> lecture = services::lireQr(std::move(image));
    const QStringList textes = co_await guarded(this, std::move(lecture));
    // The page may have finished during the wait, for instance through the back button; signaler
    // checks m_termine again for that reason.
    signaler(textes);
}

void ScanPage::choisirImage()
{
    // One file dialog at a time. m_dialogue is a QPointer and the dialog deletes itself on
    // closing, so the pointer falls back to null and the button works again without any reset
    // here.
    if (m_termine || m_dialogue)
        return;
    m_dialogue = new QFileDialog(this, QStringLiteral("Choisir une image"), QString(),
                                 QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    m_dialogue->setObjectName(QStringLiteral("scanDialogueImage"));
    m_dialogue->setFileMode(QFileDialog::ExistingFile);
    m_dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // Emitted only when a file is chosen; cancelling leaves the page as it was.
    connect(m_dialogue.data(), &QFileDialog::fileSelected, this,
            [this](const QString& chemin) { QCoro::connect(lireFichier(chemin), this, [] {}); });
    m_dialogue->open();
}

QCoro::Task<void> ScanPage::lireFichier(QString chemin)
{
    // Loading and unpacking a large picture takes time, so it happens in the background. The path
    // is captured by value because the work runs outside this function. A file that Qt cannot read
    // gives a null image, and paintEvent then draws the frame alone.
    auto charger = [chemin] { return QImage(chemin); };
    QCoro::Task<QImage> lecture = inBackground(std::move(charger));
    const QImage image = co_await guarded(this, std::move(lecture));
    co_await lireImage(image);
}

void ScanPage::signaler(const QStringList& textes)
{
    if (m_termine)
        return;
    for (const QString& texte : textes) {
        // The camera sees the same code frame after frame; each text is parsed once per page. With
        // a foreign code followed by a payload in one list, the first changes the help line and
        // the second closes the page.
        if (m_vus.contains(texte))
            continue;
        m_vus.insert(texte);
        if (std::optional<models::ChargeQrLue> lue = models::lireChargeQr(texte)) {
            // The callback may delete the page inside finir, so the loop must be left at once,
            // without touching a member.
            finir(std::move(lue));
            return;
        }
        if (!m_mauvais) {
            m_mauvais = true;
            m_consigne->setText(texteMauvaisCode());
        }
    }
}

void ScanPage::revenir()
{
    if (!m_termine)
        finir(std::nullopt);
}

// Does not check m_termine itself: callers do so first, which keeps the callback to a single call.
void ScanPage::finir(std::optional<models::ChargeQrLue> lue)
{
    // Set before the camera and the dialog are closed, so that anything they still deliver is
    // refused.
    m_termine = true;
    arreterCamera();
    if (m_dialogue)
        m_dialogue->close();
    // The caller may delete the page from here: nothing of it is touched after.
    const Fin fin = std::move(m_onFin);
    // A moved-from std::function has an unspecified value, hence the explicit reset. The call
    // below runs on the local copy, which survives even if the callback deletes the page and its
    // members.
    m_onFin = nullptr;
    if (fin)
        fin(std::move(lue));
}

QString ScanPage::consigne() const
{
    return m_consigne->text();
}

void ScanPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme::mediaViewerBackground());
    // The area under the top bar; the aiming frame is centred in it, not in the whole page.
    const QRect corps(0, m_barre->height(), width(), height() - m_barre->height());
    QRectF cadre(0, 0, kCadre, kCadre);
    cadre.moveCenter(QRectF(corps).center());
    if (!m_vue.isNull() && !m_vueCamera) {
        // A picture file: shown whole inside the frame.
        const QRectF dedans = cadre.adjusted(theme::space::s, theme::space::s, -theme::space::s, -theme::space::s);
        QSizeF taille = QSizeF(m_vue.size()).scaled(dedans.size(), Qt::KeepAspectRatio);
        QRectF cible(QPointF(), taille);
        cible.moveCenter(dedans.center());
        p.drawImage(cible, m_vue);
    } else if (!m_vue.isNull() && !corps.isEmpty()) {
        // The picture fills the body, cut to its shape, as a camera view does.
        const QSize taille = m_vue.size().scaled(corps.size(), Qt::KeepAspectRatioByExpanding);
        // Centred, with the excess falling outside. A 640 by 480 picture in a body of 400 by 600
        // is scaled by 1.25 to 800 by 600, and about 200 pixels are lost on each side.
        const QRect cible(QPoint(corps.center().x() - taille.width() / 2, corps.center().y() - taille.height() / 2),
                          taille);
        p.save();
        // A picture taller than the body would otherwise run up behind the top bar. The restore
        // below lifts the clip before the frame is drawn.
        p.setClipRect(corps);
        p.drawImage(cible, m_vue);
        p.restore();
    }
    QColor trait = theme::onMediaViewer();
    trait.setAlphaF(0.7);
    p.setPen(QPen(trait, 1.5));
    // Outline only, so the picture stays visible inside the frame.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(cadre, theme::radius::xl, theme::radius::xl);
}

} // namespace zerya::ui
