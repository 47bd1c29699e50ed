#pragma once
// Date conversions between the back end's TDateTime (days since 30 December 1899, the
// fraction the time of day) and Qt's date types, and the date texts the windows show.
#include "core/DateTime.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace orlinda {

QDate ToQDate(TDateTime date);
TDateTime FromQDate(const QDate& date);
QTime ToQTime(TDateTime moment);
QDateTime ToQDateTime(TDateTime moment);
TDateTime FromQDateTime(const QDateTime& moment);

QString ShortDateText(TDateTime date);  // "05.03.2026"
QString LongTimeText(TDateTime moment); // "9:05:00"

} // namespace orlinda
