#pragma once

// The WhatsApp account screen's calls: the account's state and business
// profile, the profile (and a new logo) sent to Meta, the read receipts'
// setting and the account's unlinking. The screen gathers, asks and shows.

#include "templates/data/whatsapp_admin_repository.h"
#include "templates/data/whatsapp_receipts_repository.h"
#include "templates/models/whatsapp_state.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::state {

// The business profile as typed.
struct ProfilSaisi {
    QString about;
    QString adresse;
    QString description;
    QString email;
    QString categorie;
    QStringList sites;
};

// An unlinking's answer, or the words of its refusal.
struct Deliaison {
    std::optional<data::ResultatDeliaison> resultat;
    QString failure;
};

// A picked logo once read: its bytes and its picture, decoded once.
struct LogoLu {
    std::optional<QByteArray> bytes; // none: nothing to take
    QImage image;
    bool tropLourd = false; // above kLogoMaxBytes: refused (on disk, never read)
};

class WhatsappAdmin : public QObject {
    Q_OBJECT
public:
    // `tenantId` empty: nobody is signed in, the receipts' setting is not read.
    // No `accuses`: the workspace's own, made at each call.
    WhatsappAdmin(QString tenantId, std::optional<data::AccusesLectureRepository> accuses, QObject* parent = nullptr);

    // The account's calls; none until it is given (the screen shows before it loads).
    void setRepository(data::WhatsappAdminRepository repository) { m_repository = std::move(repository); }
    bool hasAccount() const { return m_repository.has_value(); }
    const std::optional<models::EtatWhatsApp>& etat() const { return m_etat; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool accuses() const { return m_accuses; }
    bool accusesBusy() const { return m_accusesBusy; }

    // The account's state; true when it came (else error() says why).
    QCoro::Task<bool> charger();
    // The profile, then the logo when there is one; the refusal's words, none on success.
    QCoro::Task<std::optional<QString>> enregistrer(ProfilSaisi profil, std::optional<QByteArray> logo,
                                                    QString logoType);
    // An unreadable setting shows as off, the default; true when it was read.
    QCoro::Task<bool> lireLesAccuses();
    // The failure's words, none once written.
    QCoro::Task<std::optional<QString>> changerLesAccuses(bool actifs);
    QCoro::Task<Deliaison> delier(QString confirmation);

    // Meta's limit for a logo.
    static constexpr qint64 kLogoMaxBytes = 5 * 1024 * 1024;
    // A file on disk (`path` set) is measured before it is read on the thread
    // pool, then measured again; else `bytes` are taken. The picture is
    // decoded off the UI thread, no larger than `side` square. Nothing while
    // one is being read.
    QCoro::Task<LogoLu> lireLogo(QString path, QByteArray bytes, int side);
    bool logoEnLecture() const { return m_logoEnLecture; }

signals:
    // A call began: the load, a save or unlinking, the receipts' write.
    void loadingStarted();
    void busyStarted();
    void accusesBusyStarted();

private:
    std::optional<data::AccusesLectureRepository> accusesRepository() const;

    QString m_tenantId;
    std::optional<data::WhatsappAdminRepository> m_repository;
    std::optional<data::AccusesLectureRepository> m_accusesRepository;
    std::optional<models::EtatWhatsApp> m_etat;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_accuses = false;
    bool m_accusesBusy = false;
    bool m_logoEnLecture = false;
};

} // namespace zerya::state
