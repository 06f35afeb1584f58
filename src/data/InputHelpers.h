#pragma once

#include <QString>

// mdlGlobal and mdlFormat: the text helpers behind the entry boxes' treatments.
namespace sk {

// The characters of text that occur in allowed, in order, duplicates kept; compared
// exactly (no case folding).
QString KeepChars(const QString& text, const QString& allowed);

// The digits of text laid into "###-####" (up to 7 digits) or "###-###-####" (8 or more);
// unused places stay blanks. Digits beyond the tenth follow the last group, so none is
// ever dropped. Empty text gives empty text; formatting twice changes nothing.
QString FormatPhoneNumber(const QString& text);

// Every letter in upper case, in the user's locale.
QString toUpperCase(const QString& text);
// The first character of every word in upper case, every other letter in lower case, in
// the user's locale. Words are separated by space, tab, line feed, vertical tab, form feed,
// carriage return and NUL only: a hyphen or an apostrophe does not start a word.
QString toProperCase(const QString& text);

} // namespace sk
