#pragma once

#include <QString>

class QLineEdit;

// mdlGlobal and mdlFormat: the small helpers behind the entry boxes' treatments.
namespace sk {

// Selects the box's whole text (start 0, length of the text).
void SelectAllText(QLineEdit* box);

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

// Puts a text into a box as the program does, not as typing: a text longer than the box's
// typing limit is shown whole (the limit grows to fit) instead of being cut.
void setBoxText(QLineEdit* box, const QString& text);

} // namespace sk
