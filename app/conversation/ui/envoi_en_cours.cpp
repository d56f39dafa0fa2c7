/*
 * Shows a message's media while it waits, uploads, is paused or was interrupted, with a progress
 * ring and buttons to pause, resume, resend or cancel. The constructor picks a form from the
 * message type and builds the widgets once; rafraichir then derives the state and updates text,
 * ring and icons, again whenever the transfers change or setRenvoyer is called. The button
 * handlers act on m_etat as rafraichir last left it. Previews are read on the picture pool, and
 * m_imageEnLecture tells whether a finished read is still wanted.
 */
#include "conversation/ui/envoi_en_cours.h"

#include "common/services/picture_work.h"
#include "common/theme/zerya_theme.h"
#include "sync/data/transferts.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"

#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace zerya::ui {

namespace {

constexpr int kAnneau = 46;
constexpr int kBordAnneau = 14; // room around the ring for the pause control
// 46 + 2 * 14 = 74 px a side, so the pause control can overhang the ring without being clipped by
// the frame.
constexpr int kCadreAnneau = kAnneau + 2 * kBordAnneau;
constexpr int kLargeurApercu = 240;

// The grey fill of a picture that can no longer be read, the same in both looks.
// The near-black tile behind a video being sent.

} // namespace

// ---------------------------------------------------------------------------

AnneauProgression::AnneauProgression(int size, qreal stroke, QColor color, QWidget* parent)
    : QWidget(parent), m_stroke(stroke), m_color(std::move(color)), m_spin(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One turn a second without end. The value serves as the angle, which paintEvent reads back
    // after each update.
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Must run after each change that decides the spin: shown, hidden, or a new value. Stopping spares
// the repaints of a ring that is hidden or has a fixed share to draw.
void AnneauProgression::syncSpin()
{
    // Spins only while shown and without a known share.
    const bool spin = !m_valeur && isVisible();
    if (!spin)
        m_spin->stop();
    else if (m_spin->state() != QAbstractAnimation::Running)
        m_spin->start();
}

void AnneauProgression::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    syncSpin();
}

void AnneauProgression::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    syncSpin();
}

void AnneauProgression::setValeur(std::optional<double> valeur)
{
    if (valeur)
        valeur = std::clamp(*valeur, 0.0, 1.0);
    if (valeur == m_valeur)
        return;
    m_valeur = valeur;
    syncSpin();
    update();
}

void AnneauProgression::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its outline, so the box shrinks by half the stroke: 2.6 px wide needs
    // 1.3 px on each side to stay inside the widget.
    const qreal half = m_stroke / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QColor track = m_color;
    track.setAlphaF(m_color.alphaF() * 0.22);
    painter.setPen(QPen(track, m_stroke));
    painter.drawEllipse(box);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. So 90 * 16
    // is the top and a negative span runs clockwise: 0.25 gives -1440, a quarter turn. Without a
    // value, a 100 degree arc starts at the spin angle, which is subtracted so that it also turns
    // clockwise.
    if (m_valeur)
        painter.drawArc(box, 90 * 16, int(-*m_valeur * 360 * 16));
    else
        painter.drawArc(box, (90 - m_spin->currentValue().toInt()) * 16, -100 * 16);
}

// ---------------------------------------------------------------------------

Superposition::Superposition(QWidget* parent) : QWidget(parent)
{
    // The layout holds the background, which thus gives the stack its size; the pieces from poser
    // are placed by hand and do not affect it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void Superposition::setFond(QWidget* fond)
{
    fond->setParent(this);
    layout()->addWidget(fond);
}

void Superposition::poser(QWidget* piece, Place place, int marge)
{
    piece->setParent(this);
    m_pieces.append({piece, place, marge});
    // A child added to a parent that is already visible stays hidden until it is shown.
    piece->show();
    placer();
}

void Superposition::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placer();
}

// Runs after each added piece and each resize. Raising in list order keeps later pieces above
// earlier ones, and all of them above the background.
void Superposition::placer()
{
    for (const Piece& piece : std::as_const(m_pieces)) {
        QWidget* w = piece.widget;
        if (!w)
            continue;
        if (piece.place == Place::Tout) {
            w->setGeometry(rect());
        } else {
            // The size must be settled first, as the positions derive from it. In a 240 by 160
            // stack, a 74 px piece at the centre goes to (83, 43).
            w->adjustSize();
            const QSize s = w->size();
            QPoint at;
            switch (piece.place) {
            case Place::Centre:
                at = QPoint((width() - s.width()) / 2, (height() - s.height()) / 2);
                break;
            case Place::BasGauche:
                at = QPoint(piece.marge, height() - s.height() - piece.marge);
                break;
            case Place::BasDroite:
                at = QPoint(width() - s.width() - piece.marge, height() - s.height() - piece.marge);
                break;
            case Place::Tout:
                break;
            }
            w->move(at);
        }
        w->raise();
    }
}

// ---------------------------------------------------------------------------

QString texteTailleEnvoi(const data::Transfert* transfert, std::optional<qint64> mediaSize)
{
    // Without a transfer only the message's own size can be shown; a missing or zero size gives
    // the waiting text instead.
    if (!transfert) {
        const qint64 total = mediaSize.value_or(0);
        return total < 1 ? QStringLiteral("En attente du réseau") : formatBytes(total);
    }
    const QString envoye = formatBytes(transfert->bytesSent) + QStringLiteral(" sur ") + formatBytes(transfert->totalBytes);
    if (transfert->etat == data::EtatTransfert::EnPause)
        return QStringLiteral("En pause · ") + envoye;
    return envoye;
}

EnvoiEnCours::EnvoiEnCours(models::Message message, std::function<void()> annuler, data::Transferts* transferts,
                           QWidget* parent)
    : QWidget(parent), m_message(std::move(message)), m_annuler(std::move(annuler)), m_transferts(transferts)
{
    if (m_message.type == models::MessageType::Image)
        m_forme = Forme::Image;
    else if (m_message.type == models::MessageType::Video)
        m_forme = Forme::Video;
    // Must come before the first rafraichir, which writes to the ring, label and buttons without
    // testing them.
    construire();
    // The signal is not filtered by message here; rafraichir looks up its own transfer by id each
    // time.
    if (m_transferts)
        connect(m_transferts, &data::Transferts::changed, this, &EnvoiEnCours::rafraichir);
    rafraichir();
}

EnvoiEnCours::~EnvoiEnCours() = default;

// Builds the ring and its two buttons in a fixed frame and sets m_anneau, m_controle and m_pause.
// Icons and tooltips are left to rafraichir, since they depend on the state.
QWidget* EnvoiEnCours::construireAnneau(bool surApercu)
{
    const QColor couleur = surApercu ? theme::onMediaViewer() : theme::brandRed();
    auto* cadre = new QWidget(this);
    cadre->setObjectName(QStringLiteral("envoiAnneau"));
    cadre->setFixedSize(kCadreAnneau, kCadreAnneau);
    m_anneau = new AnneauProgression(kAnneau, 2.6, couleur, cadre);
    m_anneau->move(kBordAnneau, kBordAnneau);

    m_controle = new QToolButton(cadre);
    m_controle->setObjectName(QStringLiteral("envoiControle"));
    m_controle->setAutoRaise(true);
    m_controle->setIconSize(QSize(20, 20));
    m_controle->setFixedSize(30, 30);
    m_controle->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 15px; }"));
    // Centres the 30 px button in the ring: 14 + (46 - 30) / 2 = 22.
    m_controle->move(kBordAnneau + (kAnneau - 30) / 2, kBordAnneau + (kAnneau - 30) / 2);
    // Kept on the button so that rafraichir can draw each new icon in the same colour.
    m_controle->setProperty("couleur", couleur);
    connect(m_controle, &QToolButton::clicked, this, [this] {
        // The state decides what a press does: resume when paused, send again when interrupted and
        // a resend callback is set, otherwise cancel. If a paused transfer has gone by then, the
        // press does nothing.
        if (m_etat == Etat::EnPause && m_transferts) {
            if (const auto t = (*m_transferts)[m_message.id])
                t->reprendre();
        } else if (m_etat == Etat::Interrompu && m_renvoyer) {
            // Once: a second press would start a second upload of the same file.
            if (!std::exchange(m_renvoiDemande, true))
                m_renvoyer();
        } else if (m_annuler) {
            m_annuler();
        }
    });

    QColor discret = couleur;
    discret.setAlphaF(0.85);
    m_pause = new QToolButton(cadre);
    m_pause->setObjectName(QStringLiteral("envoiPause"));
    m_pause->setAutoRaise(true);
    m_pause->setProperty("couleur", discret);
    m_pause->setIconSize(QSize(18, 18));
    m_pause->setFixedSize(18, 18);
    m_pause->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    // Runs from 54 to 72 on both axes, over the ring's lower right and still inside the 74 px
    // frame.
    m_pause->move(kBordAnneau + kAnneau - 6, kBordAnneau + kAnneau - 6);
    connect(m_pause, &QToolButton::clicked, this, [this] {
        // Once the send is interrupted there is nothing to pause, so this button cancels and
        // leaves the main one free to send again.
        if (m_etat == Etat::Interrompu) {
            if (m_annuler)
                m_annuler();
            return;
        }
        if (!m_transferts)
            return;
        if (const auto t = (*m_transferts)[m_message.id])
            t->pause();
    });
    return cadre;
}

QLabel* EnvoiEnCours::construireTaille(bool surApercu)
{
    m_taille = new QLabel(this);
    m_taille->setObjectName(QStringLiteral("envoiTaille"));
    // Over a preview the text gets a fixed colour and a shadow to stand out from the picture;
    // beside a file it takes the theme's hint colour.
    if (surApercu) {
        m_taille->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 600;")
                                    .arg(theme::css(theme::onMediaViewer()))
                                    .arg(theme::text::caption));
        auto* ombre = new QGraphicsDropShadowEffect(m_taille);
        ombre->setBlurRadius(4);
        ombre->setOffset(0, 1);
        ombre->setColor(theme::black(140));
        m_taille->setGraphicsEffect(ombre);
    } else {
        theme::ZeryaTheme::styleWith(m_taille, [](const theme::ThemeData& t) {
            return QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(t.hint)).arg(theme::text::caption);
        });
    }
    return m_taille;
}

void EnvoiEnCours::construire()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A file has no preview: ring, title and size stand in a row, and the function returns before
    // the stack is built.
    if (m_forme == Forme::Fichier) {
        auto* ligne = new QHBoxLayout;
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(theme::space::xxs);
        ligne->addWidget(construireAnneau(false));
        auto* colonne = new QVBoxLayout;
        colonne->setSpacing(theme::space::xxs);
        const QString titre = m_message.type == models::MessageType::Audio ? QStringLiteral("Message vocal")
                              : m_message.text.isEmpty()                   ? QStringLiteral("Document")
                                                                           : m_message.text;
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("envoiTitre"));
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::body));
        label->setText(label->fontMetrics().elidedText(titre, Qt::ElideRight, 220));
        // Keeps the whole title, as the label's own text may be cut at 220 px.
        label->setProperty("texteComplet", titre);
        colonne->addStretch();
        colonne->addWidget(label);
        colonne->addWidget(construireTaille(false));
        colonne->addStretch();
        ligne->addLayout(colonne);
        layout->addLayout(ligne);
        // Ties the widget to its layout's size hint, so it grows and shrinks with the size text.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        return;
    }

    auto* apercu = new Superposition(this);
    apercu->setObjectName(m_forme == Forme::Image ? QStringLiteral("envoiApercuImage")
                                                  : QStringLiteral("envoiApercuVideo"));
    auto* fond = new QLabel;
    fond->setAlignment(Qt::AlignCenter);
    if (m_forme == Forme::Video) {
        fond->setFixedSize(220, 130);
        fond->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(theme::css(theme::videoBackground()))
                                .arg(theme::radius::m));
    } else {
        // Set for images alone; rafraichir tests it before any work on the preview.
        m_image = fond;
    }
    apercu->setFond(fond);
    auto* voile = new QWidget;
    voile->setObjectName(QStringLiteral("envoiVoile"));
    voile->setAttribute(Qt::WA_StyledBackground);
    voile->setAttribute(Qt::WA_TransparentForMouseEvents);
    voile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::cssRgba(theme::black(97)))
                             .arg(theme::radius::m));
    // The order counts: the veil goes first so that the ring and the size text lie above it.
    apercu->poser(voile, Superposition::Place::Tout);
    apercu->poser(construireAnneau(true), Superposition::Place::Centre);
    apercu->poser(construireTaille(true), Superposition::Place::BasDroite, theme::space::s);
    layout->addWidget(apercu, 0, Qt::AlignLeft);
}

void EnvoiEnCours::setRenvoyer(std::function<void()> renvoyer)
{
    m_renvoyer = std::move(renvoyer);
    // The callback changes the icons, tooltips and second button of an interrupted send, so they
    // are redrawn at once.
    rafraichir();
}

bool EnvoiEnCours::interrompu() const
{
    // Another device's upload has no file here; this device's own is noted
    // until it ends, from before its message was written.
    const QString chemin = m_message.localPath.value_or(QString()).trimmed();
    // All three must hold: a path that is not blank, a regular file there, and no pending upload
    // noted for this message. Otherwise rafraichir treats a message without a transfer as waiting.
    return !chemin.isEmpty() && QFileInfo(chemin).isFile() && !data::mediaEnAttente(m_message.id);
}

QString EnvoiEnCours::texteTaille() const
{
    return m_taille->text();
}

void EnvoiEnCours::rafraichir()
{
    // The shared pointer keeps the transfer alive for the whole refresh, including while
    // texteTailleEnvoi uses the raw pointer.
    const std::shared_ptr<data::Transfert> t = m_transferts ? (*m_transferts)[m_message.id] : nullptr;
    if (t)
        m_etat = t->etat == data::EtatTransfert::EnPause ? Etat::EnPause : Etat::EnCours;
    else
        m_etat = interrompu() ? Etat::Interrompu : Etat::EnAttente;
    const bool pause = m_etat == Etat::EnPause;
    const bool arret = m_etat == Etat::Interrompu;

    m_taille->setText(arret ? QString::fromUtf8(kTexteEnvoiInterrompu) : texteTailleEnvoi(t.get(), m_message.mediaSize));
    // A paused transfer of unknown share is given 0, because passing no value would set the ring
    // spinning.
    if (pause)
        m_anneau->setValeur(t->avancement().value_or(0));
    else if (arret)
        m_anneau->setValeur(0); // still: nothing moves
    else
        m_anneau->setValeur(t ? t->avancement() : std::nullopt);

    const QColor couleur = m_controle->property("couleur").value<QColor>();
    // Without a resend callback an interrupted send keeps the close icon, in step with the click
    // handler, which then cancels.
    const bool renvoi = arret && m_renvoyer;
    const QString glyphe = pause ? QStringLiteral("play_arrow") : renvoi ? QStringLiteral("refresh") : QStringLiteral("close");
    m_controle->setIcon(icons::icon(glyphe, couleur, 20));
    m_controle->setToolTip(pause ? QStringLiteral("Reprendre") : renvoi ? QStringLiteral("Renvoyer") : QStringLiteral("Annuler"));
    // Beside the ring: pause while it runs; the cancel once the main control sends again.
    const QColor discret = m_pause->property("couleur").value<QColor>();
    m_pause->setIcon(icons::icon(renvoi ? QStringLiteral("cancel") : QStringLiteral("pause_circle_filled"), discret, 18));
    m_pause->setToolTip(renvoi ? QStringLiteral("Annuler") : QStringLiteral("Pause"));
    // Shown for a running transfer or beside a resend. A waiting or paused message has the main
    // control alone.
    m_pause->setVisible((t && !pause) || renvoi);

    if (m_image) {
        // The file may have been removed since the last event.
        const QString chemin = m_message.localPath.value_or(QString());
        const bool present = !chemin.isEmpty() && QFileInfo::exists(chemin);
        // Refreshes can come often during an upload, so a path already shown or being read is not
        // read again. Only a successful read sets m_imageChargee, so a failed one is tried again
        // at the next refresh.
        if (present && chemin != m_imageChargee) {
            if (chemin != m_imageEnLecture)
                lireApercu(chemin);
        } else if (!present) {
            m_imageEnLecture.clear(); // what it would bring is no longer there
            montrerManquant();
        }
    }
}

// Read, scaled and cut on the pictures' pool; this thread only shows it.
void EnvoiEnCours::lireApercu(const QString& chemin)
{
    // Noted before the read starts; the callback compares its own path with this one to drop a
    // late result.
    m_imageEnLecture = chemin;
    if (m_imageChargee.isEmpty() && !m_manquant)
        m_image->setFixedSize(kLargeurApercu, 160); // its room while it is read
    // The path is captured by copy and the widget is not touched, since this runs on another
    // thread.
    auto lire = [chemin] {
        const QImage image = services::readPicture(chemin, kLargeurApercu * 2);
        if (image.isNull())
            return image;
        // The height follows the picture's proportions at 240 px wide, within 60 and 280: 480 by
        // 360 gives 180, while 480 by 1600 would give 800 and is held to 280. The max avoids a
        // division by zero.
        const int hauteur = std::clamp(kLargeurApercu * image.height() / std::max(1, image.width()), 60, 280);
        return services::roundedCover(image, QSize(kLargeurApercu, hauteur), 8);
    };
    QCoro::connect(services::inPicturePool(this, std::move(lire)), this, [this, chemin](const QImage& apercu) {
        if (chemin != m_imageEnLecture)
            return; // another file since, or this one went away
        m_imageEnLecture.clear();
        // The file is checked again because it may have been removed during the read.
        if (!apercu.isNull() && QFileInfo::exists(chemin)) {
            m_image->setFixedSize(apercu.size());
            // Drops the grey fill that montrerManquant may have set.
            m_image->setStyleSheet(QString());
            m_image->setPixmap(QPixmap::fromImage(apercu));
            m_imageChargee = chemin;
            // A failed read brings the placeholder only when no picture is on show; one already
            // loaded stays.
            m_manquant = false;
        } else if (m_imageChargee.isEmpty()) {
            montrerManquant();
        }
    });
}

void EnvoiEnCours::montrerManquant()
{
    // Forgetting the loaded path lets the same file be read again if it comes back.
    m_imageChargee.clear();
    m_manquant = true;
    m_image->setFixedSize(kLargeurApercu, 160);
    m_image->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                               .arg(theme::css(theme::neutralGrey()))
                               .arg(theme::radius::m));
    m_image->setPixmap(icons::pixmap(QStringLiteral("image"), theme::white(200), 40));
}

} // namespace zerya::ui
