#pragma once

// Client records of the workspace, created, enriched and erased by the
// server's cloud functions, plus the readers of contact files (CSV, .xlsx)
// and the import template. A contact is the workspace conversation whose
// identifier is its WhatsApp number in digits.

#include "common/cloud/callable_client.h"
#include "common/documents/spreadsheet_reader.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zerya::services {
struct SpreadsheetRow;
}

namespace zerya::data {

// The eleven keys of a contact, in this order; an empty text means "not
// given". Contacts read from a headerless file carry phone and name only.
struct ContactMap {
    QList<std::pair<QString, QString>> fields;

    QString value(const QString& key) const;
    bool operator==(const ContactMap&) const = default;
    QVariantMap toVariantMap() const;
};

// The keys of a full contact, in order.
const QStringList& contactKeys();

// How a file's columns were read: with a header row, the cells given to a
// field ("« Tél » → Numéro WhatsApp") and those left out; without one, only
// the number and the name are read.
struct ColumnsRead {
    bool header = false;
    QStringList read;
    QStringList ignored;
};

struct ImportResult {
    int created = 0;
    int skipped = 0;
    int updated = 0;
};

struct RefreshResult {
    int matched = 0;
    int updated = 0;
};

struct ClientDataCount {
    struct Table {
        QString table;
        int rows = 0;
        bool operator==(const Table&) const = default;
    };
    QString idm;
    int messages = 0;
    int total = 0;
    QString finAbonnement; // tindar.datefin
    int tindarRows = 0;    // tindar.deleted
    QString tindarError;   // tindar.error
    QList<Table> tables;

    bool hasDosraData() const { return !idm.isEmpty(); }
};

struct PurgeResult {
    int deletedMessages = 0;
    bool notified = false;
    int dosraDeleted = 0;
};

// Optional fields of addOne.
struct ContactExtras {
    QString telAppel;
    QString email;
    QString adresse;
    QString secteur;
    QString stage;
    QString idmClient;
    QString finAbonnement;
    QString montantAbonnement;
    bool overwrite = false;
};

class ContactRepository {
public:
    explicit ContactRepository(CallableClient functions = {});

    // No call for an empty list: (0, 0, 0). Failures (CallableException,
    // a reply member of the wrong kind) reach the caller.
    QCoro::Task<ImportResult> importContacts(QList<ContactMap> contacts, bool overwrite) const;
    // Values are sent as given (callers trim them and keep the phone digits).
    QCoro::Task<ImportResult> addOne(QString phone, QString name, QString entreprise,
                                     ContactExtras extras = {}) const;
    // Without an idm (or a blank one) the server refreshes every contact.
    QCoro::Task<RefreshResult> refreshDosraInfo(std::optional<QString> idm = std::nullopt) const;
    QCoro::Task<ClientDataCount> countClientData(QString conversationId) const;
    QCoro::Task<PurgeResult> purgeClient(QString conversationId, bool notify) const;

    // The name of the workspace's contact holding these digits (the number
    // when it has none); nullopt when there is none or nothing can answer.
    // The device's copy answers at once and offline, the cloud only when it
    // has nothing.
    static QCoro::Task<std::optional<QString>> existingContactName(QString tenantId, QString digits);
    // Returns once the device's store holds every one of these contacts, or
    // after `withinMs`: the lists read again after an add then show them.
    static QCoro::Task<void> waitForLocalContacts(QString tenantId, QStringList ids, qint64 withinMs);
    // The workspace's switch of the automatic Dosra refresh (every 48 h).
    static QCoro::Task<bool> dosraAutoRefresh(QString tenantId);
    static QCoro::Task<void> setDosraAutoRefresh(QString tenantId, bool on);

    // The largest contact file read, and the French words of its refusal.
    static constexpr qint64 kMaxFileBytes = services::kSpreadsheetMaxFileBytes;
    static QString fileTooLargeText();

    // The contacts of a picked file: "csv" (any case) as CSV, anything else
    // as a workbook. An undecodable workbook, a "csv" that is not text or a
    // file over kMaxFileBytes throws SpreadsheetError with a French message.
    // With keepInvalid, a row under a header whose number is missing or too
    // short still gives a contact, its phone as read.
    static QList<ContactMap> parseFile(const QByteArray& bytes, const QString& extension, bool keepInvalid = false,
                                       ColumnsRead* columns = nullptr);
    // The phone is a number of 8 digits or more.
    static bool hasValidPhone(const ContactMap& contact);
    // The titles of the columns the reader recognises, in the template's
    // order (the template's header row).
    static const QStringList& columnTitles();
    // The bytes of the downloadable template workbook.
    static QByteArray buildTemplateXlsx();

    // Steps of the file reading, open to tests.
    static QList<ContactMap> rowsToContacts(const QList<QStringList>& rows, bool keepInvalid = false);
    static QList<ContactMap> rowsToContacts(const QList<services::SpreadsheetRow>& rows, bool keepInvalid = false,
                                            ColumnsRead* columns = nullptr);
    static std::optional<QMap<QString, int>> mapHeader(const QStringList& row);
    static std::optional<QMap<QString, int>> mapHeader(const services::SpreadsheetRow& row);
    static QString normalizeDate(const QString& text);

private:
    CallableClient m_functions;
};

} // namespace zerya::data
