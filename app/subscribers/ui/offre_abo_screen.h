/*
 * Lets a user edit plans and billable services through a tabbed screen and three sheets. Each
 * sheet is a widget that works on its own copy of the data it was given and announces its end with
 * the argument-free signal fini; a static coroutine, show, brings the outcome back to whoever
 * awaits it. The screen reads its two lists through one controller, and Deps lets its sheets, its
 * catalogue read and its delete question be replaced by functions.
 */
#pragma once

// What the workspace sells to its subscribers: the plans (a fixed amount
// per period, or the sum of the services rendered in the period) and the
// billable services, each edited in a sheet; active catalogue services can
// be copied in as billable services.

#include "common/models/catalog_item.h"
#include "session/app_context.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/state/offre_abo_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// Only pointers to these widgets appear below, so the names are enough and their Qt headers stay
// out of the files that include this one.
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace zerya::ui {

class DropDown;
class FlowLayout;
class ToggleSwitch;

// Outcome of the plan sheet: an edited plan or a request to delete. FormuleAboSheet::show wraps it
// in a second optional, so "no outcome at all" stays distinct from an outcome whose formule is
// empty, as a deletion may be.
struct ResultatFormuleAbo {
    std::optional<models::FormuleAbo> formule;
    bool supprimer = false;
};

// Same two-level shape as the plan's outcome, for a billable service: test the optional returned
// by show first, then supprimer, then service.
struct ResultatServiceAbo {
    std::optional<models::ServiceAbo> service;
    bool supprimer = false;
};

// Edits one plan. The plan and the services arrive by value, so typing in the sheet changes
// nothing the caller holds; the caller acts on the outcome instead.
class FormuleAboSheet : public QWidget {
    Q_OBJECT
public:
    // `peutSupprimer`: the user may delete plans (an existing plan only).
    FormuleAboSheet(std::optional<models::FormuleAbo> formule, QList<models::ServiceAbo> services, bool peutSupprimer,
                    QWidget* parent = nullptr);

    // The data is passed by value because a coroutine can still be suspended when the caller's own
    // objects are gone; references would dangle then.
    static QCoro::Task<std::optional<ResultatFormuleAbo>> show(QWidget* context,
                                                               std::optional<models::FormuleAbo> formule,
                                                               QList<models::ServiceAbo> services, bool peutSupprimer);

    // "Enregistrer": false (and a message) when the name is empty.
    bool enregistrer();
    void supprimer();
    void choisirMode(models::ModeAbo mode);
    // A reference into the sheet itself: copy it if it must outlive the widget.
    const ResultatFormuleAbo& resultat() const { return m_resultat; }

signals:
    // Carries no data. A receiver reads resultat(), so the outcome has to be in place before the
    // signal goes out.
    void fini();

private:
    void rafraichir();

    models::FormuleAbo m_formule;
    QList<models::ServiceAbo> m_services;
    models::ModeAbo m_mode;
    QStringList m_choisis;
    ResultatFormuleAbo m_resultat;
    QLineEdit* m_nom = nullptr;
    QPushButton* m_fixe = nullptr;
    QPushButton* m_prestation = nullptr;
    QLabel* m_aideMode = nullptr;
    DropDown* m_rythme = nullptr;
    QWidget* m_blocMontant = nullptr;
    QLineEdit* m_montant = nullptr;
    DropDown* m_devise = nullptr;
    QWidget* m_blocServices = nullptr;
    QLabel* m_compteServices = nullptr;
    QLineEdit* m_seuil = nullptr;
    QPlainTextEdit* m_description = nullptr;
    ToggleSwitch* m_actif = nullptr;
};

// Edits one billable service, with the same contract as the plan sheet: a private copy, fini at
// the end, the outcome read through resultat().
class ServiceAboSheet : public QWidget {
    Q_OBJECT
public:
    ServiceAboSheet(std::optional<models::ServiceAbo> service, bool peutSupprimer, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<ResultatServiceAbo>> show(QWidget* context,
                                                               std::optional<models::ServiceAbo> service,
                                                               bool peutSupprimer);

    bool enregistrer();
    void supprimer();
    const ResultatServiceAbo& resultat() const { return m_resultat; }

signals:
    void fini();

private:
    models::ServiceAbo m_service;
    ResultatServiceAbo m_resultat;
    QLineEdit* m_nom = nullptr;
    QLineEdit* m_prix = nullptr;
    DropDown* m_devise = nullptr;
    QLineEdit* m_unite = nullptr;
    ToggleSwitch* m_actif = nullptr;
};

// Offers catalogue items with check boxes. Its show gives a plain list, not an optional, so the
// caller has no separate value for a sheet closed without a choice.
class ImportAboSheet : public QWidget {
    Q_OBJECT
public:
    explicit ImportAboSheet(QList<models::CatalogItem> items, QWidget* parent = nullptr);

    static QCoro::Task<QList<models::CatalogItem>> show(QWidget* context, QList<models::CatalogItem> items);

    void cocher(int index, bool coche);
    QList<models::CatalogItem> coches() const;

signals:
    void fini();

private:
    void rafraichir();

    QList<models::CatalogItem> m_items;
    QList<QCheckBox*> m_cases;
    QPushButton* m_reprendre = nullptr;
};

class OffreAboScreen : public QWidget {
    Q_OBJECT
public:
    // What the screen needs from outside, handed over by value in one piece, so a test sets just
    // the fields it cares about.
    struct Deps {
        std::optional<models::AppUser> user;
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        bool showBack = true;
        std::function<void()> onBack;
        // Test seams; empty: the real sheets, dialog and catalogue.
        std::function<QCoro::Task<std::optional<ResultatFormuleAbo>>(QWidget*, std::optional<models::FormuleAbo>,
                                                                     QList<models::ServiceAbo>, bool)>
            feuilleFormule;
        std::function<QCoro::Task<std::optional<ResultatServiceAbo>>(QWidget*, std::optional<models::ServiceAbo>, bool)>
            feuilleService;
        // First half of the import: the items of one tenant. The second half, feuilleImport,
        // receives a list of items and gives back a list, so reading and choosing can be replaced
        // separately.
        std::function<QCoro::Task<QList<models::CatalogItem>>(QString tenantId)> catalogue;
        std::function<QCoro::Task<QList<models::CatalogItem>>(QWidget*, QList<models::CatalogItem>)> feuilleImport;
        std::function<QCoro::Task<bool>(QWidget*, QString titre, QString texte)> confirmerSuppression;
    };

    explicit OffreAboScreen(Deps deps, QWidget* parent = nullptr);
    ~OffreAboScreen() override;

    // m_controleur starts null and these three accessors follow it without a check, so they need
    // the controller to be in place.
    const data::AbonnementRepository& repository() const { return m_controleur->repository(); }
    const QList<models::FormuleAbo>& formules() const { return m_controleur->formules(); }
    const QList<models::ServiceAbo>& services() const { return m_controleur->services(); }

    QCoro::Task<void> editerFormule(std::optional<models::FormuleAbo> formule);
    QCoro::Task<void> editerService(std::optional<models::ServiceAbo> service);
    QCoro::Task<void> importerDuCatalogue();

    // What an import wrote, in words.
    static QString texteImport(const data::ImportServicesAbo& r);

private:
    void redessinerFormules();
    void redessinerServices();
    void annoncer(const QString& message, int dureeMs = 4000);

    // Kept for the life of the screen, since the functions in it are called long after
    // construction.
    Deps m_deps;
    state::OffreAboController* m_controleur = nullptr;

    QTabWidget* m_onglets = nullptr;
    QVBoxLayout* m_listeFormules = nullptr;
    QVBoxLayout* m_listeServices = nullptr;
    QWidget* m_pageFormules = nullptr;
    QWidget* m_pageServices = nullptr;
};

} // namespace zerya::ui
