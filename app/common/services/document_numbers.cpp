/*
 * Draws document numbers through a read, change and write cycle on a small "key=value" text file.
 * The tag and the counters share one map, under "deviceTag" and "last" plus the prefix. Both
 * public draws go through docNumUpdate, which does the locking and hands the values to a callback.
 */
#include "common/services/document_numbers.h"

#include "base/clock.h"
#include "base/log.h"
#include "platform/prefs/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <mutex>

namespace zerya::services {

namespace {

constexpr int kDocNumTagCount = 1000;

using DocNumValues = QMap<QString, qint64>;

const QString& docNumTagKey()
{
    static const QString key = QStringLiteral("deviceTag");
    return key;
}

DocNumValues docNumRead(const QString& path)
{
    DocNumValues values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        bool ok = false;
        // Without an equals sign eq is -1 and the whole line is parsed, but the eq > 0 test then
        // rejects it. Unreadable lines are skipped and the others still count.
        const qint64 value = line.mid(eq + 1).trimmed().toLongLong(&ok);
        if (eq > 0 && ok)
            values.insert(QString::fromUtf8(line.left(eq).trimmed()), value);
    }
    return values;
}

bool docNumWrite(const QString& path, const DocNumValues& values)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += it.key().toUtf8() + '=' + QByteArray::number(it.value()) + '\n';
    // The result can go unchecked because QSaveFile remembers a failed write and commit then
    // returns false, leaving the old file in place.
    file.write(text);
    return file.commit();
}

bool docNumIsTag(const DocNumValues& values)
{
    const auto it = values.constFind(docNumTagKey());
    return it != values.cend() && it.value() >= 0 && it.value() < kDocNumTagCount;
}

// Reads the file, lets `change` update its values and writes it back, all
// under a lock every program of this user takes: two programs drawing at
// once never start from the same values. What this process drew before
// stays a floor should the file be unwritable.
template <typename Change>
DocNumValues docNumUpdate(Change&& change)
{
    // Guards drawnHere and keeps this process's threads apart; the lock file does the same between
    // programs.
    static std::mutex inProcess;
    static QHash<QString, DocNumValues> drawnHere;
    const std::lock_guard<std::mutex> guard(inProcess);
    const QString path = documentNumbersFile();
    const DocNumValues floor = drawnHere.value(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock"));
    // Can block the caller for up to ten seconds. Without the lock the draw still goes on, but
    // nothing is written.
    const bool locked = lock.tryLock(10000);
    DocNumValues values = docNumRead(path);
    for (auto it = floor.cbegin(); it != floor.cend(); ++it) {
        // A valid tag in the file wins, and the one drawn here only fills a gap. Counters take the
        // higher value: 100 in the file and 105 drawn here give 105.
        if (it.key() == docNumTagKey() ? !docNumIsTag(values) : values.value(it.key()) < it.value())
            values.insert(it.key(), it.value());
    }
    change(values);
    if (!locked || !docNumWrite(path, values))
        zlog("[NUMEROS]", QStringLiteral("compteur des numéros non enregistré : ") + path);
    // Kept even when the write failed, so the next draw in this process still climbs.
    drawnHere.insert(path, values);
    return values;
}

void docNumEnsureTag(DocNumValues& values)
{
    if (!docNumIsTag(values))
        values.insert(docNumTagKey(), QRandomGenerator::system()->bounded(kDocNumTagCount));
}

} // namespace

QString documentNumbersFile()
{
    const QFileInfo prefs(prefs::Preferences::instance().fileName());
    // completeBaseName drops only the last extension: "app.user.conf" leads to "app.user.numbers".
    return prefs.absolutePath() + u'/' + prefs.completeBaseName() + QStringLiteral(".numbers");
}

int documentNumberDeviceTag()
{
    return int(docNumUpdate(docNumEnsureTag).value(docNumTagKey()));
}

QString newDocumentNumber(const QString& prefix)
{
    return newDocumentNumber(prefix, zerya::now());
}

QString newDocumentNumber(const QString& prefix, const QDateTime& now)
{
    const QString key = QStringLiteral("last") + prefix;
    const qint64 seconds = now.toSecsSinceEpoch();
    const DocNumValues values = docNumUpdate([&](DocNumValues& v) {
        docNumEnsureTag(v);
        const auto last = v.constFind(key);
        // After 1766150000, a clock reading 1766149990 gives 1766150001, while one reading
        // 1766150020 is taken as it is. Two draws within one second differ for the same reason.
        v.insert(key, last == v.cend() ? seconds : std::max(seconds, last.value() + 1));
    });
    // The tag is padded to a fixed width, so the last three digits are the tag: counter 1766150000
    // with tag 7 ends in 1766150000007.
    return prefix + QString::number(values.value(key))
           + QStringLiteral("%1").arg(values.value(docNumTagKey()), 3, 10, QLatin1Char('0'));
}

} // namespace zerya::services
