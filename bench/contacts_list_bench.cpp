// The contacts screen of an administrator: showing 5 000 contacts as pages
// of 50 arrive (cards on a narrow window, the table on a wide one), then one
// scroll step down the long list. Pages come from memory, so what is timed is
// the screen and its list. Counters: ui_cpu_ms, the UI thread's CPU time per
// step; per_page_ms, that time per page shown. Goal: under 16 per page and
// per scroll step.

#include "bench/thread_cpu.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "contacts/ui/contacts_screen.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>

#include <qcoro/qcorotask.h>

#include <memory>

#include <time.h>

using namespace zerya;
using zerya::ui::ContactsScreen;

namespace {

constexpr int kContactsPageSize = 50;

QList<models::Conversation> contactsBenchPage(int page)
{
    QList<models::Conversation> out;
    for (int i = page * kContactsPageSize; i < (page + 1) * kContactsPageSize; ++i) {
        models::Conversation c;
        c.conversationId = QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'));
        c.phone = c.conversationId;
        c.contactName = QStringLiteral("Client numéro %1").arg(i);
        if (i % 3 == 0) {
            c.business.entreprise = QStringLiteral("Établissements %1").arg(i % 97);
            c.business.secteur = QStringLiteral("Commerce");
            c.business.telAppel = QStringLiteral("0810%1").arg(i, 6, 10, QLatin1Char('0'));
        }
        if (i % 4 == 0)
            c.stage = i % 8 == 0 ? QStringLiteral("Gagné") : QStringLiteral("Devis envoyé");
        out << c;
    }
    return out;
}

// A screen whose pages come from memory, `pages` of them.
std::unique_ptr<ContactsScreen> contactsBenchScreen(int pages, int width)
{
    ContactsScreen::Sources sources;
    sources.user = []() -> std::optional<models::AppUser> {
        models::AppUser u;
        u.uid = QStringLiteral("u1");
        u.tenantId = QStringLiteral("t1");
        u.role = QStringLiteral("tenant_admin");
        return u;
    };
    sources.listPage = [pages](std::optional<QString> cursor) -> QCoro::Task<state::ContactsPage> {
        const int page = cursor ? cursor->toInt() : 0;
        state::ContactsPage out;
        out.page = contactsBenchPage(page);
        out.hasMore = page + 1 < pages;
        out.cursor = QString::number(page + 1);
        co_return out;
    };
    sources.listContacts = [](QString, int) -> QCoro::Task<QList<models::Conversation>> { co_return {}; };
    sources.wonStages = [](QString) -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{QStringLiteral("Gagné")}; };
    auto screen = std::make_unique<ContactsScreen>(state::AppContext{}, [](const models::Conversation&) {}, nullptr,
                                                   sources);
    screen->resize(width, 800);
    screen->show();
    QCoreApplication::processEvents();
    return screen;
}

QAbstractScrollArea* contactsBenchList(ContactsScreen& screen, int width)
{
    return screen.findChild<QAbstractScrollArea*>(width >= 820 ? QStringLiteral("contactsTable")
                                                                : QStringLiteral("contactsCards"));
}

// Every page of 50 until 5 000 contacts are shown, each drawn once.
void BM_ContactsShow5000(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const int width = int(state.range(1));
    double cpu = 0;
    for (auto _ : state) {
        auto screen = contactsBenchScreen(pages, width);
        QAbstractScrollArea* list = contactsBenchList(*screen, width);
        const double start = bench::threadCpuMs();
        while (screen->hasMore()) {
            screen->loadNextPage();
            QCoreApplication::processEvents();
            list->viewport()->repaint();
        }
        cpu += bench::threadCpuMs() - start;
        if (screen->loaded().size() != pages * kContactsPageSize)
            state.SkipWithError("pages missing");
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["per_page_ms"] = benchmark::Counter(cpu / pages, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ContactsShow5000)
    ->Args({100, 400})
    ->Args({100, 1000})
    ->ArgNames({"pages", "width"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One scroll step in the middle of 5 000 loaded contacts (no page asked).
void BM_ContactsScrollStep(benchmark::State& state)
{
    const int width = int(state.range(0));
    auto screen = contactsBenchScreen(100, width);
    QAbstractScrollArea* list = contactsBenchList(*screen, width);
    while (screen->hasMore()) {
        screen->loadNextPage();
        QCoreApplication::processEvents();
    }
    QScrollBar* scroll = list->verticalScrollBar();
    scroll->setValue(scroll->maximum() / 2);
    QCoreApplication::processEvents();
    int direction = 1;
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        scroll->setValue(scroll->value() + direction * 3 * scroll->singleStep());
        list->viewport()->repaint();
        cpu += bench::threadCpuMs() - start;
        direction = -direction;
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ContactsScrollStep)->Arg(400)->Arg(1000)->ArgName("width")->Unit(benchmark::kMillisecond);

} // namespace
