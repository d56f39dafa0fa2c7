#pragma once

// The two entries made from a subscriber's page: a service rendered and a
// payment received. Each sheet only collects what is typed and returns a
// partial record; the page completes and records it.

#include "common/models/abonnement.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::ui {

class DropDown;

// A typed number: trimmed, "," read as "."; 0 when it is not a number.
double lireNombreAbo(const QString& texte);
// The shortest decimal form keeping one digit after the point: 15 → "15.0".
QString texteDecimalAbo(double valeur);
// A whole number when it has no fractional part ("2"), else "1.5".
QString texteQuantiteAbo(double valeur);
// Day/month/year, two-digit day and month.
QString dateAbo(const QDateTime& d);
// A picked day keeps the hour and minute of the previous value.
QDateTime joursAvecHeure(const QDate& jour, const QDateTime& avant);

class PrestationAboSheet : public QWidget {
    Q_OBJECT
public:
    // `services` is not empty.
    explicit PrestationAboSheet(QList<models::ServiceAbo> services, QWidget* parent = nullptr);

    // None when closed by its cross.
    static QCoro::Task<std::optional<models::Prestation>> show(QWidget* context, QList<models::ServiceAbo> services);

    const models::ServiceAbo& service() const { return m_service; }
    void choisirService(int index);
    void choisirDate(const QDate& jour);
    bool peutEnregistrer() const;
    models::Prestation partiel() const;

signals:
    void enregistre();

private:
    void rafraichir();

    QList<models::ServiceAbo> m_services;
    models::ServiceAbo m_service;
    QDateTime m_date;
    DropDown* m_choix = nullptr;
    QLabel* m_qteLabel = nullptr;
    QLineEdit* m_qte = nullptr;
    QLineEdit* m_prix = nullptr;
    QPushButton* m_dateBouton = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

class PaiementAboSheet : public QWidget {
    Q_OBJECT
public:
    explicit PaiementAboSheet(models::EtatAbonne etat, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<models::PaiementAbo>> show(QWidget* context, models::EtatAbonne etat);

    // The amount offered at opening: the balance when something is owed.
    static QString montantInitial(const models::EtatAbonne& etat);
    // The line under the amount.
    static QString apercu(const models::EtatAbonne& etat, double montant);

    void choisirDate(const QDate& jour);
    bool peutEnregistrer() const;
    models::PaiementAbo partiel() const;

signals:
    void enregistre();

private:
    void rafraichir();

    models::EtatAbonne m_etat;
    QDateTime m_date;
    QLineEdit* m_montant = nullptr;
    QLabel* m_apercu = nullptr;
    DropDown* m_mode = nullptr; // the workspace's payment modes
    QLineEdit* m_reference = nullptr;
    QPushButton* m_dateBouton = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

} // namespace zerya::ui
