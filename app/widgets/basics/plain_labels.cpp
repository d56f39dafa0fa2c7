#include "widgets/basics/plain_labels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace zerya::widgets {

namespace {

class PlainLabelsFilter final : public QObject {
public:
    explicit PlainLabelsFilter(QObject* parent)
        : QObject(parent)
    {
        setObjectName(QStringLiteral("zeryaPlainLabels"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

void plainLabelsAtStart()
{
    installPlainLabels(QCoreApplication::instance());
}

} // namespace

void installPlainLabels(QCoreApplication* app)
{
    if (!app || app->findChild<PlainLabelsFilter*>(QStringLiteral("zeryaPlainLabels"), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new PlainLabelsFilter(app));
}

// Runs when the application is built, or at once when the library is loaded
// into a running one (the host loads it after making its application).
Q_COREAPP_STARTUP_FUNCTION(plainLabelsAtStart)

} // namespace zerya::widgets
