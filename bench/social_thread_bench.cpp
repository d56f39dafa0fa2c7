// One social conversation of 120 messages over three days: composed into
// rows (day pills, the new-messages line, breaths) and laid out in the
// thread's list 700 px wide, then its visible rows painted once; without
// and with colour emoji in the texts.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; rows, the rows
// laid out. Goal: under 16 ms of UI-thread time.

#include "bench/thread_cpu.h"
#include "common/theme/zerya_theme.h"
#include "mail/models/conversation_sociale.h"
#include "mail/ui/social/social_thread_rows.h"

#include <benchmark/benchmark.h>

#include <QPixmap>

using namespace zerya;

namespace {

constexpr int kSocialBenchMessages = 120;

QList<models::MessageSocial> socialBenchMessages(const QDateTime& now, bool emoji)
{
    const QString textes[] = {
        QStringLiteral("Bonjour"),
        QStringLiteral("Combien coûte le sac de ciment livré à Kolwezi ?"),
        QStringLiteral("Nous livrons demain matin entre 8 h et 10 h, le paiement se fait à la réception, "
                       "en francs ou en dollars."),
        emoji ? QStringLiteral("D'accord, merci 🙏") : QStringLiteral("D'accord, merci"),
    };
    QList<models::MessageSocial> out;
    QDateTime at = now.addDays(-2);
    for (int i = 0; i < kSocialBenchMessages; ++i) {
        models::MessageSocial m;
        m.id = QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'));
        m.entrant = (i / 3) % 2 == 0;
        m.texte = textes[i % 4];
        if (i % 17 == 0) {
            m.piece = QStringLiteral("https://cdn.example/piece%1.mp4").arg(i);
            m.pieceType = QStringLiteral("video");
        }
        at = at.addSecs(i % 5 == 0 ? 900 : 120);
        m.at = at;
        out << m;
    }
    return out;
}

void BM_SocialThreadComposedAndLaidOut(benchmark::State& state)
{
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<models::MessageSocial> messages = socialBenchMessages(now, state.range(0) != 0);
    ui::ListeDuFil liste;
    auto* modele = new ui::RangeesFilModel(&liste);
    ui::BulleFilDelegate::Deps deps;
    liste.setItemDelegate(new ui::BulleFilDelegate(&liste, std::move(deps)));
    liste.setModel(modele);
    liste.resize(700, 800);
    liste.show();
    QPixmap cible(liste.viewport()->size());
    double pire = 0;
    double total = 0;
    for (auto _ : state) {
        const double debut = bench::threadCpuMs();
        const QList<models::LigneConversation> lignes = models::composerLaConversation(messages, 5, now);
        liste.remplacer(modele, ui::rangeesDuFil(lignes, now.addSecs(-60)));
        liste.viewport()->render(&cible);
        const double ms = bench::threadCpuMs() - debut;
        pire = std::max(pire, ms);
        total += ms;
        benchmark::DoNotOptimize(cible);
    }
    state.counters["ui_cpu_ms"] = total / double(state.iterations());
    state.counters["ui_cpu_worst_ms"] = pire;
    state.counters["rows"] = double(modele->rowCount());
}
// Argument 1: one message in four ends with a colour emoji (decoded by the font engine at each paint).
BENCHMARK(BM_SocialThreadComposedAndLaidOut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
