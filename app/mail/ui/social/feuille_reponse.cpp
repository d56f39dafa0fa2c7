/*
 * Shows the sheet that answers one comment, either privately or in public. Clicks and edits change
 * a few fields (mode, guide open, suggestion running, sending, error text), and one redraw
 * function then sets the changing widgets from them. Two coroutines talk to the comments store:
 * one asks it for a suggested text and puts that in the field, the other sends what the field
 * holds. Each raises its own busy flag before waiting and checks that the sheet is still showing
 * before it touches a widget again. A successful send closes the sheet and reports on the widget
 * it was opened from.
 */
#include "mail/ui/social/feuille_reponse.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "mail/data/social_comments_repository.h"
#include "widgets/basics/texte_borne.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* reponseNote(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* label = plainText(text, parent, name);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// Makes one half of the private/public switch. The button is merely checkable here: the
// constructor's group makes the pair exclusive, and rafraichir decides which half is checked.
QPushButton* reponseSegment(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(button, [](const theme::ThemeData& t) { return choiceChipStyle(t); });
    return button;
}

// A button that shows a small ring in place of its words while its work runs.
ProgressRing* reponseRingIn(QPushButton* button, const QColor& colour)
{
    // The layout sits on the button itself, so the ring lies over the place where the button
    // paints its words, centred by the two stretches. montrerAttente therefore has to blank the
    // words before the ring shows.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    auto* ring = new ProgressRing(16, 2, button);
    // Name the button before calling this, since the ring's name is derived from it:
    // "reponseEnvoyer" gives "reponseEnvoyerRing".
    ring->setObjectName(button->objectName() + QStringLiteral("Ring"));
    ring->setColor(colour);
    ring->hide();
    row->addStretch(1);
    row->addWidget(ring);
    row->addStretch(1);
    return ring;
}

} // namespace

// Builds each widget once; texts and icons that depend on state are left blank for the rafraichir
// call at the end. `retour` is a guarded pointer because the widget behind the sheet may be
// destroyed while the sheet is open.
FeuilleReponse::FeuilleReponse(std::shared_ptr<const data::SocialCommentsRepository> store,
                               models::CommentaireSocial cible, std::optional<models::PublicationSociale> publication,
                               QPointer<QWidget> retour, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_cible(std::move(cible)), m_publication(std::move(publication)),
      m_retour(std::move(retour))
{
    setObjectName(QStringLiteral("feuilleReponse"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    v->setSpacing(theme::space::m);

    // Without a publication the line is left out altogether, so the sheet starts with the comment.
    if (m_publication) {
        auto* sous = new TexteBorne(QStringLiteral("Sous : ") + m_publication->titre(), 2, this);
        sous->setObjectName(QStringLiteral("reponseSous"));
        theme::ZeryaTheme::setTextRole(sous, theme::TextRole::hint);
        v->addWidget(sous);
    }

    auto* commentaire = new QFrame(this);
    commentaire->setObjectName(QStringLiteral("reponseCommentaire"));
    // The rule is tied to the object name set just above, so the background and radius stay on the
    // frame and do not reach the labels inside. Renaming the frame means changing the selector
    // too.
    theme::ZeryaTheme::styleWith(commentaire, [](const theme::ThemeData& t) {
        return QStringLiteral("#reponseCommentaire{background:%1;border-radius:%2px;}")
            .arg(theme::css(t.pageBackground))
            .arg(theme::radius::xl);
    });
    auto* cv = new QVBoxLayout(commentaire);
    cv->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    cv->setSpacing(theme::space::xxs);
    const QString auteur = m_cible.auteurNom.isEmpty() ? QStringLiteral("Client") : m_cible.auteurNom;
    cv->addWidget(boldText(auteur, commentaire, QStringLiteral("reponseAuteur"), theme::text::label));
    cv->addWidget(plainText(m_cible.message, commentaire, QStringLiteral("reponseMessage")));
    v->addWidget(commentaire);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(theme::space::s);
    m_segmentPrive = reponseSegment(QStringLiteral("En privé"), QStringLiteral("reponsePrive"), this);
    m_segmentPublic = reponseSegment(QStringLiteral("En public"), QStringLiteral("reponsePublic"), this);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_segmentPrive);
    group->addButton(m_segmentPublic);
    segments->addWidget(m_segmentPrive, 1);
    segments->addWidget(m_segmentPublic, 1);
    v->addLayout(segments);
    // `clicked` is not emitted by setChecked, so when rafraichir checks a segment it does not come
    // back into setPrive.
    connect(m_segmentPrive, &QPushButton::clicked, this, [this] { setPrive(true); });
    connect(m_segmentPublic, &QPushButton::clicked, this, [this] { setPrive(false); });

    m_note = reponseNote({}, QStringLiteral("reponseNote"), this);
    v->addWidget(m_note);

    auto* saisie = new QHBoxLayout;
    saisie->setSpacing(theme::space::xs);
    m_texte = new QPlainTextEdit(this);
    m_texte->setObjectName(QStringLiteral("reponseTexte"));
    m_texte->setTabChangesFocus(true);
    growWithLines(m_texte, 3, 8);
    // On the sheet's surface a filled field would not show.
    const auto contour = [](const theme::ThemeData& t) {
        return QStringLiteral("QPlainTextEdit,QLineEdit{border:1px solid %1;}").arg(theme::css(t.divider));
    };
    theme::ZeryaTheme::styleWith(m_texte, contour);
    saisie->addWidget(m_texte, 1);
    m_effacer = iconToolButton(QStringLiteral("close"), QStringLiteral("Effacer"), QStringLiteral("reponseEffacer"),
                               18, this);
    saisie->addWidget(m_effacer, 0, Qt::AlignTop);
    v->addLayout(saisie);
    // Fires for typing, for the clear button and for a suggestion written by proposer. rafraichir
    // uses widgets created further down, so nothing may write into the field before the
    // constructor has finished. It never changes the text itself, so this does not loop.
    connect(m_texte, &QPlainTextEdit::textChanged, this, [this] { rafraichir(); });
    connect(m_effacer, &QToolButton::clicked, this, [this] { m_texte->clear(); });

    auto* actions = new QHBoxLayout;
    m_proposer = new QPushButton(this);
    m_proposer->setObjectName(QStringLiteral("reponseProposer"));
    theme::ZeryaTheme::makeTextButton(m_proposer);
    m_proposerRing = reponseRingIn(m_proposer, theme::brandRed());
    actions->addWidget(m_proposer);
    actions->addStretch(1);
    m_guider = iconToolButton(QStringLiteral("tune"), QStringLiteral("Guider la proposition"),
                              QStringLiteral("reponseGuider"), 20, this);
    actions->addWidget(m_guider);
    v->addLayout(actions);
    // The coroutine updates the sheet on its own, which is why the completion callback is empty.
    connect(m_proposer, &QPushButton::clicked, this, [this] { QCoro::connect(proposer(), this, [] {}); });
    connect(m_guider, &QToolButton::clicked, this, [this] {
        m_guide = !m_guide;
        rafraichir();
    });

    // Folding this box hides the instruction without clearing it: proposer reads the line whether
    // or not the box is open.
    m_guideBox = new QWidget(this);
    m_guideBox->setObjectName(QStringLiteral("reponseGuide"));
    auto* gv = new QVBoxLayout(m_guideBox);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->setSpacing(theme::space::xs);
    QLabel* libelle = plainText(QStringLiteral("Ce que la proposition doit faire"), m_guideBox,
                                QStringLiteral("reponseConsigneLibelle"));
    theme::ZeryaTheme::setTextRole(libelle, theme::TextRole::caption);
    gv->addWidget(libelle);
    m_consigne = new QLineEdit(m_guideBox);
    m_consigne->setObjectName(QStringLiteral("reponseConsigne"));
    m_consigne->setPlaceholderText(QStringLiteral("plus court · parle du prix · propose la démo"));
    theme::ZeryaTheme::styleWith(m_consigne, contour);
    gv->addWidget(m_consigne);
    gv->addWidget(reponseNote(QStringLiteral("Sans consigne, régénérer redonne souvent la même chose. Deux mots "
                                             "suffisent à changer l'angle."),
                              QStringLiteral("reponseConsigneNote"), m_guideBox));
    v->addWidget(m_guideBox);

    m_erreurBox = plainText({}, this, QStringLiteral("reponseErreur"));
    theme::ZeryaTheme::styleWith(m_erreurBox, [](const theme::ThemeData& t) {
        return QStringLiteral("#reponseErreur{background:%1;color:%2;border-radius:%3px;padding:%4px;}")
            .arg(theme::css(theme::brandRed(0.10)), theme::css(t.onSurface))
            .arg(theme::radius::m)
            .arg(theme::space::m);
    });
    v->addWidget(m_erreurBox);

    m_envoyer = new QPushButton(this);
    m_envoyer->setObjectName(QStringLiteral("reponseEnvoyer"));
    theme::ZeryaTheme::makeRaised(m_envoyer);
    m_envoyerRing = reponseRingIn(m_envoyer, theme::onBrandRed());
    v->addWidget(m_envoyer);
    connect(m_envoyer, &QPushButton::clicked, this, [this] { QCoro::connect(envoyer(), this, [] {}); });

    QLabel* rien = reponseNote(QStringLiteral("Rien ne part tant que vous n'avez pas appuyé."),
                               QStringLiteral("reponseRienNePart"), this);
    rien->setAlignment(Qt::AlignHCenter);
    v->addWidget(rien);
    v->addStretch(1);

    rafraichir();
    // Queued, so the focus is requested once control is back in the event loop, after the builder
    // has handed this widget to the sheet. With `this` as context, the call is dropped if the
    // widget is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { m_texte->setFocus(); }, Qt::QueuedConnection);
}

// Completes when the awaited sheet call does. The builder captures its values by copy and holds
// `from` through a guarded pointer, which is also what the success message later uses.
QCoro::Task<void> FeuilleReponse::ouvrir(QWidget* from, std::shared_ptr<const data::SocialCommentsRepository> store,
                                         models::CommentaireSocial cible,
                                         std::optional<models::PublicationSociale> publication)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    QPointer<QWidget> retour(from);
    SheetBuilder builder = [store, cible, publication, retour](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("feuilleReponseSheet"));
        return new FeuilleReponse(store, cible, publication, retour);
    };
    co_await showZeryaSheet(from, builder, options);
}

// Switching mode keeps the typed text; only labels, icons, the note and the placeholder follow.
void FeuilleReponse::setPrive(bool prive)
{
    m_prive = prive;
    rafraichir();
}

// Asked after each wait in envoyer and proposer. It is false once this widget or a parent is
// hidden, and the result is then dropped without a message.
bool FeuilleReponse::affichee() const
{
    return isVisible();
}

// Blanks the button while busy but does not restore its words: the caller must set text and icon
// before calling with `busy` false, as rafraichir does. Disabling the button also stops a second
// click.
void FeuilleReponse::montrerAttente(QPushButton* button, ProgressRing* ring, bool busy)
{
    if (busy) {
        button->setText({});
        button->setIcon({});
    }
    ring->setVisible(busy);
    button->setEnabled(!busy);
}

// Sets the widgets from the state fields, and may run at any time, even on every keystroke during
// a wait. Code that changes one of those fields must call it afterwards.
void FeuilleReponse::rafraichir()
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // Qt ignores unchecking the checked button of an exclusive group. Going from private to
    // public, the first call does nothing and the second checks the public half, which unchecks
    // the private one.
    m_segmentPrive->setChecked(m_prive);
    m_segmentPublic->setChecked(!m_prive);
    m_segmentPrive->setIcon(icons::icon(u"lock", m_prive ? theme::brandRed() : t.onSurface, 16));
    m_segmentPublic->setIcon(icons::icon(u"public", m_prive ? t.onSurface : theme::brandRed(), 16));
    m_note->setText(m_prive ? QStringLiteral("Un message privé, lu par cette personne seulement. Meta n'en autorise "
                                             "QU'UN par commentaire, dans les 7 jours — c'est là qu'on parle prix et "
                                             "livraison.")
                            : QStringLiteral("Visible par tous, y compris les prochains visiteurs de l'annonce, et "
                                             "affiché durablement. Ne demandez jamais une adresse ni un numéro en "
                                             "public."));
    m_texte->setPlaceholderText(m_prive ? QStringLiteral("Votre message privé…")
                                        : QStringLiteral("Votre réponse publique…"));
    // Counts the raw text, spaces included: three spaces show the clear button and "Régénérer",
    // although envoyer trims them and refuses to send.
    const bool rempli = !m_texte->toPlainText().isEmpty();
    m_effacer->setVisible(rempli);

    if (!m_proposition) {
        m_proposer->setText(rempli ? QStringLiteral("Régénérer") : QStringLiteral("Proposer une réponse"));
        m_proposer->setIcon(icons::icon(rempli ? u"refresh" : u"auto_awesome", theme::brandRed(), 18));
    }
    montrerAttente(m_proposer, m_proposerRing, m_proposition);
    m_guider->setIcon(icons::icon(u"tune", m_guide ? theme::brandRed() : t.onSurface, 20));
    m_guider->setProperty("actif", m_guide);
    m_guideBox->setVisible(m_guide);

    m_erreurBox->setText(m_erreur);
    m_erreurBox->setVisible(!m_erreur.isEmpty());

    if (!m_envoi) {
        m_envoyer->setText(m_prive ? QStringLiteral("Envoyer en privé") : QStringLiteral("Publier la réponse"));
        m_envoyer->setIcon(icons::icon(m_prive ? u"send" : u"public", theme::onBrandRed(), 18));
    }
    montrerAttente(m_envoyer, m_envoyerRing, m_envoi);
}

// Sends the trimmed text in the current mode. A failure leaves the text in place and the button
// usable again, so the user can retry.
QCoro::Task<void> FeuilleReponse::envoyer()
{
    if (m_envoi)
        co_return;
    // "  Bonjour " goes out as "Bonjour", while the field keeps what was typed. Text made only of
    // spaces ends in the error below without reaching the store.
    const QString texte = m_texte->toPlainText().trimmed();
    if (texte.isEmpty()) {
        m_erreur = QStringLiteral("Le message est vide.");
        rafraichir();
        co_return;
    }
    // Raised before the wait, so a second call meanwhile returns at the top.
    m_envoi = true;
    m_erreur.clear();
    rafraichir();
    // Local copies, because the segments stay clickable during the wait: the final message must
    // match the mode that was sent. The store and the comment also live in the coroutine this way,
    // independent of the widget's members.
    const bool prive = m_prive;
    const auto store = m_store;
    const models::CommentaireSocial cible = m_cible;
    const Attempt<void> envoi = co_await attempt(this, store->repondre(cible, texte, prive));
    if (!affichee())
        co_return;
    if (!envoi) {
        m_envoi = false;
        m_erreur = failureText(envoi.error());
        rafraichir();
        co_return;
    }
    // Copied before the pop, as closing the sheet may take this widget and its members with it.
    // From here on only locals are used. `m_envoi` stays true, so the button remains disabled
    // while the sheet goes away.
    const QPointer<QWidget> retour = m_retour;
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
    // Null when the widget that opened the sheet has been destroyed; the reply is sent all the
    // same, just not announced.
    if (retour)
        SnackBar::success(retour, prive ? QStringLiteral("Message privé envoyé ✅")
                                        : QStringLiteral("Réponse publiée sous le commentaire ✅"));
}

// Asks the store for a text using the comment, the instruction and the mode as they are at the
// click. The instruction may be empty, and the text already in the field is not passed on. Its
// busy flag is separate from the one for sending, so both can run at once.
QCoro::Task<void> FeuilleReponse::proposer()
{
    if (m_proposition)
        co_return;
    m_proposition = true;
    m_erreur.clear();
    rafraichir();
    const auto store = m_store;
    const models::CommentaireSocial cible = m_cible;
    const QString consigne = m_consigne->text();
    const bool prive = m_prive;
    Attempt<QString> proposition = co_await attempt(this, store->suggerer(cible, consigne, prive));
    if (!affichee())
        co_return;
    // Lowered before the text is written, because setPlainText triggers rafraichir through
    // textChanged and that redraw should already show the idle button.
    m_proposition = false;
    // A suggestion replaces the whole field, including anything typed during the wait; a failure
    // leaves the field alone.
    if (proposition)
        m_texte->setPlainText(*proposition);
    else
        m_erreur = failureText(proposition.error());
    // Needed for the failure case, where no text change triggers a redraw and the error would stay
    // hidden.
    rafraichir();
}

} // namespace zerya::ui
