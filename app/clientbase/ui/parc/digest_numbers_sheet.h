#pragma once

// "Numéros du résumé du soir": up to ten extra numbers of one client that
// receive the same evening digest, each with an optional name. Read from
// the conversation when the sheet opens, edited here, saved as a whole
// through the cloud function; nothing is kept until "Enregistrer".

#include "clientbase/data/digest_repository.h"
#include "clientbase/models/digest_numeros.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ProgressRing;
struct ScreenArgs;

class DigestNumbersSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        QString tenantId;                    // empty: the user's
        QString conversationId;
        QString nom; // the client's display name, may be empty
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        std::function<void()> onClose; // as a page of its own; in a sheet, the sheet closes
    };

    explicit DigestNumbersSheet(Deps deps, QWidget* parent = nullptr);
    ~DigestNumbersSheet() override;

    const models::NumerosDigest& numeros() const { return m_numeros; }
    bool charge() const { return m_charge; }
    bool lu() const { return m_lu; }
    bool enregistrement() const { return m_enregistrement; }
    const QString& erreur() const { return m_erreur; }
    bool autorise() const { return m_autorise; }

    QCoro::Task<void> charger();
    // From the two fields.
    void ajouter();
    void retirer(int index);
    // Nothing until a read has succeeded: the call replaces the whole list.
    QCoro::Task<void> enregistrer();

signals:
    void affiche();

private:
    void afficher();
    QWidget* carte(const QString& chiffres, const QString& libelle, bool principale, int index, QWidget* parent);
    void fermer();

    Deps m_deps;
    std::optional<data::DigestRepository> m_repo;
    bool m_autorise = false;
    models::NumerosDigest m_numeros;
    bool m_charge = false;
    bool m_lu = false;
    bool m_enregistrement = false;
    QString m_erreur;

    QWidget* m_attente = nullptr;
    QWidget* m_corps = nullptr;
    QVBoxLayout* m_cartes = nullptr;
    QLineEdit* m_nom = nullptr;
    QLineEdit* m_numero = nullptr;
    QPushButton* m_plus = nullptr;
    QLabel* m_boiteErreur = nullptr;
    QPushButton* m_annuler = nullptr;
    QPushButton* m_enregistrer = nullptr;
    ProgressRing* m_anneau = nullptr;
};

// Opens the sheet over `from`; completes when it closes.
QCoro::Task<void> showDigestNumbersSheet(QWidget* from, DigestNumbersSheet::Deps deps);
// The registered sheet: params "label", "conversationId" and "tenantId".
QCoro::Task<void> ouvrirDigestNumbersSheet(QWidget* from, const ScreenArgs& args);
// The same content as a page of its own.
QWidget* creerDigestNumbersSheet(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
