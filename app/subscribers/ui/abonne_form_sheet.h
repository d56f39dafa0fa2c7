#pragma once

// "Nouvel abonné" / "Modifier l'abonné": the subscriber form in a sheet.
// A subscriber is keyed by its number, so a new subscriber under a number
// already taken is refused: the form says who holds it and offers to open
// that subscriber's page instead.

#include "session/app_context.h"
#include "subscribers/data/abonnement_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zerya::ui {

class ProgressRing;

class AbonneFormSheet : public QWidget {
    Q_OBJECT
public:
    // The sheet asks for "Définir une formule" with this result.
    static inline const QString kFormules = QStringLiteral("__formules__");

    AbonneFormSheet(data::AbonnementRepository repo, std::optional<models::Abonne> abonne, QWidget* parent = nullptr);

    // Completes with the saved subscriber's id, the id of the subscriber
    // already under the number ("Ouvrir"), kFormules, or none when closed.
    static QCoro::Task<std::optional<QString>> show(QWidget* context, data::AbonnementRepository repo,
                                                    std::optional<models::Abonne> abonne = std::nullopt);

    // The new-subscriber flow of the dashboard and the list: the form, then
    // the offer screen ("Définir une formule") or the subscriber's page.
    static QCoro::Task<void> nouvelAbonne(QWidget* from, data::AbonnementRepository repo, state::AppContext context);
    // A page of the module by name, with the "Retour" arrow.
    static void ouvrirPage(QWidget* from, const state::AppContext& context, const QString& nom,
                           const QVariantMap& params = {});

    QCoro::Task<void> charger();
    QCoro::Task<void> verifierDoublon();
    QCoro::Task<void> enregistrer();

    bool chargement() const { return m_chargement; }
    const std::optional<models::Abonne>& doublon() const { return m_doublon; }
    QString formuleChoisie() const { return m_formuleId; }

    // The opening balance a text gives: "," read as ".", 0 when not a number.
    static double reportDepuis(const QString& texte);

signals:
    void termine(const QString& resultat);

private:
    void rafraichir();
    void echec(const QString& message);

    data::AbonnementRepository m_repo;
    std::optional<models::Abonne> m_abonne;
    QList<models::FormuleAbo> m_formules;
    QString m_formuleId;
    bool m_chargement = true;
    bool m_enregistrement = false;
    std::optional<models::Abonne> m_doublon;
    int m_recherches = 0; // the lookup whose answer still counts

    ProgressRing* m_anneau = nullptr;
    QWidget* m_sansFormule = nullptr;
    QWidget* m_echecLecture = nullptr;
    QLabel* m_echecTexte = nullptr;
    QString m_erreurLecture;
    QWidget* m_champs = nullptr;
    QLineEdit* m_nom = nullptr;
    QLineEdit* m_telephone = nullptr;
    QWidget* m_avertissement = nullptr;
    QLabel* m_avertissementTexte = nullptr;
    QLineEdit* m_email = nullptr;
    QComboBox* m_formule = nullptr;
    QDateEdit* m_debut = nullptr;
    QLineEdit* m_ville = nullptr;
    QLineEdit* m_report = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QCheckBox* m_actif = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

} // namespace zerya::ui
