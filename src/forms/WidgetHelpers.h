#pragma once

class QLineEdit;
class QString;

// The widget side of the entry boxes' helpers.
namespace sk {

// Selects the box's whole text (start 0, length of the text).
void SelectAllText(QLineEdit* box);

// Puts a text into a box as the program does, not as typing: a text longer than the box's
// typing limit is shown whole (the limit grows to fit) instead of being cut.
void setBoxText(QLineEdit* box, const QString& text);

} // namespace sk
