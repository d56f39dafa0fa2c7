#pragma once

// The send card of the daily extract at the top of the "Manuel" tab: the
// switch, the warning when no template is chosen, the hour and template
// tiles, the last send and the buttons that ask the cloud for a dry run or
// a send now. With the sheets it opens: the template's and the preview's.

#include "common/cloud/callable_client.h"
#include "common/models/whatsapp_template.h"
#include "hr/data/rh_repository.h"
#include "hr/models/reglages_extrait.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace zerya::ui {

class ElidedLabel;
class TapFrame;
class ToggleSwitch;

// The HR screens' messages, successes and failures alike: a plain snack bar
// with a close cross.
void messageRh(QWidget* context, const QString& texte);

// A text on at most `lignes` lines, the last one ending in "…" when cut.
class TexteCoupe : public QWidget {
public:
    TexteCoupe(const QString& texte, int lignes, QWidget* parent = nullptr);
    const QString& texte() const { return m_texte; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines drawn at this width.
    QStringList lignesA(int largeur) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_texte;
    int m_lignes;
};

// "Modèle de l'extrait": the approved templates, each closing the sheet with itself.
class ModeleSheet : public QWidget {
    Q_OBJECT
public:
    ModeleSheet(QList<models::WhatsAppTemplate> modeles, bool lectureEchouee, QWidget* parent = nullptr);

    // Opens over the context's window; the template tapped, or none.
    static QCoro::Task<std::optional<models::WhatsAppTemplate>> ouvrir(QWidget* context,
                                                                       QList<models::WhatsAppTemplate> modeles,
                                                                       bool lectureEchouee);

signals:
    void choisi(int index);
};

// "Ce qui partirait": what a dry run says would leave.
class ApercuSheet : public QWidget {
    Q_OBJECT
public:
    explicit ApercuSheet(const models::ResultatEnvoi& resultat, QWidget* parent = nullptr);

    // Opens over the context's window and ends once it is closed.
    static QCoro::Task<void> ouvrir(QWidget* context, models::ResultatEnvoi resultat);

    // "<n> destinataire(s) · position <p>" and "<n> caractères — …".
    static QString ligneDestinataires(const models::ResultatEnvoi& resultat);
    static QString ligneCaracteres(const models::ResultatEnvoi& resultat);
};

class CarteEnvoi : public QFrame {
    Q_OBJECT
public:
    // `client`: the functions the template listing calls.
    CarteEnvoi(data::RhRepository repo, data::CallableClient client, QWidget* parent = nullptr);

    // The settings and the number of articles of the manual, as they come.
    void afficher(const models::ReglagesRh& reglages, int articles);
    // The HR screen's busy flag: the two send buttons wait while it is up.
    void setOccupe(bool occupe);
    const models::ReglagesRh& reglages() const { return m_reglages; }

    // "08 h" on the tile, "08 h 00" in the hour dialog.
    static QString heureCourte(int heure);
    static QString heureLongue(int heure);
    // "Dernier envoi : …", or empty while nothing was sent.
    static QString ligneDernierEnvoi(const models::ReglagesRh& reglages);

    // The hour dialog and the template sheet; a choice is saved.
    QCoro::Task<void> choisirHeure();
    QCoro::Task<void> choisirModele();

signals:
    // "Aperçu" (dry) or "Envoyer maintenant".
    void envoiDemande(bool dry);

private:
    TapFrame* reglage(const QString& nom, const QString& libelle, QLabel*& icone, ElidedLabel*& valeur);
    void rafraichir();
    void enregistrer(models::ReglagesRh reglages);

    data::RhRepository m_repo;
    data::CallableClient m_client;
    models::ReglagesRh m_reglages;
    int m_articles = 0;
    bool m_occupe = false;

    ToggleSwitch* m_actif = nullptr;
    QLabel* m_explication = nullptr;
    QFrame* m_alerte = nullptr;
    QWidget* m_details = nullptr;
    QLabel* m_iconeHeure = nullptr;
    ElidedLabel* m_valeurHeure = nullptr;
    QLabel* m_iconeModele = nullptr;
    ElidedLabel* m_valeurModele = nullptr;
    QLabel* m_dernier = nullptr;
    QPushButton* m_apercu = nullptr;
    QPushButton* m_envoyer = nullptr;
};

} // namespace zerya::ui
