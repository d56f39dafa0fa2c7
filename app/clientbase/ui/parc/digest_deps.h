#pragma once

// What the two evening digest screens are built with, and what they share:
// the bar with its way back, the repository of the signed-in workspace, the
// refusal shown to anyone else, and the way a failure is told.

#include "clientbase/data/digest_repository.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;
struct ScreenArgs;

struct DigestDeps {
    std::optional<models::AppUser> user; // none: nobody signed in
    state::AppContext context;
    std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
    data::CallableClient client;
    std::optional<QString> operatorTenantId; // none: the process setting
    bool showBack = true;
    std::function<void()> onBack;
};

// The registry's signed-in user, context and way back.
DigestDeps digestDeps(const ScreenArgs& args);

// The screen's bar, following the workspace; its back arrow calls onBack.
ZeryaAppBar* digestBarre(const QString& titre, const QList<QWidget*>& actions, const QString& nom,
                         const DigestDeps& deps, QWidget* parent);

// The repository of the signed-in user's workspace; none without one.
std::optional<data::DigestRepository> digestRepository(const DigestDeps& deps);

// What stands instead of the screen: "Aucune entreprise." without a
// workspace, else the platform administrators' reserve.
QLabel* digestRefus(bool entreprise, const QString& nom, QWidget* parent);

// The failure logged with what failed, and said over the window while it
// is there; its text, `prefixe` left out.
QString digestEchec(std::exception_ptr echec, const QString& quoi, const QPointer<QWidget>& fenetre,
                    const QString& prefixe = {});

} // namespace zerya::ui
