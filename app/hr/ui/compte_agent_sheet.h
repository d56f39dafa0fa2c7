#pragma once

// "Ouvrir un compte": an administrator creates a workspace account for a
// worker from the worker sheet, with a role and no particular right; the
// new account's identifier comes back so the worker gets linked to it.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::ui {

class DropDown;

// An account just created for a worker.
struct CompteAgentCree {
    QString email;
    QString nom;
    QString uid;
    bool operator==(const CompteAgentCree&) const = default;
};

// One role the sheet offers: stored key, name shown, what it means.
struct RoleCompteAgent {
    QString cle;
    QString nom;
    QString quoi;
};

class CompteAgentSheet : public QWidget {
    Q_OBJECT
public:
    static const QList<RoleCompteAgent>& roles();

    // `context`: where the success is told once the sheet has closed.
    CompteAgentSheet(const QString& nom, const QString& email, const QString& role, QWidget* context,
                     QWidget* parent = nullptr);
    ~CompteAgentSheet() override;

    // Opens the sheet over the context's window with the role "agent";
    // the account created, or nothing when the sheet was closed otherwise.
    static QCoro::Task<std::optional<CompteAgentCree>> ouvrir(QWidget* context, QString email, QString nom);

    const QString& role() const { return m_role; }
    bool busy() const { return m_busy; }

    // Checks the fields, then creates the account.
    QCoro::Task<void> creer();

private:
    bool valider();
    void setBusy(bool busy);
    void montrerRole();

    QPointer<QWidget> m_context;
    QString m_role;
    bool m_busy = false;

    QLineEdit* m_nom = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_motDePasse = nullptr;
    QLabel* m_nomErreur = nullptr;
    QLabel* m_emailErreur = nullptr;
    QLabel* m_motDePasseErreur = nullptr;
    // The guidance under a field gives way to its error.
    QLabel* m_emailAide = nullptr;
    QLabel* m_motDePasseAide = nullptr;
    DropDown* m_roleBox = nullptr;
    QLabel* m_roleQuoi = nullptr;
    QPushButton* m_creer = nullptr;
};

} // namespace zerya::ui
