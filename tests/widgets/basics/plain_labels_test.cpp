/*
 * Puts markup into labels by several routes and checks that each label holding it ends up as
 * Qt::PlainText, though no case sets a format itself. Every case fills a fresh window, whose
 * labels are then found by their text. A label that asks for rich text must keep that format.
 */
#include "tests/support/hostile_labels.h"

#include <QMessageBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace zerya;

TEST(PlainLabels, OutsideTextShowsAsTypedHoweverTheLabelIsMade)
{
    struct Case {
        const char* name;
        std::function<void(QWidget& window)> make;
    };
    const QList<Case> cases = {
        {"text given at construction, then shown",
         [](QWidget& window) {
             window.layout()->addWidget(new QLabel(test::kHostileMarkup, &window));
             window.show();
         }},
        {"text set once the label shows",
         [](QWidget& window) {
             auto* label = new QLabel(QStringLiteral("Client"), &window);
             window.layout()->addWidget(label);
             window.show();
             // The label is already on screen here, so the plain format must also hold for text
             // that arrives later.
             label->setText(QStringLiteral("Client ") + test::kHostileMarkup);
         }},
        {"measured before it is shown",
         [](QWidget& window) {
             auto* label = new QLabel(test::kHostileMarkup, &window);
             window.layout()->addWidget(label);
             (void)label->sizeHint();
         }},
        {"a message box's text",
         [](QWidget& window) {
             // The box is a child of the window, so the recursive findChildren below reaches its
             // label. show() returns at once, where exec() would block the test.
             auto* box = new QMessageBox(&window);
             box->setText(QStringLiteral("Le numéro appartient déjà à « %1 ».").arg(test::kHostileMarkup));
             box->show();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        new QVBoxLayout(&window);
        c.make(window);
        // As they stand, without polishing them here.
        int seen = 0;
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text().contains(test::kHostileMarkup)) {
                ++seen;
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->text());
            }
        }
        // Without this count, a case whose label was not found would pass with nothing checked.
        EXPECT_EQ(seen, 1);
    }
}

TEST(PlainLabels, ALabelThatAsksForRichTextKeepsIt)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* rich = new QLabel(&window);
    rich->setTextFormat(Qt::RichText);
    // Escaping turns the outside text's own tags into plain characters, so the <b> is the one tag
    // rendered and labelsRenderingMarkup reports nothing.
    rich->setText(QStringLiteral("<b>%1</b>").arg(test::kHostileMarkup.toHtmlEscaped()));
    layout->addWidget(rich);
    window.show();
    EXPECT_EQ(rich->textFormat(), Qt::RichText);
    EXPECT_EQ(test::labelsRenderingMarkup(), QStringList());
}
