#pragma once

// The flows of a document message's row: opening it (a PDF in the in-app
// viewer over the row's screen, anything else with the system, its address
// when neither works) and saving it to the device under a safe name. One
// open or save at a time; each ends with its owner.

#include "common/services/file_export.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zerya::conversation {

class MediaCache;

class DocumentActions : public QObject {
    Q_OBJECT
public:
    // Opens a file or an address outside the application; false when it could not.
    using External = std::function<bool(const QUrl&)>;

    // parent: the row's screen, over which the PDF viewer opens.
    DocumentActions(QString name, QUrl url, QString mimeType, MediaCache& cache, QObject* parent);

    static bool isPdf(const QString& mimeType, const QString& name);
    bool busy() const { return m_busy; }

    // Does nothing while busy. A second failure (the address refused too) ends quietly.
    QCoro::Task<void> open(External external);
    // Does nothing while busy; ends with saved() or saveFailed().
    QCoro::Task<void> save();

signals:
    void busyChanged(bool busy);
    // The save went through the save dialog; cancelled when no path.
    void saved(const services::RangementFichier& rangement);
    // The file could not be fetched, read or written.
    void saveFailed();

private:
    void setBusy(bool busy);

    QString m_name;
    QUrl m_url;
    QString m_mimeType;
    MediaCache& m_cache;
    bool m_busy = false;
};

} // namespace zerya::conversation
