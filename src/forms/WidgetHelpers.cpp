#include "forms/WidgetHelpers.h"

#include <QLineEdit>

#include <algorithm>

namespace sk {

void SelectAllText(QLineEdit* box)
{
    if (box)
        box->setSelection(0, int(box->text().size()));
}

void setBoxText(QLineEdit* box, const QString& text)
{
    if (!box)
        return;
    // The box's designed limit is kept, so that a long stored text widens it only while
    // that text is shown; typing is held to the design again afterwards.
    static const char* const kDesignLimit = "skDesignMaxLength";
    QVariant design = box->property(kDesignLimit);
    if (!design.isValid()) {
        design = box->maxLength();
        box->setProperty(kDesignLimit, design);
    }
    const int needed = std::max(design.toInt(), int(text.size()));
    // Widen before and narrow after the new text, so the old one is never cut on the way.
    if (needed > box->maxLength())
        box->setMaxLength(needed);
    box->setText(text);
    box->setMaxLength(needed);
}

} // namespace sk
