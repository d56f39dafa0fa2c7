#pragma once

// With ZERYA_FIRST_PAINTS=1 in the environment, the first frame of each
// screen the root shows is written to stderr as
//   zerya-paint <what> <monotonic ns> [<rows>]
// (what: splash, login, home, home-list), so that a process that launched
// the program can time its start on the same clock; the library's entry
// marks its own steps the same way (loaded, started). Otherwise nothing is
// watched.

#include <QObject>
#include <QSet>
#include <QString>

class QWidget;

namespace zerya::ui {

class FirstPaints : public QObject {
    Q_OBJECT
public:
    static bool wanted();
    explicit FirstPaints(QObject* parent = nullptr);

    // The screen's first visible frame, once per key.
    void watchScreen(QWidget* screen, const QString& key);
    // The first frame that shows rows of a list of that name, wherever and
    // whenever it is built.
    void watchList(const QString& objectName, const QString& key);

    // The line written for a frame (tests).
    static QString line(const QString& key, qint64 monotonicNs, int rows = -1);
    // A step of the start reached now, written when wanted().
    static void mark(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void report(const QString& key, int rows);

    QSet<QString> m_done;
    QSet<QString> m_screens; // watched, not painted yet
    QString m_listName;
    QString m_listKey;
};

} // namespace zerya::ui
