/*
 * Feeds a contact sheet with its sector and branch lists and sends its edits to the conversations.
 * Each list is read under a deadline, kept in a member and announced by listesChanged(); a failure
 * is only logged. enregistrer() starts its writes side by side and returns without waiting, each
 * reporting its own failure through the messages given. ecrireEtape() instead waits for its single
 * write and hands the error text back to the caller.
 */
#include "contacts/state/contact_sheet_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/timeout.h"
#include "contacts/city_repository.h"
#include "contacts/sector_repository.h"
#include "session/contact_conversations.h"

#include <QPointer>

namespace zerya::state {

namespace {

// Applies to each read separately: chargerSecteurs() spends it once on seeding and once on
// reading, so its list may take up to 12 s.
constexpr qint64 kListeDelaiMs = 6000;

// The repository lives as long as its read, which may outlast a deadline.
QCoro::Task<void> semerSecteurs(std::shared_ptr<const data::SectorRepository> repository)
{
    co_await repository->ensureDefaults();
}

QCoro::Task<QStringList> lireSecteurs(std::shared_ptr<const data::SectorRepository> repository)
{
    co_return co_await repository->fetch();
}

QCoro::Task<QList<models::City>> lireSuccursales(std::shared_ptr<const data::CityRepository> repository)
{
    co_return co_await repository->fetch();
}

// Runs a started write to its end and tells its failure under its own lead-in.
QCoro::Task<void> direEchec(QCoro::Task<void> write, ContactSheetController::Messages messages, QString lead)
{
    // Catching here keeps one failed write from touching the others. Without an echec callback the
    // failure is dropped silently. The messages are held by value because enregistrer() has
    // returned by the time most answers come.
    try {
        co_await std::move(write);
    } catch (...) {
        if (messages.echec)
            messages.echec(lead + failureText(std::current_exception()));
    }
}

QCoro::Task<void> migrerPuisOuvrir(QCoro::Task<std::optional<QString>> migration,
                                   session::ContactConversations* conversations, QPointer<QObject> alive,
                                   ContactSheetController::Messages messages)
{
    try {
        const std::optional<QString> moved = co_await std::move(migration);
        // An empty result means there is no conversation to open, and ends without any message.
        if (!moved)
            co_return;
        // The conversations are a raw pointer, so they are touched after the wait only if their
        // lifetime object still exists.
        if (alive)
            conversations->select(*moved, std::nullopt);
        if (messages.info)
            messages.info(QStringLiteral("Conversation ouverte avec le nouveau numéro 📱"));
    } catch (...) {
        if (messages.echec)
            messages.echec(QStringLiteral("Migration du numéro impossible : ") +
                           failureText(std::current_exception()));
    }
}

} // namespace

// The conversations are not owned and may be null; both writing methods test for that before use.
ContactSheetController::ContactSheetController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                               session::ContactConversations* conversations, QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_documents(std::move(documents)),
      m_conversations(conversations)
{
}

ContactSheetController::~ContactSheetController() = default;

QCoro::Task<void> ContactSheetController::chargerSecteurs()
{
    // Seeding and reading share this repository, and each coroutine holds its own reference, so a
    // seeding that overruns its deadline can go on while the read proceeds.
    const auto repository = std::make_shared<const data::SectorRepository>(m_tenantId, m_documents);
    // Seeding is a courtesy; the list below still loads.
    co_await attempt(this, withDeadline(semerSecteurs(repository), kListeDelaiMs));
    const auto lus = co_await attempt(this, withDeadline(lireSecteurs(repository), kListeDelaiMs));
    // After a failure m_secteurs keeps its former value and no signal is sent.
    if (!lus) {
        zlog("", QStringLiteral("Secteurs indisponibles : ") + errorText(lus.error()));
        co_return;
    }
    m_secteurs = *lus;
    emit listesChanged();
}

QCoro::Task<void> ContactSheetController::chargerSuccursales()
{
    const auto repository = std::make_shared<const data::CityRepository>(m_tenantId, m_documents);
    const auto lues = co_await attempt(this, withDeadline(lireSuccursales(repository), kListeDelaiMs));
    if (!lues) {
        zlog("", QStringLiteral("Succursales indisponibles : ") + errorText(lues.error()));
        co_return;
    }
    // Only the names are kept, in the order read. The new list is built apart and replaces the old
    // one whole, before the signal.
    QStringList names;
    for (const models::City& city : *lues)
        names << city.name;
    m_succursales = names;
    emit listesChanged();
}

QCoro::Task<std::optional<QString>> ContactSheetController::ecrireEtape(QString conversationId,
                                                                        std::optional<QString> stage, bool won,
                                                                        std::optional<QString> lostReason,
                                                                        std::optional<QString> note)
{
    // An empty result means there is no error to show, which covers both a successful write and
    // the absence of conversations.
    if (!m_conversations)
        co_return std::nullopt;
    const auto ecrit = co_await attempt(
        this, m_conversations->setStage(std::move(conversationId), std::move(stage), won, std::move(lostReason),
                                        std::move(note)));
    if (ecrit)
        co_return std::nullopt;
    co_return QStringLiteral("Étape non enregistrée : ") + failureText(ecrit.error());
}

void ContactSheetController::enregistrer(const Fiche& f, const Messages& messages)
{
    session::ContactConversations* chat = m_conversations;
    if (!chat)
        return;
    // The writes end with the conversations, not with the sheet.
    QObject* owner = chat->lifetime();
    const QString& id = f.conversationId;
    // The contact's details are written on every save; the blocks below run only for what the
    // sheet marks as set or changed. None waits for another, so they may finish in any order.
    QCoro::connect(direEchec(chat->updateContact(id, f.details, f.name), messages,
                             QStringLiteral("Fiche non synchronisée : ")),
                   owner, [] {});
    if (f.city)
        QCoro::connect(direEchec(chat->updateCity(id, *f.city), messages, QStringLiteral("Succursale non synchronisée : ")),
                       owner, [] {});
    // A separate flag is needed because setStage() also accepts an absent stage, which therefore
    // cannot stand for "unchanged".
    if (f.stageChanged)
        QCoro::connect(direEchec(chat->setStage(id, f.stage, f.won, f.lostReason, f.stageNote), messages,
                                 QStringLiteral("Étape non enregistrée : ")),
                       owner, [] {});
    if (f.worker)
        QCoro::connect(direEchec(chat->setWorker(id, *f.worker), messages,
                                 QStringLiteral("Marquage équipe non synchronisé : ")),
                       owner, [] {});
    // The only write here that reports success as well, since it also moves the user to another
    // conversation.
    if (f.migrate)
        QCoro::connect(migrerPuisOuvrir(chat->migratePhone(id, f.details, f.name), chat, QPointer(owner), messages),
                       owner, [] {});
}

} // namespace zerya::state
