// The reference for the start benchmarks: a bare Qt window, nothing in it,
// which writes "zerya-paint bare <monotonic ns>" to stderr once its first
// frame is drawn, as the program does with ZERYA_FIRST_PAINTS=1.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <utility>

namespace {

class BareWindowProbe : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (std::exchange(m_painted, true))
            return;
        QTimer::singleShot(0, [] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
            std::fprintf(stderr, "zerya-paint bare %lld\n", static_cast<long long>(ns));
            std::fflush(stderr);
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindowProbe window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
