#include "base/text.h"

namespace zerya {

QString asciiDigitsOf(QStringView text)
{
    QString out;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

QString anyDigitsOf(QStringView text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out.append(c);
    }
    return out;
}

} // namespace zerya
