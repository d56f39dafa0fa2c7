#pragma once

// Small rules on plain text that several layers share.

#include <QString>
#include <QStringView>

namespace zerya {

// The characters "0" to "9" of the text, in order: the digits of a phone
// number or an identifier as documents, rows and paths hold them.
QString asciiDigitsOf(QStringView text);

// Every decimal digit of the text, of any script (QChar::isDigit), in order:
// what a person typed as a number into a search box.
QString anyDigitsOf(QStringView text);

// Lower case, with each French accented letter (àâäáã ç éèêë íìîï ñ óòôöõ
// úùûü ýÿ) turned into its plain letter; every other character unchanged.
// What local searches compare, so "depense" finds "Dépense".
QString sansAccentNiCasse(QStringView text);

// The first `count` user-perceived characters of the text (an emoji made of
// several code points counts as one); the whole text when it has no more.
QString firstGraphemes(const QString& text, int count);
// How many user-perceived characters the text holds (an emoji counts one).
qsizetype graphemeCount(const QString& text);

} // namespace zerya
