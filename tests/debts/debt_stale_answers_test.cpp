// The client searches of the take-over sheet and of the client picker, on
// the virtual clock: an answer that comes back once the field holds another
// text, is emptied or has a client chosen is never shown, even before the
// next search has started.

#include "debts/ui/debt_client_picker.h"
#include "debts/ui/import_debt_sheet.h"

#include "base/clock.h"
#include "base/completion.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace zerya;

namespace {

// Searches answered when the test says: each one returns a client named
// after the text it was asked.
struct DebtStaleSearches {
    // Each search keeps its own gate. It is a shared pointer because the waiting coroutine holds a
    // second reference, so clearing the list between cases does not destroy a Completion that is
    // still awaited.
    struct Asked {
        QString text;
        std::shared_ptr<Completion> answer = std::make_shared<Completion>();
    };
    // Kept in the order the searches started, so index 0 is the stale "ab" and index 1 the search
    // of the text typed after it.
    QList<Asked> asked;

    // The callable captures this, so the struct must outlive every widget that may still search.
    // After the wait only the by-value text and the local gate are used, both held in the
    // coroutine frame, so a late answer reads nothing through the capture.
    ui::DebtClientPicker::Recherche recherche()
    {
        return [this](QString text, int) -> QCoro::Task<QList<models::Conversation>> {
            // Recorded before the wait, which lets a test see a search as soon as it starts. The
            // gate is then copied out, because a later append may move the list's elements.
            asked.append({text});
            const std::shared_ptr<Completion> answer = asked.last().answer;
            co_await Completion::wait(answer);
            models::Conversation c;
            // The id ends in the length of the text: "ab" gives 24381000002 and "abc" 24381000003.
            // Two texts of the same length would share an id.
            c.conversationId = QStringLiteral("2438100000") + QString::number(text.size());
            c.phone = c.conversationId;
            c.contactName = QStringLiteral("Client ") + text;
            co_return QList<models::Conversation>{c};
        };
    }
    // Takes an index rather than answering the oldest, so a test can pick the order of answers.
    // The index must be that of a recorded search; draining the events lets work queued by the
    // answer run before the caller checks.
    void answer(int i)
    {
        asked[i].answer->finish();
        test::drainEvents();
    }
};

QStringList debtStaleNames(const QList<models::Conversation>& shown)
{
    QStringList out;
    for (const models::Conversation& c : shown)
        out.append(c.contactName);
    return out;
}

// What a case does to the field while the first search ("ab") is out.
enum class DebtStaleStep { Retype, RetypeAfterNextSearch, Empty, Choose };

// Both tests walk the same table, so a new row reaches the picker too unless pickerToo is false.
struct DebtStaleCase {
    const char* name;
    DebtStaleStep step;
    bool pickerToo; // the picker has no chosen client
};

// The two retype rows differ in what is out when the old answer lands. In the first no newer
// search exists yet, so comparing the answer with the latest search alone would let "ab" through;
// in the second a newer one is pending.
const QList<DebtStaleCase> kDebtStaleCases{
    {"another text, its search not started yet", DebtStaleStep::Retype, true},
    {"another text, its search out", DebtStaleStep::RetypeAfterNextSearch, true},
    {"the field emptied", DebtStaleStep::Empty, true},
    {"a client chosen", DebtStaleStep::Choose, false},
};

// The wait after the last edit before a search starts. The take-over test pins both sides of it:
// no search at 279 ms, one at 280 ms.
constexpr qint64 kDebtStaleDebounceMs = 280;

class DebtStaleAnswersTest : public ::testing::Test, protected test::SheetHost {
protected:
    // Declared before scoped, which is built from it and therefore has to be destroyed first.
    VirtualClock clock;
    ScopedClock scoped{clock};
    DebtStaleSearches searches;
};

TEST_F(DebtStaleAnswersTest, TakeOverSheetShowsOnlyTheAnswerOfTheTextTyped)
{
    for (const DebtStaleCase& c : kDebtStaleCases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that indexes 0 and 1 count only this case's searches.
        searches.asked.clear();
        ui::ImportDebtSheet::Deps deps;
        models::AppUser user;
        user.uid = "u1";
        user.tenantId = "t1";
        user.canManageDebts = true;
        deps.user = user;
        deps.chercher = searches.recherche();
        // These three stubs finish without suspending, which leaves the client search as the only
        // answer the test has to release.
        deps.fiche = [](QString, QString, QString, QString) -> QCoro::Task<void> { co_return; };
        deps.catalogue = []() -> QCoro::Task<QList<models::CatalogItem>> { co_return {}; };
        deps.parcourir = [](QWidget*, QString) -> QCoro::Task<std::optional<models::Conversation>> {
            co_return std::nullopt;
        };
        // Has the host as parent but lives on the stack: it is destroyed at the end of each round,
        // before the host, and no sheet carries over to the next case.
        ui::ImportDebtSheet sheet(deps, nullptr, &host);
        auto* field = sheet.findChild<QLineEdit*>("importClient");
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, "ab");
        clock.advance(kDebtStaleDebounceMs - 1);
        EXPECT_TRUE(searches.asked.isEmpty());
        clock.advance(1);
        ASSERT_EQ(searches.asked.size(), 1);
        EXPECT_EQ(searches.asked[0].text, "ab");

        switch (c.step) {
        case DebtStaleStep::Retype:
            QTest::keyClicks(field, "c");
            break;
        case DebtStaleStep::RetypeAfterNextSearch:
            QTest::keyClicks(field, "c");
            clock.advance(kDebtStaleDebounceMs);
            ASSERT_EQ(searches.asked.size(), 2);
            break;
        case DebtStaleStep::Empty:
            // One key press for each letter of "ab". The field passes through "a" on the way, and
            // the clock stands still, so that text starts no search.
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClick(field, Qt::Key_Backspace);
            break;
        case DebtStaleStep::Choose: {
            models::Conversation chosen;
            chosen.conversationId = chosen.phone = "243899999999";
            chosen.contactName = "Awa";
            sheet.retenir(chosen);
            break;
        }
        }
        searches.answer(0);
        // The list and the widgets are checked separately, since a stale row could stay on screen
        // although the list is empty.
        EXPECT_TRUE(sheet.suggestions().isEmpty()) << debtStaleNames(sheet.suggestions()).join(", ").toStdString();
        EXPECT_TRUE(sheet.findChildren<QWidget*>("importSuggestion").isEmpty());

        if (c.step == DebtStaleStep::Choose) {
            // Changing the client shows nothing of the old search either.
            sheet.changerClient();
            // Lets any queued refresh run first; otherwise an old answer kept aside could appear
            // just after the check.
            test::drainEvents();
            EXPECT_TRUE(sheet.suggestions().isEmpty());
            continue;
        }
        if (c.step == DebtStaleStep::Empty)
            continue;
        // The text typed gets its own answer.
        if (c.step == DebtStaleStep::Retype)
            clock.advance(kDebtStaleDebounceMs);
        // Both retype cases meet here with two searches: one started its second before the old
        // answer came, the other just now, after its 280 ms.
        ASSERT_EQ(searches.asked.size(), 2);
        EXPECT_EQ(searches.asked[1].text, "abc");
        searches.answer(1);
        EXPECT_EQ(debtStaleNames(sheet.suggestions()), QStringList{"Client abc"});
    }
}

TEST_F(DebtStaleAnswersTest, ClientPickerShowsOnlyTheAnswerOfTheTextTyped)
{
    const ui::DebtClientPicker::Creation creer = [](QString, QString, QString) -> QCoro::Task<void> { co_return; };
    for (const DebtStaleCase& c : kDebtStaleCases) {
        // Skips the row with a chosen client, which is why the Choose branch further down does
        // nothing.
        if (!c.pickerToo)
            continue;
        SCOPED_TRACE(c.name);
        searches.asked.clear();
        ui::DebtClientPicker picker(searches.recherche(), creer, "ab", nullptr, &host);
        // The text it opens with is looked up at once.
        clock.advance(120);
        // 120 ms is well short of the 280 ms debounce, so this search can only be there because
        // the opening text does not wait for it.
        ASSERT_EQ(searches.asked.size(), 1);
        EXPECT_EQ(searches.asked[0].text, "ab");
        EXPECT_TRUE(picker.loading());

        switch (c.step) {
        case DebtStaleStep::Retype:
            // Hands over the whole new text in one call, where the sheet's test adds a single key
            // to what the field holds.
            picker.saisie("abc");
            break;
        case DebtStaleStep::RetypeAfterNextSearch:
            picker.saisie("abc");
            clock.advance(kDebtStaleDebounceMs);
            ASSERT_EQ(searches.asked.size(), 2);
            break;
        case DebtStaleStep::Empty:
            picker.saisie("");
            break;
        case DebtStaleStep::Choose:
            break;
        }
        searches.answer(0);
        EXPECT_TRUE(picker.results().isEmpty()) << debtStaleNames(picker.results()).join(", ").toStdString();
        EXPECT_TRUE(picker.findChildren<QWidget*>("pickerRow").isEmpty());

        if (c.step == DebtStaleStep::Empty) {
            // Typing again shows nothing of the old search before its own answer.
            picker.saisie("x");
            // The clock has not moved since "x" was typed, so its search is not out and anything
            // listed here could only come from "ab".
            EXPECT_TRUE(picker.results().isEmpty());
            EXPECT_TRUE(picker.findChildren<QWidget*>("pickerRow").isEmpty());
            continue;
        }
        // Still waiting for the text typed, and then showing its answer.
        EXPECT_TRUE(picker.loading());
        // Only this case still has its debounce to run; in the other the "abc" search is already
        // waiting for its answer.
        if (c.step == DebtStaleStep::Retype)
            clock.advance(kDebtStaleDebounceMs);
        ASSERT_EQ(searches.asked.size(), 2);
        EXPECT_EQ(searches.asked[1].text, "abc");
        searches.answer(1);
        // Loading ends with the answer to the current text. The stale one, released earlier, had
        // to leave it on.
        EXPECT_FALSE(picker.loading());
        EXPECT_EQ(debtStaleNames(picker.results()), QStringList{"Client abc"});
        EXPECT_EQ(picker.findChildren<QWidget*>("pickerRow").size(), 1);
    }
}

} // namespace
