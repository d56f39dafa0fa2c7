#pragma once

// Work cut in runs done side by side on several threads: long documents
// laid out and painted a run of rows or pages each (Qt's text and PDF
// writer work on one core per call), a collection read by the server.

#include <QThread>

#include <algorithm>
#include <thread>
#include <vector>

namespace zerya {

// How many runs `count` items make with at least `least` in each: 1 for a
// short document, at most the cores there are (16 at most), or `most` when
// given (> 0).
inline int sideBySideRuns(qsizetype count, qsizetype least, int most = 0)
{
    const qsizetype cap = most > 0 ? most : std::clamp(QThread::idealThreadCount(), 1, 16);
    return static_cast<int>(std::clamp<qsizetype>(least > 0 ? count / least : 1, 1, cap));
}

// Calls work(run, first, last) over [0, count) cut into `runs` runs, each on
// a thread of its own (the calling thread takes the first); returns once
// every run is done. The runs must share nothing they write.
template<class Work>
void sideBySide(qsizetype count, int runs, Work&& work)
{
    const auto firstOf = [&](int run) { return count * run / runs; };
    std::vector<std::thread> threads;
    for (int run = 1; run < runs; ++run)
        threads.emplace_back([&work, &firstOf, run] { work(run, firstOf(run), firstOf(run + 1)); });
    work(0, firstOf(0), firstOf(1));
    for (auto& thread : threads)
        thread.join();
}

} // namespace zerya
