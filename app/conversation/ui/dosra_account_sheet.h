#pragma once

// The operator's sheet "Créer le compte Dosra": from a client's conversation,
// creates the client's account on the Dosra server through the cloud
// function, which also writes the new idm into the client's details.

#include "common/models/conversation.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zerya::models {
struct AppUser;
}

namespace zerya::ui {

class DosraAccountSheet : public QWidget {
    Q_OBJECT
public:
    // `context`: where the result is reported once the sheet has closed.
    // `devises`: the workspace's currency codes.
    DosraAccountSheet(models::Conversation conversation, QString tenantId, QWidget* context,
                      QStringList devises = {}, QWidget* parent = nullptr);
    ~DosraAccountSheet() override;

    // Opens the sheet over the parent's window for the signed-in user's
    // workspace; completes at once when nobody is signed in, else when the
    // sheet closes.
    static QCoro::Task<void> show(QWidget* parent, const models::Conversation& conversation,
                                  const models::AppUser* user, QStringList devises = {});

    // The sector choices as offered now.
    QStringList options() const;
    const QString& erreur() const { return m_erreur; }
    bool busy() const { return m_busy; }
    // The workspace's sectors were read, or given up on.
    bool sectorsLoaded() const { return m_sectorsDone; }

    QCoro::Task<void> submit();

private:
    QCoro::Task<void> loadSectors();
    void refreshSectors();
    bool validate();
    void setBusy(bool busy);
    void setErreur(const QString& text);

    models::Conversation m_conversation;
    QString m_tenantId;
    QPointer<QWidget> m_context;
    QStringList m_secteurs;
    QString m_secteur;
    bool m_busy = false;
    bool m_sectorsDone = false;
    QString m_erreur;

    QLineEdit* m_nom = nullptr;
    QLineEdit* m_entreprise = nullptr;
    QLineEdit* m_telephone = nullptr;
    QComboBox* m_devise = nullptr;
    QLineEdit* m_email = nullptr;
    QComboBox* m_secteurBox = nullptr;
    QPlainTextEdit* m_adresse = nullptr;
    QLineEdit* m_mdp = nullptr;
    QLabel* m_erreurLabel = nullptr;
    QPushButton* m_creer = nullptr;
    QList<QPair<QWidget*, QLabel*>> m_fieldErrors;
};

} // namespace zerya::ui
