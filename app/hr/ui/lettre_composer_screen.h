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
class ToggleSwitch;
class ZeryaAppBar;
struct ScreenArgs;

// "Par quel canal ?": WhatsApp and e-mail, each possible only when some
// recipient can be reached that way.
class CanalSheet : public QWidget {
    Q_OBJECT
public:
    struct Choix {
        bool mail = false;
        bool wa = false;
        bool operator==(const Choix&) const = default;
    };

    CanalSheet(models::FormeLettre forme, int avecNumero, int avecAdresse, const QString& libelle,
               QWidget* parent = nullptr);

    // Over the context's window; none when dismissed.
    static QCoro::Task<std::optional<Choix>> ouvrir(QWidget* context, models::FormeLettre forme, int avecNumero,
                                                    int avecAdresse, QString libelle);

    Choix choix() const;

signals:
    void choisi();

private:
    void rafraichir();

    ToggleSwitch* m_wa = nullptr;
    ToggleSwitch* m_mail = nullptr;
    QPushButton* m_bouton = nullptr;
};

// "Que doit dire ce texte ?": the instruction the AI drafts from.
class ConsigneSheet : public QWidget {
    Q_OBJECT
public:
    explicit ConsigneSheet(models::FormeLettre forme, QWidget* parent = nullptr);

    // The text as typed; none when dismissed.
    static QCoro::Task<std::optional<QString>> ouvrir(QWidget* context, models::FormeLettre forme);

    QString texte() const;

signals:
    void redige();

private:
    QPlainTextEdit* m_champ = nullptr;
};

// WhatsApp's own green, behind the text of a message (DCF8C6).
QColor vertWhatsApp();

// Builds the letter's PDF from its fields (the stored PDF is not fetched)
// and shows it in the document viewer under LettrePdf::fileName; false when
// the screen closed meanwhile. Failures reach the caller.
QCoro::Task<bool> ouvrirLaLettre(QWidget* ecran, models::Lettre lettre, models::InvoiceSettings settings);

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
    bool chargement() const { return m_chargement; }
    bool occupe() const { return m_occupe; }
    bool redigeeParIA() const { return m_ia; }
    const std::optional<models::Travailleur>& expediteur() const { return m_expediteur; }
    const QList<models::Travailleur>& actifs() const { return m_actifs; }
    QList<models::Travailleur> selection() const { return m_selection; }
    // The text a message sends: subject, body and signature line.
    QString texteDuMessage() const;

    QCoro::Task<void> demanderALIA();
    QCoro::Task<void> enregistrerSeulement();
    QCoro::Task<void> enregistrerEtEnvoyer();
    QCoro::Task<void> voirLePdf();

signals:
    // Once, when the page closes itself after a save or on the back arrow.
    void fermee();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> charger();
    QCoro::Task<void> chargerLesImages(QString logoUrl, QString signatureUrl);
    QWidget* formulaire();
    QWidget* carteDestinataires(QWidget* parent);
    void redessinerDestinataires();
    void redessinerApercu();
    QWidget* apercuLettre(const models::Lettre& lettre, QWidget* parent);
    QWidget* apercuMessage(QWidget* parent);
    void rafraichir();
    void disposer();
    void basculer(const models::Travailleur& travailleur);
    void toutOuRien();
    // The checks of both saves; false after a message.
    bool verifier();
    void dire(const QString& texte);
    // Shown over the page that opened this one, the page being closed.
    void direEnPartant(const QString& texte);
    void fermer();
    bool ouvert() const { return !m_ferme; }
    // The letter stored by a send that failed, while nothing changed since.
    void oublierLEnregistree() { m_enregistree.reset(); }
    // The letterhead's settings: the business named.
    models::InvoiceSettings reglages() const { return m_onglet.reglagesNommes(m_settings); }

    RhOnglet m_onglet;
    std::optional<models::Lettre> m_reprise;
    models::FormeLettre m_forme;
    QString m_tid;
    data::LettreRepository m_repo;
    QList<models::Travailleur> m_actifs;
    QList<models::Travailleur> m_selection;
    models::InvoiceSettings m_settings;
    std::optional<models::Travailleur> m_expediteur;
    bool m_chargement = true;
    bool m_occupe = false;
    bool m_ia = false;
    bool m_ferme = false;
    QString m_pdfDerniereFois;
    std::optional<models::Lettre> m_enregistree;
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
