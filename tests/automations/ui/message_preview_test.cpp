/*
 * Checks the preview that draws an automatic message as chat bubbles, with variables replaced by
 * sample or given values. Most tests build the widget without showing it and read its labels by
 * object name, then change the content through setInputs or the client checkbox and read them
 * again. The last test shows it in a real window, because text heights depend on an actual layout.
 * The clock is fixed, since the greeting depends on the time of day.
 */
#include "automations/ui/message_preview.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zerya;
using models::AutoMediaType;
using models::AutoMessageContent;
using models::AutoMessageKind;
using ui::MessagePreview;

namespace {

class MessagePreviewWidgetTest : public ::testing::Test {
protected:
    // Nine in the morning local time, so {salutation} becomes "Bonjour" in whatever time zone the
    // test runs.
    MessagePreviewWidgetTest() { clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime).toUTC()); }

    // Collects hidden labels too. The tests read again right after a change without running the
    // event loop, so a redraw must remove the old bubbles at once or their texts would turn up
    // here.
    static QStringList texts(const MessagePreview& preview, const QString& name)
    {
        QStringList out;
        for (auto* label : preview.findChildren<QLabel*>(name))
            out << label->text();
        return out;
    }
    // Uses isHidden because the preview is never shown in these tests: isVisible would be false
    // for every label.
    static QString shown(const MessagePreview& preview, const QString& name)
    {
        auto* label = preview.findChild<QLabel*>(name);
        return label && !label->isHidden() ? label->text() : QString();
    }

    VirtualClock clock;
    // Must stay below clock, which it refers to: members are built in this order and destroyed in
    // reverse.
    ScopedClock scoped{clock};
};

TEST_F(MessagePreviewWidgetTest, EmptyContentHasNothingToSend)
{
    MessagePreview preview({}, "", "Brevlo");
    EXPECT_EQ(texts(preview, "messagePreviewEmpty"), QStringList{"Rien à envoyer pour l'instant."});
    EXPECT_TRUE(preview.findChildren<QWidget*>("previewBubble").isEmpty());
    EXPECT_EQ(shown(preview, "messagePreviewCount"), "");
    EXPECT_EQ(shown(preview, "messagePreviewNote"), "");
    // No callback was passed for trying the message out, so the button is not created at all.
    EXPECT_EQ(preview.findChild<QPushButton*>("messagePreviewTest"), nullptr);
}

TEST_F(MessagePreviewWidgetTest, DrawsEachBubbleAndCountsThem)
{
    int tests = 0;
    AutoMessageContent content;
    content.text = "Écoutez";
    content.mediaType = AutoMediaType::Audio;
    content.mediaUrl = "https://f/a";
    content.kind = AutoMessageKind::Buttons;
    // The space before the variable has to go with it: "Oui {agent}" becomes "Oui", without a
    // trailing blank.
    content.buttons = {"Oui {agent}", "Non"};
    MessagePreview preview(content, "", "Brevlo", [&] { ++tests; });
    EXPECT_EQ(preview.findChildren<QWidget*>("previewBubble").size(), 2);
    EXPECT_EQ(texts(preview, "previewBubbleMedia"), QStringList{"🎤 Message vocal"});
    EXPECT_EQ(texts(preview, "previewBubbleText"), QStringList{"Écoutez"});
    // An empty fallback agent name vanishes from button titles.
    EXPECT_EQ(texts(preview, "previewBubbleButton"), QStringList({"Oui", "Non"}));
    EXPECT_EQ(shown(preview, "messagePreviewCount"), "2 messages");
    EXPECT_TRUE(preview.findChildren<QWidget*>("messagePreviewEmpty").isEmpty());

    auto* test = preview.findChild<QPushButton*>("messagePreviewTest");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->text(), "Tester");
    test->click();
    EXPECT_EQ(tests, 1);

    content.kind = AutoMessageKind::List;
    content.listItems = {"A", "B"};
    // The button titles are still in the content, but the kind is now List, so the list items are
    // what gets drawn.
    preview.setInputs(content, "", "Brevlo");
    EXPECT_EQ(texts(preview, "previewBubbleList"), QStringList{"Choisir"});
    EXPECT_EQ(texts(preview, "previewBubbleOptions"), QStringList{"A · B"});
}

TEST_F(MessagePreviewWidgetTest, ClientNameBoxRedrawsWithTheSampleName)
{
    AutoMessageContent content;
    content.text = "{salutation} {client}, ici {agent}.";
    content.kind = AutoMessageKind::Buttons;
    MessagePreview preview(content, "", "");
    auto* box = preview.findChild<QCheckBox*>("messagePreviewClientKnown");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text(), "Nom du client inconnu — {client} disparaît, comme ici.");
    // An unknown client takes the space before it away, so the comma follows "Bonjour" directly.
    // The empty agent name is filled with a sample here, as the fallback company name is empty too
    // or not, unlike in button titles.
    EXPECT_EQ(texts(preview, "previewBubbleText"), QStringList{"Bonjour, ici Mme Mabéla."});
    EXPECT_EQ(shown(preview, "messagePreviewNote"),
              "Ajoutez au moins une option remplie, sinon les boutons ne sera pas envoyé.");

    box->click();
    EXPECT_EQ(box->text(), "Nom du client connu — {client} est remplacé.");
    EXPECT_EQ(texts(preview, "previewBubbleText"), QStringList{"Bonjour Luano, ici Mme Mabéla."});

    // The box keeps its state across new inputs.
    content.buttons = {"Oui"};
    preview.setInputs(content, "M. Obi", "");
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(texts(preview, "previewBubbleText"), QStringList{"Bonjour Luano, ici M. Obi."});
    EXPECT_EQ(shown(preview, "messagePreviewNote"), "");
}

// The bubble shows each text whole, whatever its lines, at both widths.
TEST_F(MessagePreviewWidgetTest, BubblesHoldTheirWholeText)
{
    // One short line, one long text that has to wrap, and one with its own line breaks and a blank
    // line.
    const QString cases[] = {
        QStringLiteral("Bonjour"),
        QStringLiteral("Bonjour, merci de nous avoir contactés. Quelle est votre activité ? Un conseiller vous répond "
                       "dans la journée."),
        QStringLiteral("Bonjour,\nnos bureaux sont fermés.\n\nNous revenons demain à 8h. Merci de votre patience "
                       "et à très bientôt chez Brevlo."),
    };
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    for (const QString& text : cases) {
        AutoMessageContent content;
        content.text = text;
        content.mediaType = AutoMediaType::Image;
        content.mediaUrl = "https://f/a.jpg";
        QWidget host;
        auto* preview = new MessagePreview(content, "", "Brevlo", {}, &host);
        (new QVBoxLayout(&host))->addWidget(preview, 0, Qt::AlignTop);
        // Top alignment leaves the preview at its own height; stretched to the window, it could
        // hide a height that is too small.
        host.show();
        for (const int width : {1400, 700}) {
            host.resize(width, 600);
            // Resizing takes effect through events, so the layout has to settle before anything is
            // measured.
            test::drainEvents();
            for (auto* bubble : preview->findChildren<QWidget*>("previewBubble"))
                for (auto* label : bubble->findChildren<QLabel*>()) {
                    SCOPED_TRACE(label->text().left(20).toStdString() + " " + std::to_string(width));
                    // A wrapped label needs more height as it gets narrower, so the need is worked
                    // out for the width it really has. The next check compares the label's
                    // geometry, given in its parent's coordinates, with the inside of the bubble.
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                    EXPECT_TRUE(bubble->contentsRect().contains(label->geometry()));
                }
        }
        // The text length keeps the image names apart: "Bonjour" gives message_preview_7.
        test::shootWidget(&host, QStringLiteral("message_preview_%1").arg(text.size()));
    }
}

} // namespace
