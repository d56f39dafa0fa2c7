#pragma once

// The numbers printed on invoices ("F…"), proformas ("PF…"), purchase orders
// ("BC…") and contracts ("CT…"). They are drawn on the device, since the
// document is shown or printed before the server answers, and must never
// repeat within a workspace nor go back.
//
// A number is its prefix, a counter and this device's tag, in decimal:
// "F" 1766150000 417. The counter is the Unix time in whole seconds, or one
// more than the last one this device drew with that prefix when that is
// higher: it lives in the device's preferences, so it survives restarts,
// keeps climbing when the clock is set back and is shared by two programs
// running at once (each draw reads and writes it under a lock). The tag is three digits drawn at random once per device:
// two devices draw the same number only if they drew the same tag (one
// chance in a thousand) and the same counter. Numbers of the former kind
// (prefix and seconds alone) are three digits shorter, so they never equal
// a new one.

#include <QDateTime>
#include <QString>

namespace zerya::services {

QString newDocumentNumber(const QString& prefix);
// With the time of a clock of the caller's.
QString newDocumentNumber(const QString& prefix, const QDateTime& now);

// This device's tag, drawn on first use.
int documentNumberDeviceTag();
// Where the counters and the tag are kept: beside the preferences' file,
// in a file of its own, so that it is read afresh at each draw.
QString documentNumbersFile();

} // namespace zerya::services
