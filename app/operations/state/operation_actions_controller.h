#pragma once

// The calls behind one row's actions on the collections screen: the
// delivery, the deletion and the change of branch, with the screen's busy
// flag held around the first two. The screen asks the questions and shows
// what this tells it; one is made for each action and ends with it.

#include "common/models/app_user.h"
#include "common/models/city.h"
#include "common/models/field_operation.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class OperationRepository;
}

namespace zerya::operations {

class OperationActionsController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The screen's repository: the delivery and, made an administrator's
        // as the user is, the deletion.
        std::shared_ptr<const data::OperationRepository> repository;
        // The signed-in user; none: nobody.
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        // The screen's busy flag; unset: none.
        std::function<void(bool)> setBusy;
    };

    // parent: the screen the action was started from.
    OperationActionsController(Deps deps, QObject* parent);

    // The goods handed over: the stock is counted out. Tells succeeded() or failed().
    QCoro::Task<void> deliver(models::FieldOperation operation);
    // Refused by the repository unless the user is an administrator. Tells told() or failed().
    QCoro::Task<void> remove(models::FieldOperation operation);
    // The workspace's branches; none defined: told() says where to define
    // them. A failed read is thrown. Nobody signed in: none, silently.
    QCoro::Task<QList<models::City>> branches();
    // The operation moved to the branch `chosen`; its own branch again:
    // nothing. Tells told() either way.
    QCoro::Task<void> changeBranch(models::FieldOperation operation, QString chosen);

signals:
    void succeeded(const QString& text);
    void told(const QString& text);
    void failed(const QString& text);

private:
    void setBusy(bool busy);

    Deps m_deps;
};

} // namespace zerya::operations
