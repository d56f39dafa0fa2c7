#pragma once

// The sheet "Réglages des abonnements": the alert threshold that decides
// when a subscriber is soon due, and the three approved WhatsApp templates
// the cloud sends for the module (reminder, lapsed subscription, payment
// receipt). Nothing is written before "Enregistrer". A settings read or a
// write that fails is shown, with a way to try again.

#include "common/models/whatsapp_template.h"
#include "subscribers/data/abonnement_repository.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::ui {

class DropDown;
class ProgressRing;

class ReglagesAboSheet : public QWidget {
    Q_OBJECT
public:
    // The workspace's WhatsApp templates; by default the template
    // repository's list.
    using ChargeurModeles = std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()>;

    ReglagesAboSheet(data::AbonnementRepository repo, ChargeurModeles modeles, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* context, data::AbonnementRepository repo, ChargeurModeles modeles = {});

    const models::ReglagesAbo& reglages() const { return m_reglages; }
    bool chargement() const { return m_chargement; }

    QCoro::Task<void> charger();
    QCoro::Task<void> enregistrer();

    // The threshold a field text gives: a whole number from 0 to 90, else 7.
    static int seuilDepuis(const QString& texte);

private:
    struct Choix {
        DropDown* liste = nullptr;
        QLabel* note = nullptr;
        QString description;
        QString models::ReglagesAbo::*nom = nullptr;
        QString models::ReglagesAbo::*langue = nullptr;
    };

    void rafraichir();
    void remplirChoix(Choix& c);
    void choisir(Choix& c, int index);

    data::AbonnementRepository m_repo;
    ChargeurModeles m_chargeur;
    models::ReglagesAbo m_reglages;
    QList<models::WhatsAppTemplate> m_modeles;
    bool m_chargement = true;
    bool m_enregistrement = false;
    QString m_erreurLecture; // the settings could not be read
    QString m_erreur;        // the templates could not be read

    ProgressRing* m_anneau = nullptr;
    QWidget* m_echec = nullptr;
    QLabel* m_echecTexte = nullptr;
    QWidget* m_formulaire = nullptr;
    QLineEdit* m_seuil = nullptr;
    QWidget* m_banniere = nullptr;
    QList<Choix> m_choix;
    QPushButton* m_enregistrer = nullptr;
};

} // namespace zerya::ui
