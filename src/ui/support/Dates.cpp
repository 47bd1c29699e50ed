#include "ui/support/Dates.h"

namespace orlinda {

QDate ToQDate(TDateTime date)
{
    const CivilDate c = DecodeDate(date);
    return QDate(c.year, c.month, c.day);
}

TDateTime FromQDate(const QDate& date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

QTime ToQTime(TDateTime moment)
{
    const CivilTime t = DecodeTime(moment);
    return QTime(t.hour, t.minute, t.second);
}

QDateTime ToQDateTime(TDateTime moment)
{
    return QDateTime(ToQDate(moment), ToQTime(moment));
}

TDateTime FromQDateTime(const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString ShortDateText(TDateTime date)
{
    const CivilDate d = DecodeDate(date);
    return QStringLiteral("%1.%2.%3")
        .arg(d.day, 2, 10, QChar(u'0'))
        .arg(d.month, 2, 10, QChar(u'0'))
        .arg(d.year, 4, 10, QChar(u'0'));
}

QString LongTimeText(TDateTime moment)
{
    const CivilTime t = DecodeTime(moment);
    return QStringLiteral("%1:%2:%3").arg(t.hour).arg(t.minute, 2, 10, QChar(u'0')).arg(t.second, 2, 10, QChar(u'0'));
}

} // namespace orlinda
