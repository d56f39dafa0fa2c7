/*
 * Turns CSV and XLSX contact files into contact maps, sends contacts to server functions and reads
 * their counts back, and looks up contacts in the local store and the cloud. parseFile brings both
 * formats to sparse rows; rowsToContacts then finds the header, reads each row with or without it
 * and drops repeated numbers. Parsing sends nothing: the caller passes the result to
 * importContacts. Server replies go through shared helpers that take an absent value as zero or
 * empty text.
 */
#include "inbox/data/contact_repository.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/tasks.h"
#include "base/text.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/documents/spreadsheet_writer.h"
#include "inbox/data/inbox_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace zerya::data {

namespace {

const QString kPhone = QStringLiteral("phone");
const QString kName = QStringLiteral("name");

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A number cut to its integer part; absent or null gives 0, anything else
// that is not a number fails the operation.
int intOf(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return 0;
    if (!isNumber(v))
        throw std::runtime_error(QStringLiteral("Réponse inattendue du serveur (%1).").arg(key).toStdString());
    const double d = v.toDouble();
    // The fraction is dropped towards zero: 3.9 gives 3 and -2.7 gives -2. Infinity and NaN give
    // 0, as they have no integer to convert to.
    return std::isfinite(d) ? static_cast<int>(std::trunc(d)) : 0;
}

// Accepts a reply field that may come as text or as a number, and gives absent or null as empty
// text. A number passes through a double, which is exact for integers up to 2^53, so a 14-digit
// identifier keeps all its digits on the way.
QString textOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (isNumber(v))
        return services::spreadsheetNumberText(v.toDouble());
    return v.toString();
}

// A missing or differently typed entry becomes an empty map, so reads inside it give 0 or empty
// text instead of failing.
QVariantMap mapOf(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// The columns the reader recognises, in matching order: the contact's key,
// the column's title in the template, and the words that name it in a header.
struct ContactColumn {
    QString key;
    QString title;
    // Compared as substrings of a lower-cased cell, so each must be written in lower case;
    // accented and plain spellings are separate entries.
    QStringList aliases;
};

const QList<ContactColumn>& columnTable()
{
    // The order decides which field a cell gets when several would match. "Montant abonnement"
    // contains both "montant" and "abonnement": the amount stands before the end date, so it takes
    // that cell. Likewise "Adresse email" goes to the email, which stands before the address.
    static const QList<ContactColumn> table = {
        {kPhone, u"Numéro WhatsApp"_qs,
         {u"whatsapp"_qs, u"numero"_qs, u"numéro"_qs, u"phone"_qs, u"tel"_qs, u"téléphone"_qs, u"telephone"_qs,
          u"contact"_qs, u"gsm"_qs, u"mobile"_qs}},
        {kName, u"Nom"_qs, {u"nom"_qs, u"name"_qs, u"client"_qs, u"prenom"_qs, u"prénom"_qs, u"responsable"_qs}},
        {u"entreprise"_qs, u"Entreprise"_qs,
         {u"entreprise"_qs, u"societe"_qs, u"société"_qs, u"company"_qs, u"raison"_qs, u"commerce"_qs,
          u"boutique"_qs, u"etablissement"_qs, u"établissement"_qs}},
        {u"telAppel"_qs, u"Téléphone d'appel"_qs,
         {u"appel"_qs, u"fixe"_qs, u"tel2"_qs, u"autre numero"_qs, u"autre numéro"_qs}},
        {u"email"_qs, u"Email"_qs, {u"email"_qs, u"mail"_qs, u"e-mail"_qs, u"courriel"_qs}},
        {u"adresse"_qs, u"Adresse"_qs,
         {u"adresse"_qs, u"address"_qs, u"localisation"_qs, u"lieu"_qs, u"avenue"_qs, u"quartier"_qs}},
        {u"secteur"_qs, u"Secteur"_qs,
         {u"secteur"_qs, u"activite"_qs, u"activité"_qs, u"domaine"_qs, u"categorie"_qs, u"catégorie"_qs}},
        {u"stage"_qs, u"Étape de vente"_qs, {u"etape"_qs, u"étape"_qs, u"stage"_qs, u"pipeline"_qs}},
        {u"idmClient"_qs, u"Idm client"_qs, {u"idm"_qs, u"id client"_qs, u"id_client"_qs, u"idm_client"_qs}},
        {u"montantAbonnement"_qs, u"Montant abonnement"_qs, {u"montant"_qs}},
        {u"finAbonnement"_qs, u"Fin abonnement"_qs,
         {u"fin abonnement"_qs, u"fin_abonnement"_qs, u"abonnement"_qs, u"expiration"_qs, u"date fin"_qs}},
    };
    return table;
}

// The header's cells as the person reads them: each given to its field's
// title, or left out.
ColumnsRead columnsReadOf(const services::SpreadsheetRow& row, const QMap<QString, int>& header)
{
    ColumnsRead out;
    out.header = true;
    for (const services::SpreadsheetCell& cell : row.cells) {
        const QString shown = cell.text.simplified();
        if (shown.isEmpty())
            continue;
        // Looks the map up backwards, from column to field; a column that was given to no field
        // yields an empty key. With "Phone" and "Mobile" side by side, the first is reported as «
        // Phone » → Numéro WhatsApp and the second as ignored, since the phone field is already
        // taken.
        const QString key = header.key(cell.column);
        QString title;
        for (const ContactColumn& column : columnTable())
            if (!key.isEmpty() && column.key == key)
                title = column.title;
        if (title.isEmpty())
            out.ignored << QStringLiteral("« %1 »").arg(shown);
        else
            out.read << QStringLiteral("« %1 » → %2").arg(shown, title);
    }
    return out;
}

QString cellAt(const services::SpreadsheetRow& row, const QMap<QString, int>& header, const QString& field)
{
    const int col = header.value(field, -1);
    return col >= 0 ? row.at(col).trimmed() : QString();
}

// Reads one row through the header's columns. The phone is reduced to its digits, so "+243 812 345
// 678" becomes "243812345678". With fewer than 8 digits the row is dropped, unless keepInvalid is
// set, in which case the cell's trimmed text is kept as it was.
std::optional<ContactMap> rowByHeader(const services::SpreadsheetRow& row, const QMap<QString, int>& header,
                                      bool keepInvalid)
{
    QString phone = asciiDigitsOf(cellAt(row, header, kPhone));
    if (phone.size() < 8) {
        if (!keepInvalid)
            return std::nullopt;
        // Sent as read; the server flags the record for correction.
        phone = cellAt(row, header, kPhone);
    }
    ContactMap contact;
    // Every key gets an entry, blank when the file has no such column. An amount typed "12,5"
    // becomes "12.5", and a date in a form normalizeDate does not know becomes blank.
    for (const QString& key : contactKeys()) {
        QString value;
        if (key == kPhone)
            value = phone;
        else if (key == u"finAbonnement")
            value = ContactRepository::normalizeDate(cellAt(row, header, key));
        else if (key == u"montantAbonnement")
            value = cellAt(row, header, key).replace(u',', u'.');
        else
            value = cellAt(row, header, key);
        contact.fields.append({key, value});
    }
    // Can only be true with keepInvalid, because otherwise the phone holds at least 8 digits here.
    // It drops a row whose only text lies in columns the header did not recognise.
    const bool empty = std::all_of(contact.fields.begin(), contact.fields.end(),
                                   [](const std::pair<QString, QString>& f) { return f.second.isEmpty(); });
    if (empty)
        return std::nullopt;
    return contact;
}

// A row of a text file in the workbook's form: its blank cells left out.
services::SpreadsheetRow sparseRow(const QStringList& cells, qsizetype position)
{
    // Each cell carries its own column number, so leaving blanks out does not shift the others:
    // cells "a", "", "b" become columns 0 and 2, and the header's column numbers still apply.
    services::SpreadsheetRow row;
    row.position = position;
    for (int col = 0; col < cells.size(); ++col)
        if (!cells.at(col).trimmed().isEmpty())
            row.cells.append({col, cells.at(col)});
    return row;
}

// Counts A to Z in both cases and the Latin-1 range from U+00C0 to U+00FF, where "é" lies. It
// keeps a cell made of digits or punctuation, such as "12/30", from being taken as a name.
bool hasLetter(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xC0 && u <= 0xFF))
            return true;
    }
    return false;
}

// Guesses the fields of a row when no header is known: the first cell with 8 digits or more is the
// phone, the first one with letters and fewer digits is the name. "Awa", "+243 812 345 678",
// "Gombe" gives phone 243812345678 and name Awa; the third cell is ignored. A row without a phone,
// such as a title line, gives nothing.
std::optional<ContactMap> rowToContact(const services::SpreadsheetRow& row)
{
    QString phone, name;
    for (const services::SpreadsheetCell& raw : row.cells) {
        const QString cell = raw.text.trimmed();
        const QString digits = asciiDigitsOf(cell);
        if (phone.isEmpty() && digits.size() >= 8)
            phone = digits;
        else if (name.isEmpty() && !cell.isEmpty() && digits.size() < 8 && hasLetter(cell))
            name = cell;
    }
    if (phone.isEmpty())
        return std::nullopt;
    ContactMap contact;
    contact.fields = {{kPhone, phone}, {kName, name}};
    return contact;
}

} // namespace

// ---------------------------------------------------------------------------

QString ContactMap::value(const QString& key) const
{
    // A key that is not there reads the same as a blank value, which matters for contacts from
    // rowToContact: they hold only the phone and the name.
    for (const auto& [k, v] : fields)
        if (k == key)
            return v;
    return {};
}

QVariantMap ContactMap::toVariantMap() const
{
    QVariantMap map;
    for (const auto& [k, v] : fields)
        map.insert(k, v);
    return map;
}

// This order sets the fields of a contact read by header and the columns of the template. A key
// added here also needs an entry in columnTable, or columnTitles leaves it out, and a cell in the
// sample rows of buildTemplateXlsx.
const QStringList& contactKeys()
{
    static const QStringList keys = {kPhone, kName, u"entreprise"_qs, u"telAppel"_qs, u"email"_qs,
                                     u"adresse"_qs, u"secteur"_qs, u"stage"_qs, u"idmClient"_qs,
                                     u"finAbonnement"_qs, u"montantAbonnement"_qs};
    return keys;
}

ContactRepository::ContactRepository(CallableClient functions)
    : m_functions(std::move(functions))
{
}

// Parameters are taken by value because a coroutine keeps its own copies while suspended; a
// reference to a caller's temporary could dangle. An empty list returns zero counts without
// calling the server.
QCoro::Task<ImportResult> ContactRepository::importContacts(QList<ContactMap> contacts, bool overwrite) const
{
    if (contacts.isEmpty())
        co_return ImportResult{};
    QVariantList list;
    for (const ContactMap& c : contacts)
        list.append(c.toVariantMap());
    QVariantMap args{{u"contacts"_qs, list}, {u"overwrite"_qs, overwrite}};
    const QVariantMap reply = co_await m_functions.call(u"importContacts"_qs, args);
    // By now the server has answered. A counter missing from the reply is 0, but one that is not a
    // number throws, so an exception from here does not mean that nothing was imported.
    ImportResult result;
    result.created = intOf(reply, u"created"_qs);
    result.skipped = intOf(reply, u"skipped"_qs);
    result.updated = intOf(reply, u"updated"_qs);
    co_return result;
}

// Sends a single contact along the same path as a file. The values go out as given: the digit,
// date and amount conversions are done while reading rows, not here.
QCoro::Task<ImportResult> ContactRepository::addOne(QString phone, QString name, QString entreprise,
                                                    ContactExtras extras) const
{
    ContactMap contact;
    contact.fields = {{kPhone, phone},
                      {kName, name},
                      {u"entreprise"_qs, entreprise},
                      {u"telAppel"_qs, extras.telAppel},
                      {u"email"_qs, extras.email},
                      {u"adresse"_qs, extras.adresse},
                      {u"secteur"_qs, extras.secteur},
                      {u"stage"_qs, extras.stage},
                      {u"idmClient"_qs, extras.idmClient},
                      {u"finAbonnement"_qs, extras.finAbonnement},
                      {u"montantAbonnement"_qs, extras.montantAbonnement}};
    QList<ContactMap> one{contact};
    co_return co_await importContacts(one, extras.overwrite);
}

QCoro::Task<RefreshResult> ContactRepository::refreshDosraInfo(std::optional<QString> idm) const
{
    // A blank idm is treated like none: the argument is left out rather than sent empty.
    QVariantMap args;
    if (idm && !idm->trimmed().isEmpty())
        args.insert(u"idm"_qs, idm->trimmed());
    const QVariantMap reply = co_await m_functions.call(u"refreshDosraInfo"_qs, args);
    co_return RefreshResult{intOf(reply, u"matched"_qs), intOf(reply, u"updated"_qs)};
}

QCoro::Task<ClientDataCount> ContactRepository::countClientData(QString conversationId) const
{
    QVariantMap args{{u"conversationId"_qs, conversationId}};
    const QVariantMap reply = co_await m_functions.call(u"countClientData"_qs, args);
    ClientDataCount count;
    count.idm = textOf(reply.value(u"idm"_qs));
    count.messages = intOf(reply, u"messages"_qs);
    count.total = intOf(reply, u"total"_qs);
    // Without this part of the reply, the end date and the error stay blank and the row count
    // stays 0; the other counts are still returned.
    const QVariantMap tindar = mapOf(reply, u"tindar"_qs);
    count.finAbonnement = textOf(tindar.value(u"datefin"_qs));
    count.tindarRows = intOf(tindar, u"deleted"_qs);
    count.tindarError = textOf(tindar.value(u"error"_qs));
    const QVariant tables = reply.value(u"tables"_qs);
    if (tables.typeId() == QMetaType::QVariantList) {
        // Entries that are not maps are skipped, but a "deleted" value of another type than a
        // number still fails the whole count.
        for (const QVariant& entry : tables.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap m = entry.toMap();
            count.tables.append({textOf(m.value(u"table"_qs)), intOf(m, u"deleted"_qs)});
        }
    }
    co_return count;
}

QCoro::Task<PurgeResult> ContactRepository::purgeClient(QString conversationId, bool notify) const
{
    QVariantMap args{{u"conversationId"_qs, conversationId}, {u"purgeDosra"_qs, true}, {u"notify"_qs, notify}};
    const QVariantMap reply = co_await m_functions.call(u"purgeClientData"_qs, args);
    PurgeResult result;
    result.deletedMessages = intOf(reply, u"deletedMessages"_qs);
    const QVariantMap notified = mapOf(reply, u"notified"_qs);
    // The type is checked first because QVariant turns most non-empty text into true: a reply
    // holding "failed" would otherwise count as a notification sent. One channel answering true is
    // enough.
    const auto isTrue = [](const QVariant& v) { return v.typeId() == QMetaType::Bool && v.toBool(); };
    result.notified = isTrue(notified.value(u"email"_qs)) || isTrue(notified.value(u"whatsapp"_qs));
    result.dosraDeleted = intOf(mapOf(reply, u"dosra"_qs), u"totalDeleted"_qs);
    co_return result;
}

// ---------------------------------------------------------------------------
// Contact files

QCoro::Task<void> ContactRepository::waitForLocalContacts(QString tenantId, QStringList ids, qint64 withinMs)
{
    // Blank ids could not be matched to a contact and would keep the wait going until the
    // deadline.
    ids.removeAll(QString());
    if (ids.isEmpty() || tenantId.isEmpty())
        co_return;
    try {
        const std::shared_ptr<db::AppDatabase> database = db::localDatabase();
        auto done = std::make_shared<Completion>();
        // Shared by the callbacks below. For ids A, B, B the set holds A and B: the row of A
        // leaves B, and the row of B empties the set and ends the wait. remove is true only once
        // per id, so later changes to the same row have no effect.
        auto missing = std::make_shared<QSet<QString>>(ids.cbegin(), ids.cend());
        std::vector<Subscription> following;
        for (const QString& id : std::as_const(ids))
            following.push_back(database->conversationDao().watchOne(tenantId, id).listen(
                [done, missing, id](const std::optional<db::ConversationRow>& row) {
                    if (row && missing->remove(id) && missing->isEmpty())
                        done->finish();
                }));
        // Ends the wait through the same completion, so the caller cannot tell a timeout from
        // success and must cope with contacts that have not arrived. The subscriptions and this
        // timer are held by the coroutine until then.
        const Subscription deadline = Clock::current().singleShot(withinMs, [done] { done->finish(); });
        co_await Completion::wait(done);
    } catch (...) {
        // Without the local store the lists read what they can.
    }
}

// Gives the name of the conversation stored under these digits, or the digits themselves when it
// has no name. An empty optional means that none was found, or that the cloud could not be read.
QCoro::Task<std::optional<QString>> ContactRepository::existingContactName(QString tenantId, QString digits)
{
    // The local store is tried first. A missing row and a failure both go on to the cloud, as a
    // contact may exist there before it reaches this device.
    try {
        const std::shared_ptr<db::AppDatabase> database = db::localDatabase();
        const std::optional<db::ConversationRow> row =
            co_await firstOf(database->conversationDao().watchOne(tenantId, digits));
        if (row)
            co_return row->contactName.isEmpty() ? digits : row->contactName;
    } catch (...) {
    }
    try {
        if (!cloud::hasCloudApp())
            co_return std::nullopt;
        const auto ref =
            cloud::cloudServices().documents->doc(cloudpath::conversation(tenantId, digits));
        const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
        if (!snap.exists)
            co_return std::nullopt;
        const QString name = snap.data.value(QStringLiteral("contactName")).toString();
        co_return name.isEmpty() ? digits : name;
    } catch (...) {
        co_return std::nullopt;
    }
}

namespace {

// Shared by the read and the write below, so both reach the same document.
QString dosraAutomationPath(const QString& tenantId)
{
    return cloudpath::dosraSettings(tenantId);
}

} // namespace

// On only when the field holds a real boolean true; an absent field, or text such as "true", reads
// as off.
QCoro::Task<bool> ContactRepository::dosraAutoRefresh(QString tenantId)
{
    const auto ref = cloud::cloudServices().documents->doc(dosraAutomationPath(tenantId));
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
    co_return snap.data.value(QStringLiteral("autoRefresh")).typeId() == QMetaType::Bool
        && snap.data.value(QStringLiteral("autoRefresh")).toBool();
}

QCoro::Task<void> ContactRepository::setDosraAutoRefresh(QString tenantId, bool on)
{
    auto ref = cloud::cloudServices().documents->doc(dosraAutomationPath(tenantId));
    QVariantMap data{{QStringLiteral("autoRefresh"), on}};
    co_await ref.set(data, true);
}

QString ContactRepository::fileTooLargeText()
{
    return services::spreadsheetFileTooLargeText();
}

// The extension comes without its dot, in any case; whatever is not "csv" is read as XLSX. columns
// may be null, and is written only when a header is found, so the caller's initial value otherwise
// stays.
QList<ContactMap> ContactRepository::parseFile(const QByteArray& bytes, const QString& extension, bool keepInvalid,
                                               ColumnsRead* columns)
{
    // Checked before any decoding, so an oversized file costs no parsing; a file of exactly the
    // limit is accepted.
    if (bytes.size() > kMaxFileBytes)
        throw services::SpreadsheetError(fileTooLargeText());
    if (extension.toLower() == u"csv") {
        const QString text = services::decodeCsv(bytes);
        // Text has no NUL character: this is some other kind of file renamed.
        if (text.contains(QChar(0)))
            throw services::SpreadsheetError(QStringLiteral("Ce n'est pas un fichier texte CSV."));
        const QList<QStringList> rows = services::readCsvText(text);
        QList<services::SpreadsheetRow> sparse;
        sparse.reserve(rows.size());
        // The position counts blank lines too, because the header search in rowsToContacts relies
        // on the row's place in the file.
        for (qsizetype i = 0; i < rows.size(); ++i)
            sparse.append(sparseRow(rows.at(i), i));
        return rowsToContacts(sparse, keepInvalid, columns);
    }
    return rowsToContacts(services::readXlsx(bytes), keepInvalid, columns);
}

// True for 8 characters or more, all of them digits: "243812345678" passes, "+243812345678" does
// not. Among contacts read from a file, only those kept by keepInvalid can fail.
bool ContactRepository::hasValidPhone(const ContactMap& contact)
{
    const QString phone = contact.value(kPhone);
    return phone.size() >= 8 && asciiDigitsOf(phone) == phone;
}

const QStringList& ContactRepository::columnTitles()
{
    static const QStringList titles = [] {
        QStringList out;
        for (const QString& key : contactKeys()) {
            for (const ContactColumn& column : columnTable())
                if (column.key == key)
                    out << column.title;
        }
        return out;
    }();
    return titles;
}

std::optional<QMap<QString, int>> ContactRepository::mapHeader(const QStringList& row)
{
    return mapHeader(sparseRow(row, 0));
}

// Gives each recognised field the number of its column, or nothing when the row is not a header. A
// field keeps the first cell that matches it, from left to right.
std::optional<QMap<QString, int>> ContactRepository::mapHeader(const services::SpreadsheetRow& row)
{
    QMap<QString, int> header;
    for (const services::SpreadsheetCell& raw : row.cells) {
        const QString cell = raw.text.toLower().trimmed();
        if (cell.isEmpty())
            continue;
        // More than 7 digits look like a phone number, so this is a contact's row, even if another
        // of its cells contains a word such as "client".
        if (asciiDigitsOf(cell).size() > 7)
            return std::nullopt;
        // Fields already found are passed over, which lets a cell reach a later match. After
        // "Numéro WhatsApp", the cell "Téléphone d'appel" no longer matches the phone through
        // "téléphone" and goes on to telAppel through "appel".
        for (const ContactColumn& column : columnTable()) {
            if (header.contains(column.key))
                continue;
            const bool matches = std::any_of(column.aliases.begin(), column.aliases.end(),
                                             [&cell](const QString& a) { return cell.contains(a); });
            if (matches) {
                header.insert(column.key, raw.column);
                // One cell serves one field at most, which keeps the backward lookup in
                // columnsReadOf unambiguous.
                break;
            }
        }
    }
    // A header without a phone column is refused; the rows are then read by their content.
    if (!header.contains(kPhone))
        return std::nullopt;
    return header;
}

QList<ContactMap> ContactRepository::rowsToContacts(const QList<QStringList>& rows, bool keepInvalid)
{
    QList<services::SpreadsheetRow> sparse;
    sparse.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        sparse.append(sparseRow(rows.at(i), i));
    return rowsToContacts(sparse, keepInvalid);
}

QList<ContactMap> ContactRepository::rowsToContacts(const QList<services::SpreadsheetRow>& rows, bool keepInvalid,
                                                    ColumnsRead* columns)
{
    QList<ContactMap> contacts;
    QSet<QString> phones;
    std::optional<QMap<QString, int>> header;
    for (const services::SpreadsheetRow& row : rows) {
        const bool blank = std::all_of(row.cells.begin(), row.cells.end(),
                                       [](const services::SpreadsheetCell& c) { return c.text.trimmed().isEmpty(); });
        if (blank)
            continue;
        // The header, when there is one, is among the first three rows.
        if (!header && row.position <= 2) {
            // Positions count from 0, so this covers rows 0 to 2. A row there that is not a header
            // goes on to be read as a contact; once a header is found, no later row is tested.
            header = mapHeader(row);
            if (header) {
                if (columns)
                    *columns = columnsReadOf(row, *header);
                continue;
            }
        }
        const std::optional<ContactMap> contact = header ? rowByHeader(row, *header, keepInvalid) : rowToContact(row);
        if (!contact)
            continue;
        // Only valid numbers are compared. The first row with a number wins and later ones are
        // dropped whole, without merging their fields; rows kept for correction all stay, even
        // when identical.
        if (hasValidPhone(*contact)) {
            const QString phone = contact->value(kPhone);
            if (phones.contains(phone))
                continue;
            phones.insert(phone);
        }
        contacts.append(*contact);
    }
    return contacts;
}

// Brings a date to year-month-day text and gives blank for any other form. Neither pattern is tied
// to the end of the text, so a time after the date is accepted and cut off: "2026-09-30 10:00"
// gives "2026-09-30".
QString ContactRepository::normalizeDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
    if (iso.match(t).hasMatch())
        return t.left(10);
    const auto m = dmy.match(t);
    // The day comes first, and short parts are padded: "5/9/2026" gives "2026-09-05".
    if (m.hasMatch())
        return m.captured(3) + u'-' + m.captured(2).rightJustified(2, u'0') + u'-'
               + m.captured(1).rightJustified(2, u'0');
    return {};
}

QByteArray ContactRepository::buildTemplateXlsx()
{
    services::SpreadsheetSheet sheet;
    QVariantList header;
    for (const QString& title : columnTitles())
        header << title;
    // Each row's cells must follow the order of contactKeys, which the titles use. That order also
    // lets mapHeader read the template back: "Idm client" contains "client", a word for the name,
    // and reaches its own field only because "Nom" stands to its left.
    sheet.rows = {
        header,
        {u"243812345678"_qs, u"Jean Mukendi"_qs, u"Boutique Mukendi SARL"_qs, u"243998765432"_qs,
         u"jean.mukendi@exemple.cd"_qs, u"12, avenue du Commerce, Gombe, Kinshasa"_qs, u"BOUTIQUE"_qs,
         u"Contact établi"_qs, u"20240115093045"_qs, u"2026-09-30"_qs, u"12"_qs},
        {u"243823456789"_qs, u"Marie Kabila"_qs, QString(), QString(), QString(), QString(), QString(), QString(),
         QString(), QString(), QString()},
    };
    QList<services::SpreadsheetSheet> sheets{sheet};
    return services::writeXlsx(sheets);
}

} // namespace zerya::data
