#pragma once

// The one editor of an automatic message, embedded in every settings form
// that configures one. It owns no document: each change of the content is
// signalled to the caller, which saves it. It uploads media itself.

#include "common/models/auto_message_content.h"

#include <QString>
#include <QWidget>

namespace zerya::ui {

class AutoMessageForm : public QWidget {
    Q_OBJECT
public:
    struct Options {
        models::AutoMessageContent initial;
        QString tenantId;
        // Names the caller's feature in storage paths ("welcome", "away",
        // "keyword", "quick-replies", "adwelcome", "followup", "missedcall").
        QString storageFolder;
        QString placeholder;
        QString fallbackAgent; // may be empty
    };

    explicit AutoMessageForm(Options options, QWidget* parent = nullptr);
    ~AutoMessageForm() override;

    const models::AutoMessageContent& content() const { return m_content; }
    // True while a media upload runs: callers refuse to save meanwhile.
    bool isUploading() const { return m_uploading; }

signals:
    void contentChanged(const zerya::models::AutoMessageContent& content);
    void uploadingChanged(bool uploading);

private:
    Options m_options;
    models::AutoMessageContent m_content;
    bool m_uploading = false;
};

} // namespace zerya::ui
