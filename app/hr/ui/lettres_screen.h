#pragma once

// The HR screen's "Lettres" tab: the staff letters and messages the user may
// see, live and newest first, with their card (PDF, taking up again,
// sending again), the composer for a new one and, for administrators, the
// WhatsApp templates that carry them outside the 24-hour window.

#include "common/models/invoice_settings.h"
#include "common/models/whatsapp_template.h"
#include "hr/data/lettre_repository.h"
#include "hr/models/lettre.h"
#include "hr/ui/rh_onglet.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::hr {
class GestionLettres;
}

namespace zerya::ui {

class ZeryaSearchField;

// A letter's card: its words, its text, and what can be done with it.
class FicheLettre : public QWidget {
    Q_OBJECT
public:
    // `desactivee`: a sending runs; the buttons wait.
    FicheLettre(const models::Lettre& lettre, bool desactivee, QWidget* parent = nullptr);

    // "{numero} · {forme} · {jj/mm/aaaa}" and "De … · à …".
    static QString ligneInfos(const models::Lettre& lettre);
    static QString ligneAuteur(const models::Lettre& lettre);
    // What the box shows: a message's body and its signature line.
    static QString texte(const models::Lettre& lettre);

signals:
    void ouvrirPdf();
    void reprendre();
    void renvoyer();
};

// "Modèles WhatsApp": the approved templates for letters and for messages.
class ModelesSheet : public QWidget {
    Q_OBJECT
public:
    ModelesSheet(models::ModelesLettre choix, data::CallableClient client, QWidget* parent = nullptr);

    // Over the context's window; the choice when "Enregistrer" closed it.
    static QCoro::Task<std::optional<models::ModelesLettre>> ouvrir(QWidget* context, models::ModelesLettre choix,
                                                                    data::CallableClient client);

    const models::ModelesLettre& choix() const { return m_choix; }
    // None while the list is read.
    const std::optional<QList<models::WhatsAppTemplate>>& approuves() const { return m_approuves; }

    // The approved ones, by name in plain character order.
    static QList<models::WhatsAppTemplate> approuvesParNom(QList<models::WhatsAppTemplate> modeles);

signals:
    void enregistre();

private:
    QCoro::Task<void> lireLesModeles(data::CallableClient client);
    QCoro::Task<void> choisir(bool pourLesLettres);
    void montrer();

    models::ModelesLettre m_choix;
    std::optional<QList<models::WhatsAppTemplate>> m_approuves;
    QVBoxLayout* m_corps = nullptr;
};

class LettresScreen : public QWidget {
    Q_OBJECT
public:
    // Above this many letters the search field shows.
    static constexpr int kRechercheAuDela = 5;

    explicit LettresScreen(RhOnglet onglet, QWidget* parent = nullptr);
    ~LettresScreen() override;

    bool voitTout() const;
    // The last list received; none before the first.
    const std::optional<QList<models::Lettre>>& lettres() const;
    // The letters shown, after the search.
    QList<models::Lettre> affichees() const;
    bool envoiEnCours() const;
    // The settings the letters' PDF is built with: the business named.
    models::InvoiceSettings reglages() const;

    // A row's subtitle: the number, the recipients and the sendings.
    static QString sousTitre(const models::Lettre& lettre);
    // The search over the subject, number, body, recipients and author.
    static bool correspond(const models::Lettre& lettre, const QString& recherche);

    // The card, as a sheet; completes when it closes, and once what it
    // asked for is done (its PDF shown over the list, the card closed).
    QCoro::Task<void> ouvrir(models::Lettre lettre);
    // The channel sheet, then the sending of the stored letter.
    QCoro::Task<void> renvoyer(models::Lettre lettre);
    // Administrators: the templates sheet, then its saving.
    QCoro::Task<void> reglerLesModeles();

private:
    QCoro::Task<void> ouvrirLePdf(models::Lettre lettre);
    void ecrire(models::FormeLettre forme, std::optional<models::Lettre> lettre = std::nullopt);
    void montrer();
    QWidget* ligne(const models::Lettre& lettre, QWidget* parent);
    void dire(const QString& texte);

    RhOnglet m_onglet;
    // Its flows: the letters, their PDF and sending, the templates.
    hr::GestionLettres* m_gestion = nullptr;
    QString m_recherche;

    QStackedWidget* m_pile = nullptr;
    QWidget* m_chargement = nullptr;
    QWidget* m_liste = nullptr;
    ZeryaSearchField* m_champ = nullptr;
    QStackedWidget* m_contenu = nullptr;
    QLabel* m_vide = nullptr;
    QWidget* m_defilement = nullptr;
    QVBoxLayout* m_lignes = nullptr;
};

} // namespace zerya::ui
