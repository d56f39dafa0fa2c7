/*
 * Draws a list of queued sends and lets a tap move the queue to another one. The constructor shows
 * the ring and starts charger, which stores either the queue or a failure text and then calls
 * montrer. montrer rebuilds the whole body from m_chargement, m_echec, m_file and m_occupe, so a
 * change of state is followed by a call to it rather than by touching a row. A tapped row runs
 * reprendre, which confirms, moves the queue in the repository, reloads through charger and
 * reports the result.
 */
#include "hr/ui/file_envoi_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/message_echec.h"
#include "common/theme/zerya_theme.h"
#include "hr/ui/carte_envoi.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The check of a send already made.
const QColor& fileEnvoiVert()
{
    // Built on the first call and kept for the life of the program, which is why a reference to it
    // can be returned.
    static const QColor c = theme::reachedGreen();
    return c;
}
constexpr int kFileEnvoiIcone = 22;

} // namespace

// With 42 sends and 2 tours this gives "42 envois · 2 tour(s) complet(s). Touchez un envoi…"; with
// 0 tours the middle part is left out.
QString FileEnvoiSheet::ligneFile(const models::FileDEnvoi& file)
{
    QString ligne = QString::number(file.envois.size()) + QStringLiteral(" envois");
    if (file.tours >= 1)
        ligne += QStringLiteral(" · ") + QString::number(file.tours) + QStringLiteral(" tour(s) complet(s)");
    return ligne + QStringLiteral(". Touchez un envoi pour qu'il reparte le prochain.");
}

FileEnvoiSheet::FileEnvoiSheet(data::RhRepository repo, QWidget* parent) : QWidget(parent), m_repo(std::move(repo))
{
    setObjectName(QStringLiteral("fileEnvoiSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::l);
    layout->setSpacing(theme::space::s);
    layout->addWidget(new SheetHeader(QStringLiteral("File d'envoi"), {}, {}, SheetHeader::standardInsets(), this));
    m_corps = new QVBoxLayout;
    m_corps->setContentsMargins(0, 0, 0, 0);
    m_corps->setSpacing(0);
    layout->addLayout(m_corps);
    layout->addStretch(1);
    // Draws the ring at once, since m_chargement starts true; charger draws again when the answer
    // is there. m_corps must exist by now.
    montrer();
    QCoro::connect(charger(), this, [] {});
}

FileEnvoiSheet::~FileEnvoiSheet() = default;

// On failure m_file keeps its former value, but montrer looks at m_echec first, so the message
// replaces the list. A later success clears m_echec and the list returns.
QCoro::Task<void> FileEnvoiSheet::charger()
{
    // The coroutine keeps its own copy of the repository, so the pending request does not lean on
    // the member.
    const data::RhRepository repo = m_repo;
    const Attempt<models::FileDEnvoi> lu = co_await attempt(this, repo.fileEnvoi());
    if (lu) {
        m_file = *lu;
        m_echec.reset();
    } else {
        m_echec = models::messageEchec(lu.error());
    }
    // Nothing sets this back to true: a reload after a move leaves the old list in place instead
    // of bringing back the ring.
    m_chargement = false;
    montrer();
}

void FileEnvoiSheet::setOccupe(bool occupe)
{
    m_occupe = occupe;
    montrer();
}

// The states are tried in a fixed order: loading, failure, empty queue, list. An earlier one hides
// those after it, and the list part can rely on m_file holding at least one send.
void FileEnvoiSheet::montrer()
{
    clearLayout(m_corps);
    if (m_chargement) {
        auto* anneau = new ProgressRing(28, 3, this);
        anneau->setObjectName(QStringLiteral("fileEnvoiChargement"));
        m_corps->addSpacing(theme::space::xl);
        m_corps->addWidget(anneau, 0, Qt::AlignHCenter);
        m_corps->addSpacing(theme::space::xl);
        return;
    }
    const auto centre = [this](const QString& texte, const QString& nom) {
        auto* label = new QLabel(texte, this);
        label->setObjectName(nom);
        // Plain text, so that a failure message holding "<" or "&" is shown as it is and not read
        // as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        m_corps->addWidget(label);
    };
    if (m_echec) {
        centre(*m_echec, QStringLiteral("fileEnvoiEchec"));
        return;
    }
    if (!m_file || m_file->envois.isEmpty()) {
        centre(QStringLiteral("Le manuel n'a pas encore été importé."), QStringLiteral("fileEnvoiVide"));
        return;
    }

    auto* resume = new QLabel(ligneFile(*m_file), this);
    resume->setObjectName(QStringLiteral("fileEnvoiResume"));
    resume->setWordWrap(true);
    resume->setContentsMargins(theme::space::xl, 0, theme::space::xl, theme::space::s);
    theme::ZeryaTheme::setTextRole(resume, theme::TextRole::hint);
    m_corps->addWidget(resume);

    const theme::ThemeData& t = theme::ZeryaTheme::current();
    for (int i = 0; i < m_file->envois.size(); ++i) {
        const models::EnvoiManuel& envoi = m_file->envois.at(i);
        // The position is counted from 0: with prochain at 3, the fourth row is marked. If no
        // index matches, no row is marked and they can all be tapped.
        const bool prochain = i == m_file->prochain;
        auto* ligne = new TapFrame(this);
        ligne->setObjectName(QStringLiteral("fileEnvoiLigne"));
        ligne->setProperty("prochain", prochain);
        ligne->setProperty("passe", envoi.passe);
        // While a move is under way the rows are drawn disabled, which keeps a second tap from
        // starting another one.
        ligne->setEnabled(!m_occupe);
        auto* rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(theme::space::xl, theme::space::s, theme::space::l, theme::space::s);
        rangee->setSpacing(theme::space::m);

        QColor couleurIcone = t.hint;
        const char16_t* icone = u"schedule";
        // Being next wins over being already sent: a row that is both gets the red arrow, not the
        // green check. The title below follows the same order.
        if (prochain) {
            icone = u"play_arrow";
            couleurIcone = theme::brandRed();
        } else if (envoi.passe) {
            icone = u"check_circle";
            couleurIcone = fileEnvoiVert();
        }
        rangee->addWidget(icons::glyphLabel(icone, couleurIcone, kFileEnvoiIcone, ligne), 0, Qt::AlignVCenter);

        auto* textes = new QVBoxLayout;
        textes->setSpacing(theme::space::xxs);
        auto* titre = new ElidedLabel(envoi.titre, ligne);
        titre->setObjectName(QStringLiteral("fileEnvoiTitre"));
        if (prochain) {
            QFont f = titre->font();
            f.setBold(true);
            titre->setFont(f);
            titre->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        } else if (envoi.passe) {
            titre->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(t.hint)));
        }
        textes->addWidget(titre);
        auto* sousTitre = new TexteCoupe(prochain ? QStringLiteral("Prochain envoi · ") + envoi.apercu : envoi.apercu, 2,
                                         ligne);
        sousTitre->setObjectName(QStringLiteral("fileEnvoiApercu"));
        theme::ZeryaTheme::setTextRole(sousTitre, theme::TextRole::hint);
        textes->addWidget(sousTitre);
        rangee->addLayout(textes, 1);

        // The next send has no replay icon, no hand cursor and no tap handler, as moving the queue
        // to it would change nothing.
        if (!prochain) {
            rangee->addWidget(icons::glyphLabel(u"replay", QColor(), kFileEnvoiIcone, ligne), 0, Qt::AlignVCenter);
            ligne->setCursor(Qt::PointingHandCursor);
            theme::ZeryaTheme::styleWith(ligne, [](const theme::ThemeData& look) {
                return QStringLiteral("QFrame#fileEnvoiLigne:hover{background:%1;}").arg(theme::css(look.inputFill));
            });
            // The send is captured by value: charger replaces m_file and montrer rebuilds the
            // rows, so a reference into the list could dangle.
            ligne->onTap = [this, envoi] { QCoro::connect(reprendre(envoi), this, [] {}); };
        }
        m_corps->addWidget(ligne);
    }
}

// Takes the send by value because it is read again after several suspensions, when the row that
// was tapped may already have been rebuilt.
QCoro::Task<void> FileEnvoiSheet::reprendre(models::EnvoiManuel envoi)
{
    if (m_occupe)
        co_return;
    const QString texte = QStringLiteral("« ") + envoi.titre
                          + QStringLiteral(" » partira au prochain envoi — ce soir si vous l'envoyez à la main, sinon "
                                           "demain à l'heure choisie.\n\nLa suite du manuel reprendra à partir de là.");
    const bool oui = co_await guarded(this, confirmAlert(this, QStringLiteral("reprendre"),
                                                         QStringLiteral("Reprendre à cet envoi ?"), texte,
                                                         QStringLiteral("Reprendre ici")));
    if (!oui)
        co_return;
    // Set after the confirmation, so a refusal leaves the sheet as it was. From here on, both the
    // failure path and the success path must set it back to false.
    setOccupe(true);
    const data::RhRepository repo = m_repo;
    const Attempt<models::PositionEnvoi> deplace =
        co_await attempt(this, repo.replacer(models::ActionEnvoi::Morceau, QString(), envoi.cle));
    if (!deplace) {
        // The rows are usable again before the message appears; m_file was not touched, so the old
        // order is still displayed.
        setOccupe(false);
        messageRh(this, QStringLiteral("Impossible : ") + failureText(deplace.error()));
        co_return;
    }
    // Reloading comes before the release: charger redraws with m_occupe still true, and the rows
    // become tappable once the new next send is in place.
    co_await guarded(this, charger());
    setOccupe(false);
    messageRh(this, QStringLiteral("Prochain envoi : « ") + envoi.titre + QStringLiteral(" »."));
}

QCoro::Task<void> FileEnvoiSheet::show(QWidget* context, data::RhRepository repo)
{
    // The builder holds its own copy of the repository, and the sheet it returns is a child of the
    // ZeryaSheet that hosts it.
    SheetBuilder builder = [repo](ZeryaSheet& sheet) -> QWidget* { return new FileEnvoiSheet(repo, &sheet); };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
