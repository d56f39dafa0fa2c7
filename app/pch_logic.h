// Precompiled for the logic (records, repositories, services, controllers):
// stable, widely used headers only (Qt without its widgets, QCoro, the
// standard library), never a header of ours that changes with the code.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <QColor>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
