#pragma once

// "Studio vidéo avec IA": the user says what a short advertising clip must
// show, has the AI write (or correct) its shooting script, chooses a
// format and a duration and starts the render. The server renders and
// writes the clip's document; the page follows the clip it started and
// lists the workspace's clips.

#include "base/subscription.h"
#include "campaigns/data/ad_video_repository.h"
#include "campaigns/models/ad_video.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace zerya::ui {

class BoutonIA;
class ProgressRing;

class VideoStudioScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRelanceMs = 10000;
    static constexpr int kMinScriptLength = 20;

    struct Deps {
        QString tenantId; // empty when nobody is signed in
        std::optional<data::AdVideoRepository> repository; // none: the workspace's
        QString initialText; // what the video must show, from the page that opened the studio
        QString imageUrl;    // the picture the render starts from; empty: none
        std::function<bool(const QUrl&)> ouvrirUrl; // none: the system's application
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit VideoStudioScreen(Deps deps, QWidget* parent = nullptr);
    ~VideoStudioScreen() override;

    QCoro::Task<void> ecrireScript(bool reprise = false);
    QCoro::Task<void> tourner();

    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    int duree() const { return m_duree; }
    QString format() const { return m_format; }
    QString videoId() const { return m_videoId; }
    bool relanceActive() const { return m_relance.isActive(); }
    // The label of the first AI button now.
    QString scriptButtonLabel() const;

    // "" up to 8 s; else the line naming the clips and the render time.
    static QString clipLine(int duree);
    // The headline of a clip still rendering.
    static QString progressHeadline(const models::AdVideo& video);
    // "{duree} s · {format}", with the sound and the author when known.
    static QString cardLine(const models::AdVideo& video);

signals:
    // Each time the list of clips or the followed clip is drawn again (tests).
    void redrawn();

private:
    void build();
    void refresh();
    void setDuree(const QString& value);
    void setFormat(const QString& value);
    void demarrerRelance(const QString& videoId);
    void showFollowed(const std::optional<models::AdVideo>& video);
    void showList(const QList<models::AdVideo>& videos);
    QWidget* carteVideo(const models::AdVideo& video, QWidget* parent);
    QWidget* chips(const QString& title, const QList<std::pair<QString, QString>>& options, const QString& name,
                   std::function<void(const QString&)> onChoose, QWidget* parent);

    Deps m_deps;
    data::AdVideoRepository m_repo;
    int m_duree = 8;
    QString m_format = QStringLiteral("9:16");
    bool m_busy = false;
    QString m_error;
    QString m_videoId;
    Subscription m_relance;
    Subscription m_followed;
    Subscription m_list;

    QPlainTextEdit* m_subject = nullptr;
    QLineEdit* m_mood = nullptr;
    QList<QPushButton*> m_chips;
    QLabel* m_clipLine = nullptr;
    BoutonIA* m_ecrire = nullptr;
    BoutonIA* m_reecrire = nullptr;
    QPlainTextEdit* m_script = nullptr;
    QLineEdit* m_correction = nullptr;
    BoutonIA* m_corriger = nullptr;
    QLabel* m_errorLine = nullptr;
    QPushButton* m_start = nullptr;
    ProgressRing* m_startRing = nullptr;
    QWidget* m_enCours = nullptr;
    QVBoxLayout* m_enCoursLayout = nullptr;
    QWidget* m_liste = nullptr;
    QVBoxLayout* m_listeLayout = nullptr;
};

} // namespace zerya::ui
