// The agent's knowledge document at 300 KB in 400 sections: reading it
// into sections, writing them back into one text, and one keystroke in the
// editor's search (filtering the list and laying it out, its events
// included). Counters: ui_cpu_ms, the UI thread's CPU time per step;
// paint_ms, the screen drawn once more after the keystroke; chars, the
// document's length; rows_typed, the rows the search keeps.
// Goal: under 16 ms of UI-thread time each.

#include "agent/models/knowledge_sections.h"
#include "agent/ui/knowledge_screen.h"
#include "agent/ui/knowledge_section_model.h"
#include "bench/thread_cpu.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "widgets/controls/zerya_search_field.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>
#include <utility>

using namespace zerya;

namespace {

// Times the knowledge text in two ways: alone, through the parser and the serialiser, and inside a
// KnowledgeScreen while someone types in its search. knowledgeBenchText generates the same text
// for all of them. Parsing and serialising need no screen; for the keystrokes, KnowledgeBenchWorld
// first writes the text to a test cloud document, then opens the screen on that store and waits
// until it has loaded. Each loop adds up the thread's CPU time itself, so preparation stays out of
// the counters.
constexpr int kKnowledgeBenchSections = 400;

// About 750 characters a section: a title, then lines of instructions.
QString knowledgeBenchText()
{
    const QStringList phrases{
        QStringLiteral("Le client qui demande un devis reçoit d'abord la grille des tarifs de sa ville."),
        QStringLiteral("Ne jamais promettre un délai de livraison sans vérifier le stock de la succursale."),
        QStringLiteral("Les écoles paient par trimestre ; les reçus partent par WhatsApp le jour même."),
        QStringLiteral("Pour une panne, demander le numéro de série et une photo de l'étiquette."),
        QStringLiteral("Orienter vers un conseiller dès que le client parle de résiliation ou de litige."),
        QStringLiteral("Les horaires : du lundi au vendredi de 8 h à 17 h, le samedi jusqu'à midi."),
    };
    // An introduction ahead of the first heading, so the parser also meets text that stands before
    // any section.
    QString text = QStringLiteral("Nous sommes Brevlo, éditeur de logiciels de gestion pour les écoles et les "
                                  "commerces de Kinshasa, Lubumbashi et Goma.\n\n");
    for (int s = 0; s < kKnowledgeBenchSections; ++s) {
        text += QStringLiteral("SECTION %1 — CONSIGNES DU SECTEUR %2\n\n").arg(s + 1).arg(s % 37);
        // Nine lines drawn from six phrases, starting one phrase further in each section: section
        // 0 uses phrases 0 to 5, then 0 to 2. Neighbouring sections therefore differ.
        for (int l = 0; l < 9; ++l) {
            text += phrases.at((s + l) % phrases.size());
            // The fifth line carries a reference unique to the section, s * 10 + 4: section 12
            // gets K-124. The search benchmark relies on it. "K-" is in every section, and "K-1"
            // begins the references of sections 1, 10 to 19 and 100 to 199, that is 111 of 400.
            if (l == 4)
                text += QStringLiteral(" Référence interne K-%1.").arg(s * 10 + l);
            text += QLatin1Char('\n');
        }
        // The blank line that separates this section from the next heading.
        text += QLatin1Char('\n');
    }
    return text;
}

// The screen is declared after the cloud fixture whose documents it uses, so it would be destroyed
// first; keep that order.
struct KnowledgeBenchWorld {
    test::CloudFixture cloud;
    QString text = knowledgeBenchText();
    std::unique_ptr<ui::KnowledgeScreen> screen;

    KnowledgeBenchWorld()
    {
        const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        const QVariantMap data{{QStringLiteral("aiConfig"), QVariantMap{{QStringLiteral("knowledgeText"), text}}}};
        // Awaited, so the text is in the store before the screen is created and looks for it.
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set(data, true));
        ui::KnowledgeScreen::Deps deps;
        // The tenant must be the one in the document path above, and the user the one signed in to
        // the fixture.
        deps.user = models::AppUser(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"),
                                    QStringLiteral("tenant_admin"));
        deps.documents = cloud.documents();
        screen = std::make_unique<ui::KnowledgeScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        // Runs events until the screen reports its document loaded; without this the first
        // keystrokes would search an empty or partial list.
        while (!screen->loaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// Created by the first caller, so running only the parse or serialise benchmark opens neither
// cloud nor screen.
KnowledgeBenchWorld& knowledgeBenchWorld()
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* world = new KnowledgeBenchWorld;
    return *world;
}

void BM_KnowledgeParse(benchmark::State& state)
{
    const QString text = knowledgeBenchText();
    double cpu = 0;
    qsizetype sections = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        const QList<models::SectionConnaissance> parsed = models::analyserConnaissance(text);
        // The time is taken before parsed goes out of scope, so freeing the sections is not
        // counted.
        cpu += bench::threadCpuMs() - start;
        sections = parsed.size();
        // Makes the result count as used, so the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(parsed.constData());
    }
    // QString counts UTF-16 units, not bytes: an accented letter is 1 here but 2 in UTF-8.
    state.counters["chars"] = double(text.size());
    state.counters["sections"] = double(sections);
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KnowledgeParse)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_KnowledgeSerialise(benchmark::State& state)
{
    // Parsed once beforehand, so the loop measures only the writing.
    const QList<models::SectionConnaissance> sections = models::analyserConnaissance(knowledgeBenchText());
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        const QString text = models::serialiserConnaissance(sections);
        cpu += bench::threadCpuMs() - start;
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KnowledgeSerialise)->Unit(benchmark::kMillisecond)->Iterations(40);

// After "k-" (every section holds it), "1" keeps about a quarter of them:
// one keystroke per step, typed then erased.
void BM_KnowledgeSearchKeystroke(benchmark::State& state)
{
    KnowledgeBenchWorld& w = knowledgeBenchWorld();
    QLineEdit* field = w.screen->searchField()->lineEdit();
    field->setFocus();
    // Typed before the loop and left in the field, so each measured step only goes between "k-"
    // and "k-1".
    for (const auto& [key, typedText] : {std::pair{Qt::Key_K, "k"}, std::pair{Qt::Key_Minus, "-"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(typedText));
        QCoreApplication::sendEvent(field, &press);
    }
    w.settle();
    bool typed = false;
    double cpu = 0;
    double paint = 0;
    int rows = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_1, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("1"));
        QCoreApplication::sendEvent(field, &press);
        w.settle();
        cpu += bench::threadCpuMs() - start;
        // A second clock, started after the first has stopped: grab() draws the whole screen into
        // a pixmap, and that cost goes to paint_ms without inflating ui_cpu_ms.
        const double before = bench::threadCpuMs();
        const QPixmap drawn = w.screen->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        paint += bench::threadCpuMs() - before;
        typed = !typed;
        // typed has just been flipped, so true means this step added the "1": rows are read under
        // the narrow filter, not after an erase.
        if (typed)
            rows = w.screen->model()->rowCount();
    }
    state.counters["rows_typed"] = double(rows);
    state.counters["sections"] = double(w.screen->model()->total());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
// Forty steps are twenty typed and twenty erased, so both averages cover the two directions
// equally.
BENCHMARK(BM_KnowledgeSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
