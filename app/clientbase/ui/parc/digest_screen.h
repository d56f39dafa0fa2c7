#pragma once

// "Résumé du soir": the automatic evening sending switched on or off, what
// the client receives and what must exist on the WhatsApp side, the dry run,
// the sending at once, and the way to the manual sending list. Only an
// administrator of the operator's own workspace uses it.

#include "clientbase/ui/parc/digest_deps.h"

#include "base/subscription.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace zerya::ui {

class ToggleSwitch;
struct ScreenArgs;

class DigestScreen : public QWidget {
    Q_OBJECT
public:
    using Deps = DigestDeps;

    explicit DigestScreen(Deps deps, QWidget* parent = nullptr);
    ~DigestScreen() override;

    bool actif() const { return m_actif; }
    bool occupe() const { return m_occupe; }
    QString resultat() const { return m_resultat; }

    // The switch written; its position follows the live document.
    void basculer(bool valeur);
    // The dry run, or the sending at once.
    QCoro::Task<void> tester(bool envoyer = false);
    // Asks first; only a yes sends.
    QCoro::Task<void> confirmerEnvoi();

signals:
    void etatChange();

private:
    QWidget* construireCorps();
    QWidget* bloc(const QString& titre, const QString& texte, QWidget* parent);
    void afficherActif(bool actif);
    void afficherOccupe();

    Deps m_deps;
    std::optional<data::DigestRepository> m_repo;
    bool m_actif = false;
    bool m_occupe = false;
    QString m_resultat;

    QFrame* m_carte = nullptr;
    QLabel* m_titreCarte = nullptr;
    ToggleSwitch* m_interrupteur = nullptr;
    QPushButton* m_essai = nullptr;
    QPushButton* m_maintenant = nullptr;
    QLabel* m_boiteResultat = nullptr;
    Subscription m_abonnement;
};

// The registered page; no parameter.
QWidget* creerDigestScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
