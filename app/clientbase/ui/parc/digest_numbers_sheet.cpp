/*
 * Edits the list of extra numbers that receive a client's evening digest, as a sheet or as a page.
 * The constructor decides whether the user may edit, builds the widgets and starts charger, which
 * reads the stored list into m_numeros. Adding and removing change only that copy, and enregistrer
 * sends it whole. Each change of state ends in afficher, which redraws the rows and sets the
 * controls from m_charge, m_lu, m_enregistrement and m_erreur.
 */
#include "clientbase/ui/parc/digest_numbers_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "clientbase/ui/client_card_colors.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tonal_button.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr char kDnsTag[] = "[DIGEST]";

// The sheet's handle: 38 by 4, in the hint colour at 35 %.
class DnsPoignee : public QWidget {
public:
    explicit DnsPoignee(QWidget* parent) : QWidget(parent) { setFixedHeight(theme::space::l); }

protected:
    void paintEvent(QPaintEvent*) override { paintGrabBar(*this, 38, theme::space::xs, 0.35); }
};

// The returned layout has no parent yet; the caller's addLayout takes ownership of it.
QVBoxLayout* dnsChamp(const QString& libelle, QLineEdit* champ, QWidget* parent)
{
    auto* v = new QVBoxLayout;
    v->setSpacing(theme::space::xxs);
    v->addWidget(sheetCaption(libelle, parent));
    v->addWidget(champ);
    return v;
}

// Each word begins with a capital as it is typed.
void dnsMajusculesAuxMots(QLineEdit* champ)
{
    // textEdited is emitted for the user's edits and not for setText, so the correction below does
    // not trigger this handler again.
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString& texte) {
        QString t = texte;
        bool debut = true;
        for (QChar& c : t) {
            // Typing "jean paul" gives "Jean Paul". Letters inside a word are left alone, so
            // capitals typed there stay.
            if (debut && c.isLower())
                c = c.toUpper();
            debut = c.isSpace();
        }
        if (t != texte) {
            // setText moves the cursor to the end, which would disturb an edit in the middle of
            // the name. The text is changed character by character and keeps its length, so the
            // old position still fits.
            const int curseur = champ->cursorPosition();
            champ->setText(t);
            champ->setCursorPosition(curseur);
        }
    });
}

SheetOptions dnsOptions()
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false;
    options.cornerRadius = 18;
    options.backgroundColor = theme::ZeryaTheme::current().surface;
    return options;
}

} // namespace

// Ends in one of two states: refused, with a message and a way out, or editable, with a progress
// ring until the list has been read. In the refused state m_corps stays null, and the other
// methods use that to do nothing.
DigestNumbersSheet::DigestNumbersSheet(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("digestNumbersSheet"));
    if (m_deps.user) {
        // An empty tenantId means the signed-in workspace. With the user in workspace A, an empty
        // value or A passes the test below, while B is refused.
        const QString tenant = m_deps.tenantId.isEmpty() ? m_deps.user->tenantId : m_deps.tenantId;
        m_repo.emplace(*m_deps.user, QString(), m_deps.client, m_deps.documents);
        // The save goes to the signed-in workspace: a list read elsewhere is not offered.
        m_autorise = m_repo->mayNumeros() && !m_deps.user->tenantId.isEmpty() && tenant == m_deps.user->tenantId;
    }

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::l);
    v->setSpacing(theme::space::m);
    v->addWidget(new DnsPoignee(this));

    auto* entete = new QHBoxLayout;
    entete->setSpacing(theme::space::m);
    entete->addWidget(styledLabel(QStringLiteral("🌙"), QStringLiteral("dnsLune"), this, theme::text::headline));
    auto* titres = new QVBoxLayout;
    titres->setSpacing(theme::space::xxs);
    titres->addWidget(styledLabel(QStringLiteral("Numéros du résumé du soir"), QStringLiteral("dnsTitre"), this,
                                  theme::text::subtitle, 800));
    auto* nom = new ElidedLabel(m_deps.nom.isEmpty() ? QStringLiteral("Ce client") : m_deps.nom, this);
    nom->setObjectName(QStringLiteral("dnsNom"));
    theme::ZeryaTheme::setTextRole(nom, theme::TextRole::hint);
    titres->addWidget(nom);
    entete->addLayout(titres, 1);
    v->addLayout(entete);

    auto* info = styledLabel(QStringLiteral("Ces numéros reçoivent le MÊME résumé que le numéro principal, les soirs "
                                            "où le client travaille.\n\nChaque numéro est un message facturé par "
                                            "Meta, tous les soirs. Dix au maximum par client."),
                             QStringLiteral("dnsInfo"), this, theme::text::hint, 400, {}, true);
    theme::ZeryaTheme::styleWith(info, [](const theme::ThemeData& t) {
        QColor fond = t.hint;
        fond.setAlphaF(0.10F);
        return QStringLiteral("QLabel#dnsInfo{background:%1;color:%2;border-radius:%3px;padding:%4px;font-size:%5px;}")
            .arg(theme::css(fond), theme::css(t.hint))
            .arg(theme::radius::l)
            .arg(theme::space::m)
            .arg(theme::text::hint);
    });
    v->addWidget(info);

    if (!m_autorise) {
        // The contact form shows the entry only with the right; the sheet checks it as well.
        m_charge = true;
        v->addWidget(roleLabel(QStringLiteral("Vous n'avez pas le droit de changer les numéros du résumé."),
                               QStringLiteral("dnsRefus"), this, theme::TextRole::error));
        m_annuler = new QPushButton(QStringLiteral("Annuler"), this);
        m_annuler->setObjectName(QStringLiteral("dnsAnnuler"));
        theme::ZeryaTheme::makeOutlined(m_annuler);
        connect(m_annuler, &QPushButton::clicked, this, [this] { fermer(); });
        v->addWidget(m_annuler);
        return;
    }

    m_attente = new QWidget(this);
    auto* attente = new QHBoxLayout(m_attente);
    attente->addStretch(1);
    attente->addWidget(new ProgressRing(28, 2.5, m_attente));
    attente->addStretch(1);
    v->addWidget(m_attente);

    m_corps = new QWidget(this);
    m_corps->setObjectName(QStringLiteral("dnsCorps"));
    auto* c = new QVBoxLayout(m_corps);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(theme::space::s);
    m_cartes = new QVBoxLayout;
    m_cartes->setSpacing(theme::space::s);
    c->addLayout(m_cartes);
    c->addWidget(styledLabel(QStringLiteral("Ajouter un numéro"), QStringLiteral("dnsAjouterTitre"), m_corps,
                             theme::text::label, 700));
    auto* saisie = new QHBoxLayout;
    saisie->setSpacing(theme::space::s);
    m_nom = new QLineEdit(m_corps);
    m_nom->setObjectName(QStringLiteral("dnsChampNom"));
    m_nom->setPlaceholderText(QStringLiteral("Comptable"));
    dnsMajusculesAuxMots(m_nom);
    m_numero = new QLineEdit(m_corps);
    m_numero->setObjectName(QStringLiteral("dnsChampNumero"));
    m_numero->setPlaceholderText(QStringLiteral("+243 …"));
    m_numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The pattern only limits which characters can be typed, and it accepts an empty field.
    // Whether the number can be added is decided by the model in ajouter().
    m_numero->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+ ]*")), m_numero));
    connect(m_numero, &QLineEdit::returnPressed, this, [this] { ajouter(); });
    saisie->addLayout(dnsChamp(QStringLiteral("Qui ? (facultatif)"), m_nom, m_corps), 4);
    saisie->addLayout(dnsChamp(QStringLiteral("Numéro WhatsApp"), m_numero, m_corps), 5);
    QPushButton* plus = tonalButton(QString(), u"add", m_corps, theme::space::s);
    m_plus = plus;
    plus->setObjectName(QStringLiteral("dnsAjouter"));
    plus->setToolTip(QStringLiteral("Ajouter à la liste"));
    plus->setAccessibleName(QStringLiteral("Ajouter à la liste"));
    connect(plus, &QPushButton::clicked, this, [this] { ajouter(); });
    saisie->addWidget(plus, 0, Qt::AlignBottom);
    c->addLayout(saisie);

    m_boiteErreur = new QLabel(m_corps);
    m_boiteErreur->setObjectName(QStringLiteral("dnsErreur"));
    m_boiteErreur->setWordWrap(true);
    // The message can carry text from an exception, so it is shown literally instead of being
    // interpreted as rich text.
    m_boiteErreur->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::styleWith(m_boiteErreur, [](const theme::ThemeData&) {
        return QStringLiteral("QLabel#dnsErreur{color:%1;background:%2;border-radius:9px;padding:%3px;"
                              "font-size:%4px;}")
            .arg(theme::css(theme::brandRed()), theme::css(theme::brandRed(0.10)))
            .arg(theme::space::s + theme::space::xxs)
            .arg(theme::text::hint);
    });
    c->addWidget(m_boiteErreur);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(theme::space::m);
    m_annuler = new QPushButton(QStringLiteral("Annuler"), m_corps);
    m_annuler->setObjectName(QStringLiteral("dnsAnnuler"));
    theme::ZeryaTheme::makeOutlined(m_annuler);
    connect(m_annuler, &QPushButton::clicked, this, [this] { fermer(); });
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), m_corps);
    m_enregistrer->setObjectName(QStringLiteral("dnsEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    // A layout inside the button centres the ring over it. afficher() blanks the button's text
    // while the ring is visible, so the two do not overlap.
    auto* dansBouton = new QHBoxLayout(m_enregistrer);
    dansBouton->setContentsMargins(0, 0, 0, 0);
    m_anneau = new ProgressRing(16, 2, m_enregistrer);
    m_anneau->setColor(theme::ZeryaTheme::current().onPrimary);
    dansBouton->addWidget(m_anneau, 0, Qt::AlignCenter);
    m_anneau->hide();
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    boutons->addWidget(m_annuler, 1);
    boutons->addWidget(m_enregistrer, 1);
    c->addLayout(boutons);
    v->addWidget(m_corps);
    v->addStretch(1);

    // Drawn once before the read starts: m_charge is still false, so the ring shows and the body
    // stays hidden until charger() finishes.
    afficher();
    QCoro::connect(charger(), this, [] {});
}

DigestNumbersSheet::~DigestNumbersSheet() = default;

// Works in both settings: inside a ZeryaSheet it pops the sheet, and elsewhere it calls onClose if
// one was given.
void DigestNumbersSheet::fermer()
{
    if (ZeryaSheet* sheet = ZeryaSheet::of(this)) {
        sheet->pop();
        return;
    }
    if (m_deps.onClose)
        m_deps.onClose();
}

QCoro::Task<void> DigestNumbersSheet::charger()
{
    if (!m_autorise || !m_repo)
        co_return;
    // Copied into the coroutine, as the widget and its m_repo may be destroyed while the read is
    // pending.
    const data::DigestRepository repo = *m_repo;
    QPointer<DigestNumbersSheet> self(this);
    QCoro::Task<models::NumerosDigest> lecture = repo.numeros(m_deps.conversationId);
    models::NumerosDigest lus;
    // co_await is not allowed in a catch block, and the widget must be checked before its members
    // are touched, so the error is kept here and handled further down.
    std::optional<QString> echec;
    try {
        lus = co_await std::move(lecture);
    } catch (...) {
        echec = errorText(std::current_exception());
        // Logged even once the sheet is gone.
        zlog(kDnsTag, QStringLiteral("numéros illisibles : ") + *echec);
    }
    // No member may be used between the await and this check, because the sheet can be closed
    // during the read.
    endIfGone(self);
    if (!echec) {
        m_numeros = std::move(lus);
        m_lu = true;
    } else {
        // m_lu stays false here, which keeps adding and saving disabled; m_charge still becomes
        // true so that the error replaces the ring.
        m_numeros = {};
        m_erreur = QStringLiteral("Lecture impossible : ") + *echec;
    }
    m_charge = true;
    afficher();
}

void DigestNumbersSheet::ajouter()
{
    if (!m_corps || !m_charge || !m_lu)
        return;
    // The model returns the reason for a refusal, or an empty text when it took the number. On
    // refusal both fields keep their content so that the user can correct it.
    const QString refus = m_numeros.ajouter(m_numero->text(), m_nom->text());
    m_erreur = refus;
    if (refus.isEmpty()) {
        m_nom->clear();
        m_numero->clear();
    }
    afficher();
}

// The index is a position in m_numeros.lignes as of the last redraw. Nothing is sent until the
// list is saved, so cancelling drops the removal.
void DigestNumbersSheet::retirer(int index)
{
    m_numeros.retirer(index);
    m_erreur.clear();
    afficher();
}

// Sends the whole list, then closes the sheet on success or stays open with the error.
// m_enregistrement is set before the first suspension, so a second call during the save returns at
// once.
QCoro::Task<void> DigestNumbersSheet::enregistrer()
{
    // After a failed read the rows are not the stored ones: saving them
    // would wipe the client's list.
    if (!m_repo || !m_autorise || !m_lu || m_enregistrement)
        co_return;
    const data::DigestRepository repo = *m_repo;
    QPointer<DigestNumbersSheet> self(this);
    ZeryaSheet* sheet = ZeryaSheet::of(this);
    // Found before the await, while the sheet still exists. The message needs a widget outside the
    // sheet, since the sheet closes right after a successful save; the QPointer covers the host
    // going away too.
    QPointer<QWidget> hote(sheet && sheet->parentWidget() ? sheet->parentWidget() : window());
    // A copy taken before the await, so the count in the message is that of the list that was
    // sent, and it can be read even if the widget is gone.
    const models::NumerosDigest numeros = m_numeros;
    m_enregistrement = true;
    m_erreur.clear();
    afficher();
    QCoro::Task<void> appel = repo.enregistrerNumeros(m_deps.conversationId, numeros);
    std::optional<QString> echec;
    try {
        co_await std::move(appel);
    } catch (...) {
        echec = errorText(std::current_exception());
        zlog(kDnsTag, QStringLiteral("numéros non enregistrés : ") + *echec);
    }
    if (echec) {
        // The failure has been logged by now; only showing it needs the sheet.
        endIfGone(self);
        m_enregistrement = false;
        m_erreur = *echec;
        afficher();
        co_return;
    }
    // Counts the extra rows and not the main number: a main number with two extra ones is
    // announced as 2. Zero is a valid save that empties the list.
    const qsizetype n = numeros.lignes.size();
    // Comes before the check on self because the save has succeeded even if the user has closed
    // the sheet meanwhile.
    if (hote)
        SnackBar::success(hote, n > 0 ? QString::number(n) + QStringLiteral(" numéro(s) enregistré(s). Ils recevront "
                                                                             "le résumé dès ce soir.")
                                      : QStringLiteral("Plus aucun numéro supplémentaire pour ce client."));
    endIfGone(self);
    m_enregistrement = false;
    fermer();
}

// Builds one row. The main number gets a star and no remove button, so its index is never used and
// afficher() passes -1.
QWidget* DigestNumbersSheet::carte(const QString& chiffres, const QString& libelle, bool principale, int index,
                                   QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(principale ? QStringLiteral("dnsPrincipal") : QStringLiteral("dnsLigne"));
    // QLabel derives from QFrame, so a plain QFrame rule would also paint the labels inside the
    // card. Selecting by object name keeps the background on the card itself.
    const QString nomObjet = carte->objectName();
    theme::ZeryaTheme::styleWith(carte, [nomObjet, principale](const theme::ThemeData& t) {
        QColor fond = t.surfaceHighest.isValid() ? t.surfaceHighest : t.surface;
        fond.setAlphaF(principale ? 0.35F : 0.60F);
        return QStringLiteral("QFrame#%1{background:%2;border-radius:11px;}").arg(nomObjet, theme::css(fond));
    });
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::xs, theme::space::s);
    h->setSpacing(theme::space::m);
    h->addWidget(principale ? icons::glyphLabel(u"star", clientcard::starAmber(), 20, carte)
                            : icons::glyphLabel(u"smartphone", QColor(), 20, carte));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(
        styledLabel(models::joliNumero(chiffres), QStringLiteral("dnsChiffres"), carte, theme::text::body, 700));
    auto* etiquette = new ElidedLabel(libelle, carte);
    etiquette->setObjectName(QStringLiteral("dnsLibelle"));
    theme::ZeryaTheme::styleWith(etiquette, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel{font-size:%1px;color:%2;}").arg(theme::text::caption).arg(theme::css(t.hint));
    });
    textes->addWidget(etiquette);
    h->addLayout(textes, 1);
    if (!principale) {
        QToolButton* retirer =
            iconToolButton(QStringLiteral("close"), QStringLiteral("Retirer"), QStringLiteral("dnsRetirer"), 20, carte);
        // retirer() leads to afficher(), which clears the layout holding this button, so a direct
        // call would take the card apart during its own click signal. The explicit this-> is
        // needed because the local button hides the method of the same name.
        connect(retirer, &QToolButton::clicked, this, [this, index] {
            // Drawn again once the click has ended.
            QMetaObject::invokeMethod(this, [this, index] { this->retirer(index); }, Qt::QueuedConnection);
        });
        h->addWidget(retirer);
    }
    return carte;
}

// Can be called at any time: it derives what is shown from the members alone and returns at once
// when the sheet was refused and has no body.
void DigestNumbersSheet::afficher()
{
    if (!m_corps)
        return;
    m_attente->setVisible(!m_charge);
    m_corps->setVisible(m_charge);
    // The cards are rebuilt each time, because each remove button holds its row's index and a
    // removal shifts the rows after it. After removing row 0 of three, the former row 1 must
    // answer to 0.
    clearLayout(m_cartes);
    if (!m_numeros.principal.isEmpty())
        m_cartes->addWidget(carte(m_numeros.principal, QStringLiteral("Numéro principal — reçoit déjà le résumé"), true,
                                  -1, m_corps));
    for (int i = 0; i < m_numeros.lignes.size(); ++i) {
        const models::LigneDigest& l = m_numeros.lignes.at(i);
        m_cartes->addWidget(
            carte(l.chiffres, l.nom.isEmpty() ? QStringLiteral("Numéro supplémentaire") : l.nom, false, i, m_corps));
    }
    m_boiteErreur->setText(m_erreur);
    m_boiteErreur->setVisible(!m_erreur.isEmpty());
    m_annuler->setEnabled(!m_enregistrement);
    // Needs a successful read as well as no save in progress: m_charge alone is also true after a
    // failed read.
    m_enregistrer->setEnabled(!m_enregistrement && m_lu);
    // Nothing to add to a list that could not be read.
    for (QWidget* w : {static_cast<QWidget*>(m_nom), static_cast<QWidget*>(m_numero), static_cast<QWidget*>(m_plus)})
        w->setEnabled(m_lu);
    m_enregistrer->setText(m_enregistrement ? QString() : QStringLiteral("Enregistrer"));
    m_anneau->setVisible(m_enregistrement);
    // Emitted last, so a listener finds the widgets already matching the state.
    emit affiche();
}

QCoro::Task<void> showDigestNumbersSheet(QWidget* from, DigestNumbersSheet::Deps deps)
{
    // The builder holds its own copy of deps, so creating the sheet does not depend on this
    // function's parameter.
    SheetBuilder builder = [deps](ZeryaSheet& sheet) -> QWidget* { return new DigestNumbersSheet(deps, &sheet); };
    const SheetOptions options = dnsOptions();
    QCoro::Task<QVariant> feuille = showZeryaSheet(from, std::move(builder), options);
    co_await std::move(feuille);
}

namespace {

// A missing parameter becomes an empty string: without tenantId the sheet takes the signed-in
// workspace, and without label it shows a generic name.
DigestNumbersSheet::Deps dnsDeps(const ScreenArgs& args)
{
    DigestNumbersSheet::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.tenantId = args.params.value(QStringLiteral("tenantId")).toString();
    deps.conversationId = args.params.value(QStringLiteral("conversationId")).toString();
    deps.nom = args.params.value(QStringLiteral("label")).toString();
    return deps;
}

} // namespace

QCoro::Task<void> ouvrirDigestNumbersSheet(QWidget* from, const ScreenArgs& args)
{
    // args is a reference and may not outlive a suspension, so all that is needed from it is
    // copied before the first co_await.
    DigestNumbersSheet::Deps deps = dnsDeps(args);
    QCoro::Task<void> ouverture = showDigestNumbersSheet(from, std::move(deps));
    co_await std::move(ouverture);
}

QWidget* creerDigestNumbersSheet(const ScreenArgs& args, QWidget* parent)
{
    DigestNumbersSheet::Deps deps = dnsDeps(args);
    // A page has no enclosing ZeryaSheet to pop, so fermer() goes back through this callback.
    deps.onClose = args.onBack;
    return new DigestNumbersSheet(std::move(deps), parent);
}

} // namespace zerya::ui
