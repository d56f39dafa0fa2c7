#pragma once

// One e-mail of the shared mailbox as a page: subject, sender or
// recipients, date, attachments and the plain-text body, with "Répondre"
// for incoming mail. It writes nothing; the inbox marks the mail read.

#include "mail/models/email_message.h"
#include "session/app_context.h"
#include "session/section_registry.h"

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <functional>

namespace zerya::ui {

// The subject of a reply: "Re: " in front, unless it already begins with
// "re:" in any case.
QString replySubject(const QString& subject);
// "05/03/2025 à 14h07" in the zone.
QString emailDateText(const QDateTime& at, const QTimeZone& zone = QTimeZone::systemTimeZone());

class EmailViewScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        models::EmailMessage message;
        state::AppContext context;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit EmailViewScreen(Deps deps, QWidget* parent = nullptr);

    // Pushes the page over `from`; ends when it closes.
    static QCoro::Task<void> open(QWidget* from, state::AppContext context, models::EmailMessage message);

    // What "Répondre" hands the composer (none for mail that is not incoming).
    QVariantMap replyParams() const;

private:
    void reply();

    Deps m_deps;
};

// "message": the e-mail (models::EmailMessage).
QWidget* creerEmailViewScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
