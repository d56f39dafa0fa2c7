/*
 * Drives the report sheet through its widgets, found by object name, and checks what its task
 * yields: an answer after sending, nothing after cancelling or dismissing. Each test calls open(),
 * which starts the task and keeps it in answer, then acts on the form and at last awaits the task,
 * moving it out of the optional.
 */
#include "conversation/ui/report_sheet.h"

#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace zerya;
using test::await;
using ui::ReportAnswer;
using ui::ReportSheet;

namespace {

class ReportSheetTest : public ::testing::Test, protected test::SheetHost {
protected:
    // Runs before answer and the SheetHost base are destroyed, so the sheets close while the task
    // and the host still exist.
    ~ReportSheetTest() override { closeSheets(); }

    void open()
    {
        answer.emplace(ReportSheet::show(&host, QStringLiteral("Ben")));
        form = openedSheet<ReportSheet>();
        ASSERT_NE(form, nullptr);
    }
    QRadioButton* motif(int i) const { return form->findChild<QRadioButton*>(QStringLiteral("reportMotif%1").arg(i)); }
    QPushButton* envoyer() const { return form->findChild<QPushButton*>(QStringLiteral("reportEnvoyer")); }
    QPlainTextEdit* note() const { return form->findChild<QPlainTextEdit*>(QStringLiteral("reportNote")); }
    QCheckBox* bloquer() const { return form->findChild<QCheckBox*>(QStringLiteral("reportBloquer")); }

    std::optional<QCoro::Task<std::optional<ReportAnswer>>> answer;
    ReportSheet* form = nullptr;
};

} // namespace

TEST_F(ReportSheetTest, SendNeedsAReasonAndReturnsTheTrimmedPrecision)
{
    open();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("reportTitle"))->text(), QStringLiteral("Signaler Ben"));
    EXPECT_EQ(ReportSheet::motifs().size(), 6);
    EXPECT_EQ(motif(5)->text(), QStringLiteral("Autre"));
    EXPECT_TRUE(bloquer()->isChecked());

    // A precision alone does not arm the button.
    note()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(envoyer()->isEnabled());
    envoyer()->click();
    EXPECT_FALSE(form->answer().has_value());

    motif(1)->click();
    EXPECT_TRUE(envoyer()->isEnabled());
    envoyer()->click();
    // The note still holds its three spaces, which trim to an empty string; true is the block box
    // left as it opened.
    EXPECT_EQ(await(std::move(*answer)),
              (ReportAnswer{true, QStringLiteral("Harcèlement ou insultes"), QString()}));
}

TEST_F(ReportSheetTest, OtherWithTheSwitchOffAndALongPrecision)
{
    open();
    motif(5)->click();
    bloquer()->setChecked(false);
    // 13 + 600 characters, more than the field keeps: the text is cut to kNoteMaxLength rather
    // than refused.
    note()->setPlainText(QStringLiteral(" Il insiste. ") + QString(600, u'x'));
    EXPECT_EQ(note()->toPlainText().size(), ReportSheet::kNoteMaxLength);
    note()->setPlainText(QStringLiteral("  Il insiste.  "));
    envoyer()->click();
    EXPECT_EQ(await(std::move(*answer)), (ReportAnswer{false, QStringLiteral("Autre"), QStringLiteral("Il insiste.")}));
}

TEST_F(ReportSheetTest, CancelOrDismissGivesNothing)
{
    for (const bool viaButton : {true, false}) {
        open();
        // A reason is chosen in both rounds, so the empty result comes from the way of leaving and
        // not from an incomplete form.
        motif(0)->click();
        if (viaButton)
            form->findChild<QPushButton*>(QStringLiteral("reportAnnuler"))->click();
        else
            ui::ZeryaSheet::of(form)->reject();
        EXPECT_FALSE(await(std::move(*answer)).has_value());
        closeSheets();
    }
}
