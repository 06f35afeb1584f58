#pragma once

#include <QString>
#include <QStringView>

// How plates are compared when the question is "the same vehicle?": a plate read off a
// camera, a ticket book or a phone call is seldom spelled as it was logged.
namespace sk::plates {

// The key that plates of one vehicle share: the plate with letter case, spaces and
// punctuation ignored. What is kept, in upper case:
// - letters of any script (Unicode letters other than modifier letters), after
//   compatibility normalisation, so that full-width and ligature forms count as the plain
//   letters; upper-casing is Unicode's, so "ß" becomes "SS";
// - decimal digits of any script, as the digits 0 to 9 they stand for.
// Everything else (blanks, punctuation, symbols, accents standing alone, control
// characters) is dropped. Accented letters stay themselves: "É" is not "E".
// The key is stored in the data file: changing what it keeps means computing the stored
// keys afresh.
QString plateKey(QStringView plate);

// A plate key with the characters that operators and cameras confuse made one, for keys
// that may be misread versions of each other: accents dropped (É as E), Greek and Cyrillic
// capitals that look like Latin ones taken as those, then 0 O Q D as 0, 1 I as 1, 2 Z as 2,
// 5 S as 5 and 8 B as 8. It has as many characters as the key it came from.
QString lookAlikeKey(QStringView key);
// One character of a key as lookAlikeKey() gives it.
char32_t lookAlike(char32_t c);

} // namespace sk::plates
