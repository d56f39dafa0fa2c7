/*
 * Runs the two questions of the form through real dialogs: each case starts the asking coroutine,
 * waits until its dialog shows, clicks one button and compares the awaited answer. The task stays
 * pending until the click, so the dialog has to be found and answered before the task is awaited.
 */
#include "operations/ui/sheet/operation_form_parts.h"

#include "tests/support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace zerya;

namespace {

QDialog* openQuestion(const QString& name)
{
    // Each dialog name is opened three times in the test, so the lookup also asks for visibility:
    // a dialog that was answered but still exists must not be taken for the new one.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == name && top->isVisible())
            return qobject_cast<QDialog*>(top);
    return nullptr;
}

// Both questions of the form: back, no and yes give nothing, false and true.
TEST(OperationFormQuestions, EachButtonGivesItsAnswer)
{
    struct Case {
        const char* dialog;
        const char* button;
        std::optional<bool> answer;
    };
    const Case cases[] = {
        {"operationEcartDialog", "operationEcartFix", std::nullopt},
        {"operationEcartDialog", "operationEcartRemise", false},
        {"operationEcartDialog", "operationEcartDoit", true},
        {"operationMobileDialog", "operationMobileCancel", std::nullopt},
        {"operationMobileDialog", "operationMobilePaid", false},
        {"operationMobileDialog", "operationMobileAsk", true},
    };
    QWidget host;
    host.show();
    models::PaymentMode mode;
    mode.label = QStringLiteral("Airtel Money");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const bool ecart = QLatin1String(c.dialog) == QLatin1String("operationEcartDialog");
        QCoro::Task<std::optional<bool>> asking = ecart ? ui::opFormAskEcart(&host, QStringLiteral("<b>2 prix</b>"))
                                                        : ui::opFormAskMobile(&host, mode);
        ASSERT_TRUE(test::waitUntil([&] { return openQuestion(c.dialog) != nullptr; }));
        QDialog* dialog = openQuestion(c.dialog);
        if (ecart) {
            auto* text = dialog->findChild<QLabel*>("operationEcartText");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->textFormat(), Qt::RichText);
        }
        auto* button = dialog->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(test::await(std::move(asking)), c.answer);
        // Lets pending events, deferred deletions among them, run before the next case opens a
        // dialog that may bear the same name.
        test::drainEvents();
    }
}

} // namespace
