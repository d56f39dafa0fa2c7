/*
 * Checks how a brand colour goes from text or a preset to the workspace document. The first tests
 * cover the conversion between a colour and its "#RRGGBB" code. The others drive the sheet over a
 * store whose writes can be made to fail, and read the result back from the fixture's own store.
 * They share one workspace document, seeded with a name so that a write replacing the whole
 * document would be noticed.
 */
#include "settings/ui/brand_color_sheet.h"

#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using ui::settings::BrandColorSheet;

namespace {

TEST(BrandHex, WritesTheLowTwentyFourBitsInUpperCase)
{
    const struct {
        QRgb value;
        QString hex;
    } cases[] = {
        {0xFF1565C0, QStringLiteral("#1565C0")},
        {0x801565C0, QStringLiteral("#1565C0")}, // transparency dropped
        {0xFF000A0B, QStringLiteral("#000A0B")}, // padded with zeros
        {0x00000000, QStringLiteral("#000000")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::brandHex(QColor::fromRgba(c.value)), c.hex);
}

// Spaces around the code and "#" signs anywhere in it are ignored; exactly six hexadecimal digits
// must then remain. The colour read is opaque: "1565c0" gives 0xFF1565C0. "0x1565" and "+15650"
// are also six characters long, and a general number parser could accept them, so they are listed
// as refused.
TEST(BrandHex, ReadsOnlySixHexadecimalDigits)
{
    const struct {
        QString text;
        std::optional<QRgb> color;
    } cases[] = {
        {QStringLiteral("1565c0"), 0xFF1565C0},
        {QStringLiteral(" #1565C0 "), 0xFF1565C0},
        {QStringLiteral("#15#65C0"), 0xFF1565C0},
        {QStringLiteral("1565c"), std::nullopt},
        {QStringLiteral("1565C0F"), std::nullopt},
        {QStringLiteral("0x1565"), std::nullopt},
        {QStringLiteral("+15650"), std::nullopt},
        {QStringLiteral("GG65C0"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = data::parseBrandHex(c.text);
        // Compared first so that a wrongly accepted or refused text fails here; the values are
        // read only when both sides have one.
        EXPECT_EQ(read.has_value(), c.color.has_value()) << c.text.toStdString();
        if (read && c.color) {
            EXPECT_EQ(read->rgba(), *c.color) << c.text.toStdString();
        }
    }
}

// Refuses every write while `refuse` is set.
class RefusingStore : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // This is a coroutine, so the exception reaches the caller when the task is awaited. It is
    // thrown before the inner store is called, so a refused write leaves the document as it was.
    QCoro::Task<void> commit(QList<cloud::Write> writes) override
    {
        if (refuse)
            throw cloud::FirestoreException(QStringLiteral("unavailable"), QStringLiteral("Serveur injoignable"));
        co_await inner().commit(std::move(writes));
    }
    bool refuse = false;
};

class BrandColorSheetTest : public ::testing::Test {
protected:
    BrandColorSheetTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        store = std::make_shared<RefusingStore>(cloud.documents());
        // Seeded through the fixture's store rather than the refusing one. The name serves later
        // to show that saving a colour merges.
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set({{QStringLiteral("displayName"), "Kora"}}));
    }

    // The repository shares the fixture's store, so a test can change `refuse` while the sheet is
    // open.
    std::unique_ptr<BrandColorSheet> open(QColor start, bool mayEdit = true)
    {
        auto sheet = std::make_unique<BrandColorSheet>(start, mayEdit,
                                                       data::BrandColorRepository(QStringLiteral("t1"), store));
        sheet->show();
        return sheet;
    }

    QVariantMap stored()
    {
        return test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).get()).data;
    }

    // Looks at presets 0 to 11 and returns the one marked as chosen, or -1 when none is.
    static int chosenDisc(BrandColorSheet& sheet)
    {
        int chosen = -1;
        for (int i = 0; i < 12; ++i) {
            if (sheet.findChild<QToolButton*>(QStringLiteral("preset_%1").arg(i))->property("chosen").toBool())
                chosen = i;
        }
        return chosen;
    }

    test::CloudFixture cloud;
    std::shared_ptr<RefusingStore> store;
};

TEST_F(BrandColorSheetTest, ATypedCodeSelectsItsPresetOnlyOnceComplete)
{
    auto sheet = open(QColor::fromRgba(0xFFE4322B));
    EXPECT_EQ(chosenDisc(*sheet), 0);
    auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("hexField"));
    EXPECT_EQ(field->text(), QStringLiteral("#E4322B"));

    field->clear();
    // Five digits are not a colour yet, so the starting red stays selected. The sixth completes
    // 1565c0, which is preset 4.
    QTest::keyClicks(field, QStringLiteral("1565c"));
    EXPECT_EQ(sheet->selected().rgba(), 0xFFE4322B);
    QTest::keyClicks(field, QStringLiteral("0"));
    EXPECT_EQ(sheet->selected().rgba(), 0xFF1565C0);
    EXPECT_EQ(chosenDisc(*sheet), 4);
    EXPECT_EQ(field->text(), QStringLiteral("1565c0")); // never rewritten while typed

    // The spy is in place before the click, so the signal cannot be missed.
    QSignalSpy applied(sheet.get(), &BrandColorSheet::applied);
    sheet->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return applied.count() == 1; }));
    EXPECT_EQ(stored().value(QStringLiteral("brandColor")), QStringLiteral("#1565C0"));
    EXPECT_EQ(stored().value(QStringLiteral("displayName")), QStringLiteral("Kora")); // merged

    // A preset replaces whatever was typed.
    QTest::keyClicks(field, QStringLiteral("zz"));
    sheet->findChild<QToolButton*>(QStringLiteral("preset_6"))->click();
    EXPECT_EQ(field->text(), QStringLiteral("#2E7D32"));
}

TEST_F(BrandColorSheetTest, ATransparentStartMatchesNoPresetAndIsWrittenOpaque)
{
    // Same red, green and blue as preset 0 but half transparent: matching a preset takes alpha
    // into account. The stored code has six digits and no room for alpha, so the colour comes back
    // opaque.
    auto sheet = open(QColor::fromRgba(0x80E4322B));
    EXPECT_EQ(chosenDisc(*sheet), -1);
    QSignalSpy applied(sheet.get(), &BrandColorSheet::applied);
    sheet->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return applied.count() == 1; }));
    EXPECT_EQ(stored().value(QStringLiteral("brandColor")), QStringLiteral("#E4322B"));
}

TEST_F(BrandColorSheetTest, AFailedWriteShowsItsTextAndLetsTheUserTryAgain)
{
    store->refuse = true;
    auto sheet = open(QColor::fromRgba(0xFF795548));
    auto* apply = sheet->findChild<QPushButton*>(QStringLiteral("applyButton"));
    auto* error = sheet->findChild<QLabel*>(QStringLiteral("error"));
    apply->click();
    ASSERT_TRUE(test::waitUntil([&] { return !error->text().isEmpty(); }));
    EXPECT_TRUE(error->text().contains(QStringLiteral("Serveur injoignable"))) << error->text().toStdString();
    EXPECT_TRUE(apply->isEnabled());
    // The button has its usual label again after the failure, ready for the second attempt.
    EXPECT_EQ(apply->text(), QStringLiteral("Appliquer cette couleur"));
    EXPECT_FALSE(stored().contains(QStringLiteral("brandColor")));

    store->refuse = false;
    // Created after the failed attempt, so the count of one belongs to the retry.
    QSignalSpy applied(sheet.get(), &BrandColorSheet::applied);
    apply->click();
    // Checked before the event loop runs again: the click itself has to disable the button, or a
    // second click could start another write.
    EXPECT_FALSE(apply->isEnabled()); // one write at a time
    ASSERT_TRUE(test::waitUntil([&] { return applied.count() == 1; }));
    EXPECT_EQ(stored().value(QStringLiteral("brandColor")), QStringLiteral("#795548"));
}

TEST_F(BrandColorSheetTest, AnAgentIsRefused)
{
    auto sheet = open(QColor::fromRgba(0xFFE4322B), false);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("refusal"))->text(),
              QStringLiteral("Réservé à l'administrateur."));
    // For someone who may not edit, the button is not created at all, rather than shown disabled.
    EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("applyButton")), nullptr);
}

} // namespace
