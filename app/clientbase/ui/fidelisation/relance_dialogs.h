#pragma once

// The two relaunch dialogs, by an approved WhatsApp template or by e-mail,
// to one client or to a whole relaunch category in batches: the opening
// (what they load first), their texts, and the closing message.

#include "clientbase/data/fidelisation_repository.h"
#include "common/models/app_user.h"
#include "templates/data/template_repository.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace zerya::ui {

struct ScreenArgs;

struct RelanceOptions {
    std::optional<QString> category;       // none: one client
    std::optional<QString> conversationId; // the one client
    int count = 0;   // the category's size, for the title and the audience note
    int lost = 0;    // declared lost, left out
    int workers = 0; // the workspace's workers, left out
    std::function<void()> onDone; // once, after a relaunch has finished
    // The signed-in user: the workspace of the sender addresses.
    std::optional<models::AppUser> user;
};

// Where the dialogs take their templates and sender addresses; the
// defaults reach the process's cloud connection.
struct RelanceSources {
    data::TemplateRepository templates = data::TemplateRepository();
    // Empty: EmailInboxRepository of that workspace.
    std::function<QCoro::Task<QStringList>(QString tenantId)> senderAddresses;
};

class RelanceDialogs {
public:
    // Complete when the dialog has closed, or at once when it does not open.
    static QCoro::Task<void> whatsapp(QWidget* context, data::FidelisationRepository repository,
                                      QString prefsCategory, RelanceOptions options, RelanceSources sources = {});
    static QCoro::Task<void> email(QWidget* context, data::FidelisationRepository repository, QString prefsCategory,
                                   RelanceOptions options, RelanceSources sources = {});

    // The category's label in the titles; the key itself when unknown.
    static QString label(const QString& category);
    // A point-of-sale category.
    static bool estParc(const QString& category);
    static QString defaultSubject(const QString& category);
    static QString defaultBody(const QString& category);
    // "12 destinataire(s) — perdus (3) et travailleurs (2) exclus."
    static QString audienceNote(int count, int lost, int workers);
    // The closing messages; `total` counts every batch.
    static QString finWhatsapp(bool categorie, int total, int noIdm);
    static QString finEmail(bool categorie, int total, int noEmail, int failed);
    // Stays 8 seconds, with a close button; green when ok, else red.
    static void snack(QWidget* context, const QString& text, bool ok = true);
};

// Openers by name, with the params "kind" (the category of the client's
// end, the key of the remembered choice and of the e-mail defaults) and
// "conversationId" (the one client).
QCoro::Task<void> ouvrirRelanceWhatsappDialog(QWidget* from, const ScreenArgs& args);
QCoro::Task<void> ouvrirRelanceEmailDialog(QWidget* from, const ScreenArgs& args);

} // namespace zerya::ui
