/*
 * Does the work behind the add-contacts sheet: reading a contact file, writing the template,
 * saving a typed contact or a whole file, importing subscribers and refreshing company details.
 * readFile leaves the parsed contacts in the controller, and contacts() then decides from the
 * keep-invalid switch which of them count, for display and for saveFile alike. The long operations
 * raise a busy flag, await through attempt, which gives a failure back as a value, and return a
 * text ready to show. Parsing and template building run on a worker thread in jobs that hold
 * copies and no controller member. Both saves end in saved, which can wait until the device holds
 * the contacts.
 */
#include "inbox/state/add_contacts_controller.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/models/client_phone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <exception>
#include <stdexcept>

namespace zerya::state::inbox {

namespace {

// How many of a file's new contacts a save waits for on the device.
constexpr qsizetype kAddContactsStoredAtMost = 200;

// How the file's columns were read, under the count of contacts.
QString columnsTextOf(const data::ColumnsRead& columns, bool customReader)
{
    // A custom reader does not fill ColumnsRead. Its default, header = false, would otherwise be
    // told to the user as a file without a header row.
    if (customReader)
        return {};
    if (!columns.header)
        return QStringLiteral("Pas de ligne d'en-tête : seuls le numéro WhatsApp et le nom sont lus.");
    QString out = QStringLiteral("Colonnes lues : ") + columns.read.join(QStringLiteral(", ")) + u'.';
    if (!columns.ignored.isEmpty())
        out += QStringLiteral("\nNon importées (colonne inconnue) : ") + columns.ignored.join(QStringLiteral(", ")) + u'.';
    return out;
}

// Read as a double so that whole and floating numbers in the reply both work: 3.0 gives 3. A
// missing key counts as 0.
int countOf(const QVariantMap& reply, const QString& key)
{
    return static_cast<int>(reply.value(key).toDouble());
}

// `contacts` without a value means the file was never parsed; an empty list means it was parsed
// and held nobody. fileProblem words these two cases differently.
struct FileRead {
    bool empty = false;      // no byte at all
    bool unopenable = false; // the file could not be opened
    bool tooLarge = false;   // over the contact files' limit
    std::optional<QList<data::ContactMap>> contacts;
    data::ColumnsRead columns;
    QString refusal; // the reader's own words when it refuses the file
};

// On a worker thread: a large workbook must not hold the screen.
FileRead readContactsFile(const PickedContactsFile& file,
                          const std::function<QList<data::ContactMap>(const QByteArray&, const QString&)>& parse)
{
    const qint64 limit = data::ContactRepository::kMaxFileBytes;
    QByteArray bytes = file.bytes;
    // Bytes that came with the pick win; the path is opened only when there are none.
    if (bytes.isEmpty()) {
        QFile input(file.path);
        FileRead unopenable;
        unopenable.unopenable = true;
        if (!input.open(QIODevice::ReadOnly))
            return unopenable;
        // Refused before it is read: a huge file would take the memory first.
        FileRead tooLarge;
        tooLarge.tooLarge = true;
        if (input.size() > limit)
            return tooLarge;
        // Asks for one byte more than the limit because the file may have grown since size() was
        // read. The extra byte lets the size check below notice it without loading the rest.
        bytes = input.read(limit + 1);
        // An empty read without an error is an empty file, reported as such further down; only a
        // read error counts as unopenable.
        if (bytes.isEmpty() && input.error() != QFileDevice::NoError)
            return unopenable;
    }
    FileRead read;
    read.empty = bytes.isEmpty();
    if (read.empty)
        return read;
    // The extension comes from the picked name and not from the path, in lower case, so
    // "Clients.XLSX" is accepted. Any other extension returns with no flag and no contacts, which
    // fileProblem reports as unreadable.
    const QString extension = QFileInfo(file.name).suffix().toLower();
    if (extension != u"csv" && extension != u"xlsx" && extension != u"xls")
        return read;
    // Needed although the path was checked above, since bytes that came with the pick skip those
    // tests.
    read.tooLarge = bytes.size() > limit;
    // The built-in reader always keeps rows with a bad number; contacts() filters them afterwards,
    // so the switch can change without reading the file again.
    if (!read.tooLarge)
        read.contacts = parse ? parse(bytes, extension)
                              : data::ContactRepository::parseFile(bytes, extension, true, &read.columns);
    return read;
}

// What the user is told of a file that gave no contact.
QString fileProblem(const FileRead& read, const QString& name)
{
    // The precise causes are tested first. An empty, unopenable or oversized file also has no
    // contacts, and would otherwise end in the general message about the format.
    if (read.empty)
        return QStringLiteral("Le fichier « %1 » est vide : choisissez un fichier CSV ou Excel qui contient vos "
                              "contacts.")
            .arg(name);
    if (read.unopenable)
        return QStringLiteral("Impossible d'ouvrir « %1 » : vérifiez que le fichier existe toujours et que vous "
                              "avez le droit de le lire.")
            .arg(name);
    if (read.tooLarge)
        return QStringLiteral("Le fichier « %1 » est trop volumineux : %2 Mo au plus. Découpez-le en plusieurs "
                              "fichiers.")
            .arg(name, QString::number(data::ContactRepository::kMaxFileBytes / (1024 * 1024)));
    // A list is present but empty here, since readFile asks for this text only when there is
    // nothing to import.
    if (read.contacts)
        return QStringLiteral("Aucun contact trouvé dans « %1 » : sous la ligne d'en-tête, mettez une ligne par "
                              "contact avec son numéro WhatsApp.")
            .arg(name);
    if (!read.refusal.isEmpty())
        return QStringLiteral("Fichier illisible : « %1 ». %2").arg(name, read.refusal);
    return QStringLiteral("Fichier illisible : « %1 » n'est ni un fichier CSV ni un classeur Excel (.xlsx).")
        .arg(name);
}

} // namespace

// m_repository is built from m_calls because `calls` has already been moved from. This needs
// m_calls declared before m_repository in the class, as members are initialised in declaration
// order.
AddContactsController::AddContactsController(AddContactsCalls calls, QObject* parent)
    : QObject(parent), m_calls(std::move(calls)), m_repository(m_calls.functions)
{
}

// Empty for zero, so callers append it without a test. It opens with a dash because it continues
// their sentence.
QString AddContactsController::invalidNotice(int invalid)
{
    if (invalid <= 0)
        return {};
    return QStringLiteral(" — %1 fiche(s) importée(s) sans numéro valide : corrigez leur numéro WhatsApp dans la fiche "
                          "(tuile rouge « Numéro invalide »).")
        .arg(invalid);
}

// `flag` is one of the controller's own busy members. The signal follows the assignment, so a
// listener reads the new state.
void AddContactsController::setBusy(bool& flag, bool on)
{
    flag = on;
    emit changed();
}

// An unset call and a failed one both give an empty list; the caller cannot tell them apart.
QCoro::Task<QStringList> AddContactsController::loadSectors()
{
    if (!m_calls.loadSectors)
        co_return {};
    Attempt<QStringList> list = co_await attempt(this, m_calls.loadSectors());
    co_return list ? std::move(*list) : QStringList();
}

QCoro::Task<QStringList> AddContactsController::loadStages()
{
    if (!m_calls.loadStages)
        co_return {};
    Attempt<QStringList> list = co_await attempt(this, m_calls.loadStages());
    co_return list ? std::move(*list) : QStringList();
}

// nullopt means the state of the switch is unknown, because no call is set or it failed, which is
// not the same as a known false.
QCoro::Task<std::optional<bool>> AddContactsController::loadAutoRefresh()
{
    if (!m_calls.loadAutoRefresh)
        co_return std::nullopt;
    const Attempt<bool> on = co_await attempt(this, m_calls.loadAutoRefresh());
    if (!on)
        co_return std::nullopt;
    co_return *on;
}

// An empty text means there is no error to show; it is also the answer when no call is set.
QCoro::Task<QString> AddContactsController::saveAutoRefresh(bool on)
{
    if (!m_calls.saveAutoRefresh)
        co_return {};
    const Attempt<void> saved = co_await attempt(this, m_calls.saveAutoRefresh(on));
    co_return saved ? QString() : errorText(saved.error());
}

// Filters at each call and leaves m_contacts whole, so no contact is lost when the switch goes
// off. A file of 10 rows with 2 bad numbers gives 8 contacts with the switch off and 10 with it
// on.
QList<data::ContactMap> AddContactsController::contacts() const
{
    if (m_keepInvalid)
        return m_contacts;
    QList<data::ContactMap> valid;
    for (const data::ContactMap& c : m_contacts)
        if (data::ContactRepository::hasValidPhone(c))
            valid.append(c);
    return valid;
}

// An unchanged value sends no signal, so a widget that sets the switch again in answer to changed
// does not start a loop.
void AddContactsController::setKeepInvalid(bool keep)
{
    if (m_keepInvalid == keep)
        return;
    m_keepInvalid = keep;
    emit changed();
}

// Replaces the file held so far whatever the outcome. An empty text means contacts were found;
// otherwise the text tells the user what is wrong.
QCoro::Task<QString> AddContactsController::readFile(PickedContactsFile file)
{
    setBusy(m_reading, true);
    // Copied into the job together with the file, so the worker thread never reaches into the
    // controller.
    const auto parse = m_calls.parseFile;
    auto work = [file, parse]() { return readContactsFile(file, parse); };
    Attempt<FileRead> outcome = co_await attempt(this, inBackground(std::move(work)));
    FileRead read;
    if (outcome) {
        read = std::move(*outcome);
    } else {
        // The error is thrown again to recover its type. Only a SpreadsheetError has words meant
        // for the user; anything else leaves the refusal empty and gives the general text.
        try {
            std::rethrow_exception(outcome.error());
        } catch (const services::SpreadsheetError& e) {
            read.refusal = e.message();
        } catch (...) {
        }
    }
    // Cleared directly and not through setBusy, so the one signal sent below comes when the
    // contacts, the name and the columns text already agree.
    m_reading = false;
    if (read.contacts && !read.contacts->isEmpty()) {
        m_contacts = std::move(*read.contacts);
        m_fileName = file.name;
        m_columnsText = columnsTextOf(read.columns, parse != nullptr);
        emit changed();
        co_return QString();
    }
    // Nothing to import: the previous file is let go too, so what shows is what would be sent.
    m_contacts.clear();
    m_fileName.clear();
    m_columnsText.clear();
    emit changed();
    co_return fileProblem(read, file.name);
}

QCoro::Task<ContactsCallOutcome> AddContactsController::writeTemplate()
{
    // A second request while the template is being written returns at once, with ok false and no
    // text.
    if (m_writingTemplate)
        co_return {};
    QString folder = m_calls.templateFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    setBusy(m_writingTemplate, true);
    // Built and written on a worker thread.
    auto work = [folder]() {
        const QByteArray bytes = data::ContactRepository::buildTemplateXlsx();
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("zerya_modele_contacts.xlsx"));
        // QSaveFile writes to a temporary file and replaces the target at commit, so a failure
        // midway leaves an earlier template as it was.
        QSaveFile out(path);
        // Tested in this order, commit is reached only once every byte was accepted; a short write
        // counts as a failure. The exception carries the file's error text back to the awaiting
        // coroutine.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw std::runtime_error(fileErrorText(out).toStdString());
        return path;
    };
    Attempt<QString> written = co_await attempt(this, inBackground(std::move(work)));
    ContactsCallOutcome out;
    // On success the text is the path of the template, on failure the words of the error.
    if (written) {
        out.ok = !written->isEmpty();
        out.text = *written;
    } else {
        try {
            std::rethrow_exception(written.error());
        } catch (const std::exception& e) {
            out.text = QString::fromUtf8(e.what());
        }
    }
    setBusy(m_writingTemplate, false);
    co_return out;
}

QCoro::Task<std::optional<QString>> AddContactsController::existingName(QString digits)
{
    if (!m_calls.existing)
        co_return std::nullopt;
    // The digits go through the same conversion as in saveTyped, so the lookup and the save speak
    // of the same identifier.
    auto lookup = m_calls.existing(models::idClientDepuisTelephone(digits));
    const std::optional<QString> name = co_await guarded(this, std::move(lookup));
    co_return name;
}

// The common end of saveTyped and saveFile, entered with m_saving raised and lowering it on each
// way out. `ids` are the contacts to wait for, not a list of what was saved.
QCoro::Task<ContactsCallOutcome> AddContactsController::saved(int created, int updated, int invalid,
                                                              QStringList ids)
{
    // With nothing created or updated, no change is due to arrive on the device and the wait is
    // skipped.
    if (m_calls.stored && created + updated > 0) {
        const Attempt<void> there = co_await attempt(this, m_calls.stored(std::move(ids)));
        if (!there) {
            ContactsCallOutcome failed;
            failed.text = QStringLiteral("Échec : ") + errorText(there.error());
            setBusy(m_saving, false);
            co_return failed;
        }
    }
    ContactsCallOutcome out;
    out.ok = true;
    out.invalid = invalid;
    out.text = QStringLiteral("%1 ajouté(s), %2 mis à jour ✅").arg(created).arg(updated) + invalidNotice(invalid);
    m_saving = false;
    co_return out;
}

// The identifier is worked out here only for the wait in saved; addOne receives the digits as they
// were given.
QCoro::Task<ContactsCallOutcome> AddContactsController::saveTyped(TypedContact contact)
{
    setBusy(m_saving, true);
    const QString id = models::idClientDepuisTelephone(contact.digits);
    Attempt<data::ImportResult> result = co_await attempt(
        this, m_repository.addOne(contact.digits, contact.name, contact.company, contact.extras));
    if (!result) {
        ContactsCallOutcome failed;
        failed.text = QStringLiteral("Échec : ") + errorText(result.error());
        setBusy(m_saving, false);
        co_return failed;
    }
    auto done = saved(result->created, result->updated, 0, QStringList{id});
    const ContactsCallOutcome out = co_await std::move(done);
    co_return out;
}

// Calls the cloud function itself and not ContactRepository::importContacts, which takes neither a
// stage nor the keep-invalid switch and whose result has no count of invalid contacts.
QCoro::Task<ContactsCallOutcome> AddContactsController::saveFile(bool overwrite, QString assignStage)
{
    setBusy(m_saving, true);
    // Taken once, before the await: the file or the switch may change while the call runs, and the
    // identifiers gathered afterwards must belong to what was sent.
    const QList<data::ContactMap> sent = contacts();
    QVariantList list;
    for (const data::ContactMap& c : sent)
        list.append(c.toVariantMap());
    QVariantMap args{{QStringLiteral("contacts"), list},
                     {QStringLiteral("overwrite"), overwrite},
                     {QStringLiteral("keepInvalid"), m_keepInvalid}};
    // Without a chosen stage the key is left out altogether, not sent empty.
    if (!assignStage.isEmpty())
        args.insert(QStringLiteral("assignStage"), assignStage);
    const data::CallableClient client = m_calls.functions;
    const Attempt<QVariantMap> reply = co_await attempt(this, client.call(QStringLiteral("importContacts"), args));
    if (!reply) {
        ContactsCallOutcome failed;
        failed.text = QStringLiteral("Échec : ") + errorText(reply.error());
        setBusy(m_saving, false);
        co_return failed;
    }
    QStringList ids;
    for (const data::ContactMap& c : sent) {
        const QString id = models::idClientDepuisTelephone(c.value(QStringLiteral("phone")));
        // Contacts whose identifier is not 8 to 15 characters long are sent but not waited for.
        // The wait also has a ceiling: of 500 valid contacts all are sent, and the first 200 are
        // waited for.
        if (id.size() >= 8 && id.size() <= 15 && ids.size() < kAddContactsStoredAtMost)
            ids << id;
    }
    auto done = saved(countOf(*reply, QStringLiteral("created")), countOf(*reply, QStringLiteral("updated")),
                      countOf(*reply, QStringLiteral("invalid")), std::move(ids));
    const ContactsCallOutcome out = co_await std::move(done);
    co_return out;
}

// The request carries only the keep-invalid switch and no contacts; a file read earlier plays no
// part. Unlike the two saves, it returns without waiting for the device's store.
QCoro::Task<ContactsCallOutcome> AddContactsController::importSubscribers()
{
    setBusy(m_importing, true);
    const data::CallableClient client = m_calls.functions;
    QVariantMap args{{QStringLiteral("keepInvalid"), m_keepInvalid}};
    const Attempt<QVariantMap> reply = co_await attempt(this, client.call(QStringLiteral("importSubscribers"), args));
    ContactsCallOutcome out;
    if (!reply) {
        out.text = failureText(reply.error());
        setBusy(m_importing, false);
        co_return out;
    }
    const QVariantMap& r = *reply;
    const int skipped = countOf(r, QStringLiteral("skipped"));
    QString text = QStringLiteral("Abonnés importés : %1 créé(s), %2 mis à jour, %3 client(s)")
                       .arg(countOf(r, QStringLiteral("created")))
                       .arg(countOf(r, QStringLiteral("updated")))
                       .arg(countOf(r, QStringLiteral("clients")));
    // Skipped entries are named only when there are some: 12 created, 3 updated, 14 clients and 2
    // skipped end in "14 client(s), 2 ignoré(s)." The notice on invalid numbers comes after the
    // full stop.
    if (skipped >= 1)
        text += QStringLiteral(", %1 ignoré(s)").arg(skipped);
    out.invalid = countOf(r, QStringLiteral("invalid"));
    text += u'.' + invalidNotice(out.invalid);
    out.ok = true;
    out.text = text;
    m_importing = false;
    co_return out;
}

// Passes no idm, so the refresh covers every contact of the workspace and not just those of the
// file read here.
QCoro::Task<ContactsCallOutcome> AddContactsController::refreshInfos()
{
    setBusy(m_refreshing, true);
    // A copy local to the coroutine, so the call runs on an object that lives as long as the
    // coroutine does.
    const data::ContactRepository repository = m_repository;
    const Attempt<data::RefreshResult> r = co_await attempt(this, repository.refreshDosraInfo());
    ContactsCallOutcome out;
    if (r) {
        out.ok = true;
        out.text = QStringLiteral("Infos entreprise actualisées : %1 fiche(s) rapprochée(s), %2 mise(s) à jour.")
                       .arg(r->matched)
                       .arg(r->updated);
    } else {
        out.text = failureText(r.error());
    }
    setBusy(m_refreshing, false);
    co_return out;
}

} // namespace zerya::state::inbox
