// A 20 MB e-mail attachment fetched from a loopback web server into the
// device's attachments folder, with its progress reported. Counters:
// longest_step_ms, the longest time the UI thread went without coming back
// to its event loop during the download (goal: under 16 ms); wall_ms.

#include "mail/services/attachment_download.h"
#include "tests/support/loopback_site.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <string>

using namespace zerya;

namespace {

constexpr size_t pjBenchBytes = 20 * 1024 * 1024;

void BM_AttachmentDownload20MB(benchmark::State& state)
{
    test::LoopbackSite site;
    const std::string part(64 * 1024, 'z');
    site.server().Get("/gros.bin", [&part](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(pjBenchBytes, "application/octet-stream",
                                      [&part](size_t offset, size_t length, httplib::DataSink& sink) {
                                          const size_t n = std::min({part.size(), length, pjBenchBytes - offset});
                                          sink.write(part.data(), n);
                                          return true;
                                      });
    });
    site.start();
    QTemporaryDir dir;

    double longestMs = 0;
    double wallMs = 0;
    int progressCalls = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("gros.bin"));
        QFile::remove(path);
        // Ticks on every turn of the loop: the widest gap between two is the
        // longest step the UI thread took.
        QElapsedTimer sinceTick;
        double widest = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            widest = std::max(widest, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        services::TelechargementPieceJointe demande;
        demande.url = site.origin() + QStringLiteral("/gros.bin");
        demande.chemin = path;
        demande.progression = [&progressCalls](double) { ++progressCalls; };
        QElapsedTimer wall;
        wall.start();
        sinceTick.start();
        ticker.start();
        test::await(services::telechargerPieceJointe(demande), 1);
        ticker.stop();
        wallMs = wall.nsecsElapsed() / 1e6;
        longestMs = std::max(longestMs, widest);
        if (QFileInfo(path).size() != qint64(pjBenchBytes))
            state.SkipWithError("incomplete file");
    }
    state.counters["longest_step_ms"] = longestMs;
    state.counters["wall_ms"] = wallMs;
    state.counters["progress_calls"] = progressCalls;
}
BENCHMARK(BM_AttachmentDownload20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
