#pragma once

// The flows of the worker sheet: the posts, accounts and pay items it
// offers, the signature's picture (a file measured, read, cleared of its
// background and uploaded; the stored one fetched), the deletion and the
// save. The sheet keeps what is typed; this holds what the cloud gives.

#include "common/models/rubrique_paie.h"
#include "common/models/travailleur.h"
#include "hr/data/rh_repository.h"
#include "hr/models/poste.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::hr {

// A file name without its final ".jpg", ".jpeg" or ".png", in any case.
QString sansExtension(const QString& nom);

class FicheTravailleur : public QObject {
    Q_OBJECT
public:
    // What the flows reach beyond the repository; none may be left empty.
    struct Services {
        // The workspace's pay items, active or not.
        std::function<QCoro::Task<QList<models::RubriquePaie>>(QString tenantId)> lireRubriques;
        // Uploads a PNG into the workspace's signatures; its download URL.
        std::function<QCoro::Task<QString>(QByteArray png, QString nomFichier, QString tenantId)> televerser;
        // The picture as a PNG without its background.
        std::function<QCoro::Task<QByteArray>(QByteArray octets)> detourer;
    };

    // The largest signature file taken: 2 MiB.
    static constexpr qint64 kSignatureMax = 2'097'152;

    // `travailleur`: the record edited, none for a new one; `admin`: the
    // signed-in user is an administrator.
    FicheTravailleur(data::RhRepository repo, bool admin, std::optional<models::Travailleur> travailleur,
                     Services services, QObject* parent = nullptr);

    bool chargement() const { return m_chargement; }
    bool televersement() const { return m_televersement; }
    // The active posts, with the record's own even when no longer active.
    const QList<models::Poste>& postes() const { return m_postes; }
    const QList<data::RhRepository::CompteRh>& comptes() const { return m_comptes; }
    const QList<models::RubriquePaie>& rubriquesActives() const { return m_rubriquesActives; }
    // The signature's download URL; empty: none.
    const QString& signature() const { return m_signature; }

    void retirerLaSignature();
    // An account just opened, in the list in place of one with its uid.
    void ajouterCompte(data::RhRepository::CompteRh compte);

    // The three lists, read at once; without the posts the sheet stays as
    // it is (the form usable without the post choice).
    QCoro::Task<void> charger();
    // The stored signature's picture (signatureLue), unless it changed meanwhile.
    QCoro::Task<void> lireLaSignature();
    QCoro::Task<void> televerser(QByteArray png, QString nomFichier);
    // A picture file picked: its bytes, or `chemin` to measure first and read.
    QCoro::Task<void> deposer(QString nom, QByteArray octets, QString chemin);
    // The refusal to say, or empty once the record is handed to the store.
    QString enregistrer(const models::Travailleur& fiche, const QString& salaireSaisi);
    QCoro::Task<void> supprimer();

signals:
    // Loading, uploading or the signature moved.
    void changed();
    // The lists came, before changed().
    void charge();
    // None: the picture could not be fetched.
    void signatureLue(const std::optional<QByteArray>& octets);
    void echec(const QString& texte);
    void supprime();

private:
    void finirLeTeleversement(const QString& texte);

    data::RhRepository m_repo;
    bool m_admin = false;
    std::optional<models::Travailleur> m_travailleur;
    Services m_services;
    QString m_signature;
    bool m_chargement = true;
    bool m_televersement = false;
    QList<models::Poste> m_postes;
    QList<data::RhRepository::CompteRh> m_comptes;
    QList<models::RubriquePaie> m_rubriquesActives;
};

} // namespace zerya::hr
