#pragma once

// The flows of the contact recording sheet: its lists (sectors, stages, the
// Dosra auto refresh), a picked file read and parsed off the UI thread, the
// Excel template written, and the three saves (one contact typed by hand,
// a file's contacts, every Dosra subscriber) with the refresh of the
// companies' details. The sheet asks (dialogs, pickers) and shows; this
// holds what is being done and what was read.

#include "common/cloud/callable_client.h"
#include "inbox/data/contact_repository.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state::inbox {

// A picked file: its bytes, or else the path they are read from.
struct PickedContactsFile {
    QString name;
    QByteArray bytes;
    QString path;
};

// What the flows reach outside themselves, replaceable in tests.
struct AddContactsCalls {
    data::CallableClient functions;
    // The contacts of a file's bytes, on a worker thread; none:
    // ContactRepository::parseFile.
    std::function<QList<data::ContactMap>(const QByteArray& bytes, const QString& extension)> parseFile;
    std::function<QCoro::Task<QStringList>()> loadSectors;
    std::function<QCoro::Task<QStringList>()> loadStages;
    // The name of the contact holding these digits; nullopt when there is none.
    std::function<QCoro::Task<std::optional<QString>>(QString digits)> existing;
    // Returns once the device holds these new contacts (or gives up).
    std::function<QCoro::Task<void>(QStringList ids)> stored;
    std::function<QCoro::Task<bool>()> loadAutoRefresh;
    std::function<QCoro::Task<void>(bool)> saveAutoRefresh;
    // Where the template is written; empty: the documents folder.
    QString templateFolder;
};

// A contact typed by hand: the phone's digits, its name, its company and the rest.
struct TypedContact {
    QString digits;
    QString name;
    QString company;
    data::ContactExtras extras;
};

// How a call ended: its message (the success's or the failure's words).
struct ContactsCallOutcome {
    bool ok = false;
    QString text;
    int invalid = 0; // records saved without a valid number
};

class AddContactsController : public QObject {
    Q_OBJECT
public:
    explicit AddContactsController(AddContactsCalls calls, QObject* parent = nullptr);

    // The lists; an empty one (or none) when the call failed.
    QCoro::Task<QStringList> loadSectors();
    QCoro::Task<QStringList> loadStages();
    QCoro::Task<std::optional<bool>> loadAutoRefresh();
    // Empty on success, else the failure's words.
    QCoro::Task<QString> saveAutoRefresh(bool on);

    // The contacts read from the file that a save would send: those with an
    // invalid number only while they are to be imported.
    QList<data::ContactMap> contacts() const;
    bool keepInvalid() const { return m_keepInvalid; }
    void setKeepInvalid(bool keep);
    // The file whose contacts are held; empty for none.
    const QString& fileName() const { return m_fileName; }
    // How its columns were read, under the count.
    const QString& columnsText() const { return m_columnsText; }

    bool reading() const { return m_reading; }
    bool saving() const { return m_saving; }
    bool writingTemplate() const { return m_writingTemplate; }
    bool importing() const { return m_importing; }
    bool refreshing() const { return m_refreshing; }

    // Reads and parses the file off the UI thread; empty when it gave
    // contacts, else what the user is told (the previous file is let go).
    QCoro::Task<QString> readFile(PickedContactsFile file);
    // The template's path (ok) or the failure's words.
    QCoro::Task<ContactsCallOutcome> writeTemplate();

    // The name of the contact holding these digits, if any.
    QCoro::Task<std::optional<QString>> existingName(QString digits);
    // The typed contact, or the file's contacts into `assignStage` (empty: the
    // file's own column); waits for the new contacts to reach the device.
    QCoro::Task<ContactsCallOutcome> saveTyped(TypedContact contact);
    QCoro::Task<ContactsCallOutcome> saveFile(bool overwrite, QString assignStage);
    QCoro::Task<ContactsCallOutcome> importSubscribers();
    QCoro::Task<ContactsCallOutcome> refreshInfos();

    // " — {n} fiche(s) importée(s) sans numéro valide : …" or empty for 0.
    static QString invalidNotice(int invalid);

signals:
    // A busy mark, the file's contacts or the invalid numbers' choice moved.
    void changed();

private:
    void setBusy(bool& flag, bool on);
    QCoro::Task<ContactsCallOutcome> saved(int created, int updated, int invalid, QStringList ids);

    AddContactsCalls m_calls;
    data::ContactRepository m_repository;
    QList<data::ContactMap> m_contacts;
    QString m_fileName;
    QString m_columnsText;
    bool m_keepInvalid = true;
    bool m_reading = false;
    bool m_saving = false;
    bool m_writingTemplate = false;
    bool m_importing = false;
    bool m_refreshing = false;
};

} // namespace zerya::state::inbox
