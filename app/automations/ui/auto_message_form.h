#pragma once

// The one editor of an automatic message, embedded in every settings form
// that configures one. It owns no document: each change of the content is
// signalled to the caller, which saves it. It uploads media itself.

#include "common/models/auto_message_content.h"
#include "widgets/sheets/audio_recorder_sheet.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class MessagePreview;

class AutoMessageForm : public QWidget {
    Q_OBJECT
public:
    struct PickedFile {
        QString name;
        QByteArray bytes;
        // When set, the file on disk: measured first, read off the UI thread
        // once its size passes; bytes are then unused.
        QString path;
    };

    struct Options {
        models::AutoMessageContent initial;
        QString tenantId;
        // Names the caller's feature in storage paths ("welcome", "away",
        // "keyword", "quick-replies", "adwelcome", "followup", "missedcall").
        QString storageFolder;
        QString placeholder;
        QString fallbackAgent; // may be empty
        // The workspace's header name, shown in the preview.
        QString companyName;

        // What the editor reaches outside itself; empty: the real ones.
        // One file with its bytes or its path, none when cancelled; no extensions: any type.
        std::function<std::optional<PickedFile>(QWidget* parent, const QStringList& extensions)> pickFile;
        std::function<QCoro::Task<std::optional<RecordedAudio>>(QWidget* context)> record;
        // Gives the download URL.
        std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                           QString tenantId)>
            upload;
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteMedia;
    };

    static constexpr int kListLabelMax = 20;
    static constexpr int kListItemMax = 24;
    static constexpr int kButtonTitleMax = 20;

    explicit AutoMessageForm(Options options, QWidget* parent = nullptr);
    ~AutoMessageForm() override;

    const models::AutoMessageContent& content() const { return m_content; }
    // True while a media upload runs: callers refuse to save meanwhile.
    bool isUploading() const { return m_uploading; }
    // Shown with the media: "Média actuel", the picked file's name,
    // "Vocal enregistré" or empty.
    QString mediaLabel() const { return m_mediaLabel; }
    // The name "{agent}" takes in the preview when nobody is assigned.
    void setFallbackAgent(const QString& name);

    // The media buttons' work, also reachable without a click.
    QCoro::Task<void> pickMedia(models::AutoMediaType type);
    QCoro::Task<void> recordVoice();
    void removeMedia();

signals:
    void contentChanged(const zerya::models::AutoMessageContent& content);
    void uploadingChanged(bool uploading);

private:
    void emitContent(models::AutoMessageContent content);
    void setUploading(bool uploading);
    void selectKind(models::AutoMessageKind kind);
    void emitOptions();
    void rebuildOptionRows();
    void redraw();
    void redrawMedia();
    // Deletes an upload of this editing; never the media it opened with.
    void dropPrevious(std::optional<QString> previous);
    QCoro::Task<void> upload(QByteArray bytes, QString fileName, QString mimeType, models::AutoMediaType type,
                             std::optional<qint64> durationMs, QString label, QString failure);

    Options m_options;
    models::AutoMessageContent m_content;
    std::optional<QString> m_initialMediaUrl;
    QString m_mediaLabel;
    bool m_uploading = false;

    QButtonGroup* m_kinds = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_textHelp = nullptr;
    QWidget* m_optionsBox = nullptr;
    QWidget* m_listLabelBox = nullptr;
    QLineEdit* m_listLabel = nullptr;
    QLabel* m_optionsHeading = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QLineEdit*> m_optionFields;
    QPushButton* m_addOption = nullptr;
    QVBoxLayout* m_previewSlot = nullptr;
    QPointer<MessagePreview> m_preview;
    bool m_previewTests = false;
    QList<QPushButton*> m_mediaButtons; // image, video, document, audio, record
    QVBoxLayout* m_mediaSlot = nullptr;
    QString m_mediaDrawn; // what the media area shows, to redraw it only on change
};

} // namespace zerya::ui
