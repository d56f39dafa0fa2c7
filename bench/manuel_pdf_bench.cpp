// The procedures manual of 300 articles (about fifty pages: sections,
// paragraphs, numbered sub-points every other article and a table every
// fifth), built as the HR screen builds it: laid out and painted off the
// UI thread.
// Counters: pages, build_ms. Goal: under 1 s.

#include "hr/services/manuel_pdf.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPdfDocument>
#include <QBuffer>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

// Builds the same synthetic manual on each pass and times only its rendering to PDF bytes. The
// articles and letterhead settings are prepared before the loop, so their cost stays out of the
// figures. After the loop the last PDF is reopened once to count its pages, which shows whether
// the volume of text still matches the intended load.
constexpr int kManuelBenchArticles = 300;

QList<models::ArticleProcedure> manuelBenchArticles()
{
    QList<models::ArticleProcedure> out;
    for (int i = 1; i <= kManuelBenchArticles; ++i) {
        models::ArticleProcedure a;
        // Fifteen articles share a section: 1 to 15 give 1, 16 gives 2, and 300 gives 299 / 15 + 1
        // = 20.
        a.section = QStringLiteral("TITRE %1 — RÈGLES DE LA MAISON").arg((i - 1) / 15 + 1);
        a.titre = QStringLiteral("Article %1 — Horaires et présence").arg(i);
        QStringList lignes;
        lignes << QStringLiteral("Chaque agent respecte les horaires affichés à l'entrée de son agence et prévient son "
                                 "responsable avant toute absence, par écrit ou par message.");
        // Multiples of five are tested first, so article 15, though odd, gets the fault lines and
        // no sub-points; article 4 keeps its single paragraph.
        if (i % 5 == 0) {
            lignes << QStringLiteral("• Faute : Retard — Sanction : Avertissement — Délai : 24 h")
                   << QStringLiteral("• Faute : Absence — Sanction : Blâme — Délai : 48 h")
                   << QStringLiteral("• Faute : Récidive — Sanction : Mise à pied — Délai : 72 h");
        } else if (i % 2 == 1) {
            lignes << QStringLiteral("%1.1 - Retards. Un retard de plus de quinze minutes est signalé.").arg(i)
                   << QStringLiteral("%1.2 - Absences. Une absence se justifie dans les deux jours.").arg(i);
        }
        a.corps = lignes.join(QLatin1Char('\n'));
        out << a;
    }
    return out;
}

void BM_Manuel300Articles(benchmark::State& state)
{
    const QList<models::ArticleProcedure> articles = manuelBenchArticles();
    models::InvoiceSettings reglages;
    reglages.companyName = QStringLiteral("Kivu Négoce");
    reglages.address = QStringLiteral("12 avenue du Lac, Goma");
    reglages.phone = QStringLiteral("+243 990 000 111");
    QByteArray pdf;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Blocks until the task ends, so the timer reads the full wall time, including work done
        // on other threads.
        pdf = QCoro::waitFor(services::ManuelPdf::build(articles, reglages));
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    // The buffer reads pdf in place, so pdf must stay alive and unchanged while doc uses it.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    state.counters["pages"] = doc.pageCount();
    state.counters["build_ms"] = totalMs / double(state.iterations());
}
BENCHMARK(BM_Manuel300Articles)->Unit(benchmark::kMillisecond);

} // namespace
