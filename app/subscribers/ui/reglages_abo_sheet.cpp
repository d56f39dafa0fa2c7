/*
 * Loads the subscription settings, lets the user edit the alert threshold and three message
 * templates, and writes them back on request. charger reads the settings first and the approved
 * templates second, and the second read may fail without blocking the form. Both reads and the
 * save end in rafraichir, which derives what is visible from a few state members, so a change of
 * state needs that call to show. Edits to the templates go into m_reglages at once, while the
 * threshold stays in its field until enregistrer parses it.
 */
#include "subscribers/ui/reglages_abo_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/drop_down.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Plain text is forced so that a failure message holding angle brackets or an ampersand is shown
// as it is and not read as rich text by QLabel.
QLabel* reglagesAboTexte(const QString& text, QWidget* parent, const QString& name, bool hint = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (hint)
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// Shown under a picker whose stored template name is empty, in place of the picker's description.
const QString kReglagesAboNonChoisi = QStringLiteral("⚠ Non choisi : ce message ne partira pas.");

} // namespace

// Builds every part once, then rafraichir shows the ones that fit the state. Nothing is read here:
// until charger runs, the sheet stays on its progress ring.
ReglagesAboSheet::ReglagesAboSheet(data::AbonnementRepository repo, ChargeurModeles modeles, QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_chargeur(std::move(modeles))
{
    setObjectName(QStringLiteral("reglagesAboSheet"));
    if (!m_chargeur) {
        m_chargeur = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
            // Lives in the coroutine frame, so the repository lasts until list() has finished,
            // even though the await suspends this function.
            const data::TemplateRepository templates;
            co_return co_await templates.list();
        };
    }
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, theme::space::l);
    lay->addWidget(new SheetHeader(QStringLiteral("Réglages des abonnements"), {}, {}, SheetHeader::standardInsets(), this));

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::m);
    lay->addLayout(corps);

    m_anneau = new ProgressRing(24, 2, this);
    m_anneau->setObjectName(QStringLiteral("reglagesAboChargement"));
    corps->addWidget(m_anneau, 0, Qt::AlignHCenter);

    m_echec = new QWidget(this);
    m_echec->setObjectName(QStringLiteral("reglagesAboEchecLecture"));
    auto* el = new QVBoxLayout(m_echec);
    el->setContentsMargins(0, 0, 0, 0);
    m_echecTexte = reglagesAboTexte({}, m_echec, QStringLiteral("reglagesAboEchecTexte"));
    el->addWidget(m_echecTexte);
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), m_echec);
    reessayer->setObjectName(QStringLiteral("reglagesAboReessayer"));
    theme::ZeryaTheme::makeTextButton(reessayer);
    // Starts the coroutine from a click with nobody awaiting it. charger reports its own failures
    // in the sheet, which is why the callback is empty.
    connect(reessayer, &QPushButton::clicked, this, [this] { QCoro::connect(charger(), this, [] {}); });
    el->addWidget(reessayer, 0, Qt::AlignLeft);
    corps->addWidget(m_echec);

    m_formulaire = new QWidget(this);
    m_formulaire->setObjectName(QStringLiteral("reglagesAboFormulaire"));
    auto* fl = new QVBoxLayout(m_formulaire);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(theme::space::s);
    fl->addWidget(reglagesAboTexte(QStringLiteral("Prévenir combien de jours avant ?"), m_formulaire,
                                   QStringLiteral("reglagesAboSeuilLabel")));
    m_seuil = new QLineEdit(m_formulaire);
    m_seuil->setObjectName(QStringLiteral("reglagesAboSeuil"));
    m_seuil->setInputMethodHints(Qt::ImhDigitsOnly);
    fl->addWidget(m_seuil);
    auto* aide = reglagesAboTexte(QStringLiteral("C'est ce qui décide de la case « expire bientôt ». Une formule peut "
                                                 "avoir son propre seuil."),
                                  m_formulaire, QStringLiteral("reglagesAboSeuilAide"), true);
    aide->setMaximumHeight(aide->fontMetrics().lineSpacing() * 2 + 4);
    fl->addWidget(aide);

    auto* section = reglagesAboTexte(QStringLiteral("LES MODÈLES QUI FONT PARTIR LES MESSAGES"), m_formulaire,
                                     QStringLiteral("reglagesAboSection"), true);
    QFont petit = section->font();
    petit.setBold(true);
    petit.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    section->setFont(petit);
    fl->addWidget(section);
    fl->addWidget(reglagesAboTexte(
        QStringLiteral("Un abonné n'écrit pas avant d'être relancé : la fenêtre de 24 h est donc toujours fermée, et Meta "
                       "n'accepte alors qu'un modèle approuvé. Sans modèle choisi ici, le bouton d'envoi ne fait rien."),
        m_formulaire, QStringLiteral("reglagesAboExplication")));

    // One row per picker. The pointers to members say which two settings a row edits, the
    // template's name and its language, so a single loop and the same two methods serve all the
    // rows. A further message type needs a row here and a pair of fields in ReglagesAbo.
    const struct {
        const char* nom;
        QString label, description;
        QString models::ReglagesAbo::*champ;
        QString models::ReglagesAbo::*langue;
    } pickers[] = {
        {"reglagesAboRappel", QStringLiteral("Rappel avant échéance"),
         QStringLiteral("Envoyé aux abonnés dont l'échéance approche."), &models::ReglagesAbo::rappelTemplate,
         &models::ReglagesAbo::rappelTemplateLang},
        {"reglagesAboExpire", QStringLiteral("Abonnement expiré"),
         QStringLiteral("Envoyé à ceux dont l'abonnement est tombé."), &models::ReglagesAbo::expireTemplate,
         &models::ReglagesAbo::expireTemplateLang},
        {"reglagesAboPreuve", QStringLiteral("Preuve de paiement"),
         QStringLiteral("Le reçu envoyé après un règlement, quand le fil est fermé."),
         &models::ReglagesAbo::preuveTemplate, &models::ReglagesAbo::preuveTemplateLang},
    };
    for (const auto& p : pickers) {
        const QString nom = QString::fromLatin1(p.nom);
        auto* titre = reglagesAboTexte(p.label, m_formulaire, nom + QStringLiteral("Label"));
        Choix c;
        c.liste = new DropDown(m_formulaire);
        c.liste->setObjectName(nom);
        c.note = reglagesAboTexte({}, m_formulaire, nom + QStringLiteral("Note"));
        c.description = p.description;
        c.nom = p.champ;
        c.langue = p.langue;
        fl->addWidget(titre);
        fl->addWidget(c.liste);
        fl->addWidget(c.note);
        // The handler keeps the position and not a reference to c: c is a local of this loop, and
        // m_choix may move its elements as it grows. The index must be taken before the append
        // below, so that it names the element about to be added.
        const int index = int(m_choix.size());
        // activated is emitted for a user's choice and not for setCurrentIndex, so refilling a
        // list cannot be taken for an edit.
        connect(c.liste, &QComboBox::activated, this, [this, index](int i) { choisir(m_choix[index], i); });
        m_choix << c;
    }

    m_banniere = new QWidget(m_formulaire);
    m_banniere->setObjectName(QStringLiteral("reglagesAboBanniere"));
    // Makes Qt paint the style sheet's background and border on a plain QWidget.
    m_banniere->setAttribute(Qt::WA_StyledBackground, true);
    const QColor orange = theme::warningOrange();
    QColor pale = orange;
    pale.setAlphaF(0.1);
    // The two colours are put in by one arg call, which fills %1 and %2 together; the second call
    // then fills %3 with the radius.
    m_banniere->setStyleSheet(QStringLiteral("#reglagesAboBanniere { background: %1; border: 1px solid %2; "
                                             "border-radius: %3px; }")
                                  .arg(theme::css(pale), theme::css(orange))
                                  .arg(theme::radius::m));
    auto* bl = new QVBoxLayout(m_banniere);
    bl->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    bl->addWidget(reglagesAboTexte(QStringLiteral("Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou "
                                                  "réseau). Le seuil, lui, s'enregistre."),
                                   m_banniere, QStringLiteral("reglagesAboBanniereTexte")));
    fl->addWidget(m_banniere);

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), m_formulaire);
    m_enregistrer->setObjectName(QStringLiteral("reglagesAboEnregistrer"));
    theme::ZeryaTheme::makeFilled(m_enregistrer);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    fl->addWidget(m_enregistrer);
    corps->addWidget(m_formulaire);
    lay->addStretch(1);

    // Sets the first state: m_chargement starts true, so the ring shows and the form is hidden.
    rafraichir();
}

// Reads the threshold without ever refusing: text that is no whole number, or one outside 0 to 90,
// falls back to the default. " 14 " gives 14 and "0" gives 0, while "", "7.5", "-1" and "91" give
// the default.
int ReglagesAboSheet::seuilDepuis(const QString& texte)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok);
    return (!ok || n < 0 || n > 90) ? models::ReglagesAbo::kSeuilParDefaut : n;
}

// Shows one of three states. While the settings are being read there is the ring alone; after a
// failed read there is the message with its retry button, the form staying hidden because
// m_chargement is still true; once they are read there is the form. Within the form, a failed
// template read swaps the pickers for the banner and leaves the threshold usable.
void ReglagesAboSheet::rafraichir()
{
    m_anneau->setVisible(m_chargement && m_erreurLecture.isEmpty());
    m_echec->setVisible(!m_erreurLecture.isEmpty());
    m_echecTexte->setText(QStringLiteral("Les réglages n'ont pas pu être lus : ") + m_erreurLecture);
    m_formulaire->setVisible(!m_chargement);
    // Also true before the templates have been read, so the banner appears after a real failure
    // and not during the wait.
    const bool modelesLus = m_erreur.isEmpty();
    for (Choix& c : m_choix) {
        c.liste->setVisible(modelesLus);
        c.note->setVisible(modelesLus);
        // The title is not kept in Choix; it is found by the object name the constructor built
        // from the same base and the suffix Label. Changing that suffix in one place alone would
        // leave the title visible, with no error, since a null result is skipped.
        if (QWidget* label = m_formulaire->findChild<QWidget*>(c.liste->objectName() + QStringLiteral("Label")))
            label->setVisible(modelesLus);
        remplirChoix(c);
    }
    m_banniere->setVisible(!modelesLus);
    m_enregistrer->setEnabled(!m_enregistrement);
}

// Rebuilds one picker from m_modeles and m_reglages: the entries, the selection, the note and the
// orange border that marks an empty choice. It never changes the settings, so it can run as often
// as needed.
void ReglagesAboSheet::remplirChoix(Choix& c)
{
    // clear and addItem move the current index, which would otherwise send change signals for
    // steps the user did not take.
    const QSignalBlocker silence(c.liste);
    c.liste->clear();
    c.liste->addItem(QStringLiteral("Aucun"), QString());
    for (const models::WhatsAppTemplate& t : std::as_const(m_modeles))
        c.liste->addItem(t.name(), t.name());
    const QString stocke = m_reglages.*(c.nom);
    // -1 means nothing selected. It stays so when no name is stored and when the stored name is
    // not among the approved templates; in the second case the name remains in m_reglages and is
    // saved again unless the user picks another.
    int index = -1;
    if (!stocke.isEmpty()) {
        // Starts at 1 because entry 0 is "Aucun", whose data is empty.
        for (int i = 1; i < c.liste->count(); ++i) {
            if (c.liste->itemData(i).toString() == stocke) {
                index = i;
                break;
            }
        }
    }
    // Needed even for -1: adding the first item to an empty combo box selects it, which would show
    // "Aucun" for a stored name that is merely not listed.
    c.liste->setCurrentIndex(index);
    const bool vide = stocke.isEmpty();
    c.note->setText(vide ? kReglagesAboNonChoisi : c.description);
    const QColor orange = theme::warningOrange();
    theme::ZeryaTheme::setTextRole(c.note, theme::TextRole::hint);
    c.liste->setStyleSheet(vide ? QStringLiteral("QComboBox { border: 1.4px solid %1; }").arg(theme::css(orange))
                                : QString());
}

// Puts the user's choice into m_reglages in memory; enregistrer is what writes it. Name and
// language change together, since the pair identifies the template to send. Entry 0 empties the
// name and sets the language back to fr.
void ReglagesAboSheet::choisir(Choix& c, int index)
{
    if (index <= 0) {
        m_reglages.*(c.nom) = QString();
        m_reglages.*(c.langue) = QStringLiteral("fr");
    } else {
        // Copied out before remplirChoix empties the list it comes from.
        const QString nom = c.liste->itemData(index).toString();
        for (const models::WhatsAppTemplate& t : std::as_const(m_modeles)) {
            if (t.name() == nom) {
                m_reglages.*(c.nom) = t.name();
                m_reglages.*(c.langue) = t.language();
                break;
            }
        }
    }
    remplirChoix(c);
}

// Two reads in a fixed order: the settings, without which there is no form, then the templates. It
// also serves as the retry, so it clears the earlier error first, which brings the ring back.
QCoro::Task<void> ReglagesAboSheet::charger()
{
    QPointer<ReglagesAboSheet> self(this);
    // A copy in the coroutine frame, so the read does not lean on a member of a widget that may be
    // closed meanwhile. The same holds for the loader further down.
    const data::AbonnementRepository repo = m_repo;
    m_erreurLecture.clear();
    rafraichir();
    const Attempt<models::ReglagesAbo> lus = co_await attempt(this, repo.fetchReglages());
    if (!lus) {
        m_erreurLecture = failureText(lus.error());
        rafraichir();
        co_return;
    }
    // The form opens as soon as the settings are here, before the templates arrive. Until then the
    // pickers list just "Aucun", and the last rafraichir fills them.
    m_reglages = *lus;
    m_seuil->setText(QString::number(lus->seuilAlerte));
    m_chargement = false;
    rafraichir();

    const ChargeurModeles chargeur = m_chargeur;
    QList<models::WhatsAppTemplate> approuves;
    QString erreur;
    try {
        for (const models::WhatsAppTemplate& t : co_await chargeur()) {
            // Compared in upper case, so the spelling "approved" counts too. Templates in another
            // state are left out of the pickers.
            if (t.status().toUpper() == QLatin1String("APPROVED"))
                approuves << t;
        }
    } catch (const data::TemplateException& e) {
        // Failures are gathered in a local and not in the member, because the widget may be gone
        // by the time the await returns.
        erreur = e.message();
    } catch (...) {
        erreur = failureText(std::current_exception());
    }
    // The user can close the sheet during the read. self is null then, and the assignments below
    // would write into a destroyed widget.
    endIfGone(self);
    m_modeles = approuves;
    m_erreur = erreur;
    rafraichir();
}

// Ignored while a save is under way, so a double click writes once, and before the settings are
// read, when a save would replace the stored ones with defaults.
QCoro::Task<void> ReglagesAboSheet::enregistrer()
{
    if (m_enregistrement || m_chargement)
        co_return;
    // Works on a copy: m_reglages takes the new threshold after the write succeeds, so after a
    // failure it still holds the threshold last read or saved. The templates chosen are already in
    // it. An out-of-range threshold such as 120 is saved as the default.
    models::ReglagesAbo valeur = m_reglages;
    valeur.seuilAlerte = seuilDepuis(m_seuil->text());
    m_enregistrement = true;
    rafraichir();
    const data::AbonnementRepository repo = m_repo;
    const Attempt<void> ecrit = co_await attempt(this, repo.saveReglages(valeur));
    if (!ecrit) {
        m_enregistrement = false;
        rafraichir();
        // The sheet stays open with what was typed: "Enregistrer" tries again.
        SnackBar::failure(this,
                          QStringLiteral("Les réglages n'ont pas été enregistrés : ") + failureText(ecrit.error()));
        co_return;
    }
    m_enregistrement = false;
    m_reglages = valeur;
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

// Opens the sheet and returns once it is closed. The caller gets no result, so it must read the
// settings again if it depends on them.
QCoro::Task<void> ReglagesAboSheet::show(QWidget* context, data::AbonnementRepository repo, ChargeurModeles modeles)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false; // the header has its own
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [repo = std::move(repo), modeles = std::move(modeles)](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new ReglagesAboSheet(repo, modeles, &sheet);
        // Loading starts here and not in the constructor, so the widget can also be built without
        // touching the repository.
        QCoro::connect(contenu->charger(), contenu, [] {});
        return contenu;
    };
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
