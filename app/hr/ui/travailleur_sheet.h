#pragma once

// The worker sheet: a manager creates or edits a worker record — identity,
// WhatsApp number, post, linked account, salary and pay items, signature,
// attendance — saves it and closes, or deletes an existing one at once.

#include "common/models/app_user.h"
#include "common/models/rubrique_paie.h"
#include "common/models/travailleur.h"
#include "hr/data/rh_repository.h"
#include "hr/state/fiche_travailleur.h"
#include "hr/ui/compte_agent_sheet.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class DropDown;

class TravailleurSheet : public QWidget {
    Q_OBJECT
public:
    // A picture file the user picked: its name and bytes.
    struct FichierChoisi {
        QString nom;
        QByteArray octets;
        // When set, the file on disk: measured first, read off the UI thread
        // once its size passes; the bytes are then unused.
        QString chemin = {};
    };
    // What the sheet reaches beyond the repository; tests replace them.
    // Each one left empty takes the application's own.
    struct Services {
        // The workspace's pay items, active or not (the attendance module's).
        std::function<QCoro::Task<QList<models::RubriquePaie>>(QString tenantId)> lireRubriques;
        // The signature pad: a PNG, nothing when cancelled.
        std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context)> dessiner;
        // One PNG or JPEG file (its bytes or its path), nothing when cancelled;
        // a failure when the files cannot be read.
        std::function<QCoro::Task<std::optional<FichierChoisi>>(QWidget* context)> choisirFichier;
        // Uploads a PNG into the workspace's signatures; its download URL.
        std::function<QCoro::Task<QString>(QByteArray png, QString nomFichier, QString tenantId)> televerser;
        // The agent account sheet.
        std::function<QCoro::Task<std::optional<CompteAgentCree>>(QWidget* context, QString email, QString nom)>
            ouvrirCompte;
        // The day picker; nothing when cancelled.
        std::function<std::optional<QDate>(QWidget* parent, QDate initial, QDate premier, QDate dernier)>
            choisirDate;
    };

    // The largest signature file taken: 2 MiB.
    static constexpr qint64 kSignatureMax = hr::FicheTravailleur::kSignatureMax;

    // Opens the sheet over the context's window; completes when it closes.
    // Without a worker, a new record.
    static QCoro::Task<void> show(QWidget* context, data::RhRepository repo, std::optional<models::AppUser> user,
                                  std::optional<models::Travailleur> travailleur = std::nullopt,
                                  Services services = {});

    TravailleurSheet(data::RhRepository repo, std::optional<models::AppUser> user,
                     std::optional<models::Travailleur> travailleur, Services services, QWidget* parent = nullptr);
    ~TravailleurSheet() override;

    // The number under which the record will be stored.
    QString telRetenu() const;
    bool chargement() const { return m_controleur->chargement(); }
    bool televersement() const { return m_controleur->televersement(); }
    const QList<QPair<QString, models::AffectationRubrique>>& rubriques() const { return m_rubriques; }
    const QString& uid() const { return m_uid; }
    const QString& signature() const { return m_controleur->signature(); }
    const QString& presenceDepuis() const { return m_presenceDepuis; }
    // The record as the form now says.
    models::Travailleur fiche() const;

    // An account as the picker shows it: its name, then its role in French.
    static QString libelleCompte(const data::RhRepository::CompteRh& compte);
    // A file name without its final ".jpg", ".jpeg" or ".png", in any case.
    static QString sansExtension(const QString& nom);
    // A number typed in a field: commas read as points; unreadable text is 0.
    static double nombreSaisi(const QString& texte);
    // A number as the form shows it to be edited: 5000 is "5000.0", 0 is empty.
    static QString texteNombre(double valeur);

    void enregistrer();
    void supprimer();
    QCoro::Task<void> dessinerLaSignature();
    QCoro::Task<void> choisirLaSignature();
    QCoro::Task<void> ouvrirUnCompte();

private:
    struct LigneRubrique;

    void suivreLeControleur();
    void montrerSignature();
    void choisirLaDate();
    void rafraichir();
    void remplirPostes();
    void remplirComptes();
    void lesRubriques();
    QWidget* uneRubrique(const models::RubriquePaie& rubrique, QWidget* parent);
    void montrerRubrique(const LigneRubrique& ligne);
    void montrerRubriques();
    std::optional<models::AffectationRubrique> valeurDe(const QString& rubriqueId) const;
    void poser(const QString& rubriqueId, const models::AffectationRubrique& valeur);
    void retirer(const QString& rubriqueId);
    void message(const QString& texte);

    data::RhRepository m_repo;
    std::optional<models::AppUser> m_user;
    std::optional<models::Travailleur> m_travailleur;
    Services m_services;
    hr::FicheTravailleur* m_controleur = nullptr;

    // The state of the form.
    QString m_devise;
    QString m_posteId;
    bool m_actif = true;
    bool m_extraits = true;
    QString m_uid;
    bool m_signatureContrat = false;
    bool m_suiviPresence = false;
    QString m_presenceDepuis;
    QList<QPair<QString, models::AffectationRubrique>> m_rubriques;

    QLineEdit* m_nom = nullptr;
    QLineEdit* m_tel = nullptr;
    QLabel* m_telAide = nullptr;
    QLineEdit* m_email = nullptr;
    QProgressBar* m_chargeLigne = nullptr;
    QWidget* m_posteBloc = nullptr;
    DropDown* m_poste = nullptr;
    QLineEdit* m_tel2 = nullptr;
    DropDown* m_compte = nullptr;
    QPushButton* m_ouvrirCompte = nullptr;
    QLabel* m_seuleAdmin = nullptr;
    QLabel* m_noteCompte = nullptr;
    QLineEdit* m_ville = nullptr;
    QLineEdit* m_salaire = nullptr;
    DropDown* m_deviseBox = nullptr;
    QLabel* m_apercu = nullptr;
    QPushButton* m_deposer = nullptr;
    QPushButton* m_dessiner = nullptr;
    QPushButton* m_retirer = nullptr;
    QCheckBox* m_contrat = nullptr;
    QWidget* m_contratBloc = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QCheckBox* m_extraitsBox = nullptr;
    QCheckBox* m_presenceBox = nullptr;
    QWidget* m_depuisBloc = nullptr;
    QLabel* m_depuisTexte = nullptr;
    QWidget* m_depuisEffacerBloc = nullptr;
    QWidget* m_rubriquesBloc = nullptr;
    QVBoxLayout* m_rubriquesLignes = nullptr;
    QList<std::shared_ptr<LigneRubrique>> m_lignes;
    QCheckBox* m_actifBox = nullptr;
    QPushButton* m_enregistrer = nullptr;
    QPushButton* m_supprimer = nullptr;
};

} // namespace zerya::ui
