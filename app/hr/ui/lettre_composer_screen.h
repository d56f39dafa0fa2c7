#pragma once

// The page on which a staff letter or a message to the staff is written:
// recipients among the active workers, the AI's draft, a live preview, then
// storing (numbered by the cloud, the letter's PDF uploaded) with or without
// sending. With the channel sheet and the opening of a letter's PDF, which
// the letters list uses too.

#include "common/models/invoice_settings.h"
#include "common/models/travailleur.h"
#include "hr/data/lettre_repository.h"
#include "hr/models/lettre.h"
#include "hr/state/lettre_composition.h"
#include "hr/ui/canal_sheet.h"
#include "hr/ui/consigne_sheet.h"
#include "hr/ui/rh_onglet.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class BoutonIA;
class FlowLayout;
class ZeryaAppBar;
struct ScreenArgs;

// WhatsApp's own green, behind the text of a message (DCF8C6).
QColor vertWhatsApp();

class LettreComposerScreen : public QWidget {
    Q_OBJECT
public:
    // Wider than this, the form and the preview stand side by side.
    static constexpr int kDeuxColonnesAuDela = 900;

    LettreComposerScreen(RhOnglet onglet, models::FormeLettre forme,
                         std::optional<models::Lettre> lettre = std::nullopt, QWidget* parent = nullptr);
    ~LettreComposerScreen() override;

    // A full page over `from`, for a new letter or message or a stored
    // letter taken up again; completes once it is closed.
    static QCoro::Task<void> ouvrir(QWidget* from, RhOnglet onglet, models::FormeLettre forme,
                                    std::optional<models::Lettre> lettre = std::nullopt);

    // What the back arrow and a successful save do; none: the page only
    // reports it (fermee()).
    void setOnBack(std::function<void()> onBack) { m_onBack = std::move(onBack); }
    // Where the message of a successful save is shown once the page is gone.
    void setAppelant(QWidget* appelant) { m_appelant = appelant; }

    // The letter as the screen stands, with a placeholder number.
    models::Lettre vivante() const;
    models::FormeLettre forme() const { return m_forme; }
    bool chargement() const { return m_controleur->chargement(); }
    bool occupe() const { return m_controleur->occupe(); }
    bool redigeeParIA() const { return m_controleur->redigeeParIA(); }
    const std::optional<models::Travailleur>& expediteur() const { return m_controleur->expediteur(); }
    const QList<models::Travailleur>& actifs() const { return m_controleur->actifs(); }
    QList<models::Travailleur> selection() const { return m_controleur->selection(); }
    // The text a message sends: subject, body and signature line.
    QString texteDuMessage() const;

    // The instruction asked, then the AI's text; completes once asked.
    QCoro::Task<void> demanderALIA();
    void enregistrerSeulement();
    // The channels asked, then the letter stored and sent; completes once asked.
    QCoro::Task<void> enregistrerEtEnvoyer();
    void voirLePdf();

signals:
    // Once, when the page closes itself after a save or on the back arrow.
    void fermee();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void suivreLeControleur();
    QWidget* formulaire();
    QWidget* carteDestinataires(QWidget* parent);
    void redessinerDestinataires();
    void redessinerApercu();
    void rafraichir();
    void disposer();
    // The checks of both saves; false after a message.
    bool verifier();
    void dire(const QString& texte);
    // Shown over the page that opened this one, the page being closed.
    void direEnPartant(const QString& texte);
    void fermer();
    bool ouvert() const { return !m_ferme; }
    // The letter stored by a send that failed, while nothing changed since.
    void oublierLEnregistree() { m_controleur->oublierLEnregistree(); }

    RhOnglet m_onglet;
    std::optional<models::Lettre> m_reprise;
    models::FormeLettre m_forme;
    QString m_tid;
    hr::LettreComposition* m_controleur = nullptr;
    bool m_ferme = false;
    QPixmap m_logo;
    QPixmap m_signature;
    std::function<void()> m_onBack;
    QPointer<QWidget> m_appelant;
    bool m_deuxColonnes = false;

    ZeryaAppBar* m_barre = nullptr;
    QToolButton* m_menu = nullptr;
    QToolButton* m_envoyer = nullptr;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_page = nullptr;
    QWidget* m_colonneForm = nullptr;
    QWidget* m_colonneApercu = nullptr;
    QBoxLayout* m_disposition = nullptr;
    QWidget* m_separateur = nullptr;
    QList<QPushButton*> m_segments;
    QLabel* m_explication = nullptr;
    QLineEdit* m_objet = nullptr;
    QLabel* m_compteDestinataires = nullptr;
    QPushButton* m_tous = nullptr;
    QWidget* m_puces = nullptr;
    FlowLayout* m_flux = nullptr;
    QLabel* m_aucunTravailleur = nullptr;
    BoutonIA* m_boutonIA = nullptr;
    QPlainTextEdit* m_corps = nullptr;
    QWidget* m_noteIA = nullptr;
    QWidget* m_blocPied = nullptr;
    QLineEdit* m_pied = nullptr;
    QVBoxLayout* m_apercu = nullptr;
};

// The registered page: the opening handed over by LettreComposerScreen::ouvrir.
QWidget* creerLettreComposerScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
