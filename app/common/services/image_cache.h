#pragma once

// Pictures fetched by URL (contacts' photos), kept scaled down in memory
// and in the cache folder so each is downloaded once. Read, decoded, scaled
// and saved on the pictures' pool (picture_work.h), once per address and
// width however often it is asked meanwhile.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace zerya::services {

class ImageCache : public QObject {
    Q_OBJECT
public:
    static ImageCache& instance();

    // Tests: keep pictures in this folder (empty: the user's cache folder);
    // forgets those held in memory.
    void setFolder(const QString& path);

    // Already in memory, at most maxWidth wide.
    std::optional<QImage> cached(const QUrl& url, int maxWidth) const;
    // Calls done later, on this thread, with the picture at most maxWidth
    // wide, or a null image when it cannot be had. Nothing is called once
    // the receiver is gone.
    void fetch(const QUrl& url, int maxWidth, QObject* receiver, std::function<void(const QImage&)> done);

private:
    ImageCache();
    struct Waiter {
        QPointer<QObject> receiver;
        std::function<void(const QImage&)> done;
    };
    QString keyFor(const QUrl& url, int maxWidth) const;
    QString fileFor(const QString& key) const;
    void download(const QString& key, const QUrl& url, const QString& file, int maxWidth);
    void deliver(const QString& key, const QImage& image);

    QString m_folder;
    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, QImage> m_memory;
    QHash<QString, QList<Waiter>> m_waiting;
};

} // namespace zerya::services
