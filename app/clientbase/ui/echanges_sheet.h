#pragma once

// The last WhatsApp exchanges with a client, oldest first, as bubbles: what
// the business sent on the right in WhatsApp green, the client's on the
// left. With a conversation, a button closes the sheet towards it.

#include "clientbase/models/contact_client.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

namespace zerya::ui {

class EchangesSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBulleMax = 320;

    // `echanges` newest first, as read; `erreur`: why they did not read.
    EchangesSheet(const QString& titre, const QList<models::Echange>& echanges, const QString& erreur,
                  const QDateTime& maintenant, bool avecDiscussion, QWidget* parent = nullptr);

signals:
    void ouvrirDiscussion();
};

} // namespace zerya::ui
