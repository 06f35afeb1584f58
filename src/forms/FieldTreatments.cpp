#include "forms/FieldTreatments.h"

#include "data/Fields.h"
#include "forms/BoxFields.h"
#include "forms/WidgetHelpers.h"
#include "platform/MessageBox.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <vector>

namespace sk {

namespace {

// The toolkit cuts a paste or a typed text at MaxLength by UTF-16 units, which can leave
// half of a character outside the basic plane in the box. No file can store such a half:
// it would come back as something else. The box drops it at once instead.
class WholeCharacters : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& pos) const override
    {
        qsizetype i = 0;
        while (i < text.size()) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                i += 2;
            } else if (text[i].isSurrogate()) {
                text.remove(i, 1);
                if (pos > i)
                    --pos;
            } else {
                ++i;
            }
        }
        return Acceptable;
    }
};

class TreatmentFilter : public QObject {
public:
    explicit TreatmentFilter(QObject* parent) : QObject(parent) {}

    void add(QLineEdit* box, const BoxTreatment& treatment)
    {
        m_boxes.insert(box, treatment);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        const auto it = m_boxes.constFind(watched);
        if (it == m_boxes.cend())
            return false;
        auto* box = static_cast<QLineEdit*>(watched);
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The window losing or regaining the keyboard (a message box, another window) or a
        // popup opening and closing is not the operator leaving or entering the box.
        const bool windowOnly =
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (event->type() == QEvent::FocusIn) {
            if (it->selectAllOnFocus && !windowOnly)
                SelectAllText(box);
            return false;
        }
        if (windowOnly)
            return false;
        if (it->onLostFocus == Treatment::YearCheck)
            checkYear(box);
        else if (it->onLostFocus != Treatment::None)
            rewrite(box, it->onLostFocus);
        return false;
    }

private:
    static void rewrite(QLineEdit* box, Treatment treatment)
    {
        const QString now = box->text();
        const QString treated = applyTreatment(treatment, now);
        if (treated != now)
            setBoxText(box, treated);
    }

    static void checkYear(QLineEdit* box)
    {
        const QString year = box->text();
        if (yearAccepted(year))
            return;
        MessageBox::show(kYearMessage, MessageBox::Icon::None);
        SelectAllText(box);
        // The focus change that brought us here is still under way: taking the focus back
        // now would be undone by it, so it is taken back once that change is complete.
        QTimer::singleShot(0, box, [box = QPointer<QLineEdit>(box)] {
            if (!box)
                return;
            box->setFocus(Qt::OtherFocusReason);
            SelectAllText(box);
        });
    }

    QHash<QObject*, BoxTreatment> m_boxes;
};

} // namespace

bool attachTreatments(QWidget* form, std::span<const BoxTreatment> table)
{
    auto* filter = new TreatmentFilter(form);
    auto* wholeCharacters = new WholeCharacters(form);
    bool complete = true;
    for (const BoxTreatment& entry : table) {
        auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(entry.box));
        if (box)
            box->setValidator(wholeCharacters);
        if (entry.onLostFocus == Treatment::None && !entry.selectAllOnFocus)
            continue;
        if (!box) {
            qWarning("attachTreatments: no text box %s on %s", entry.box,
                     qPrintable(form->objectName()));
            complete = false;
            continue;
        }
        filter->add(box, entry);
    }
    return complete;
}

namespace treatments {

std::span<const BoxTreatment> tenantForm()
{
    // The boxes in the screens' order, and which select their text on entry; what each does
    // to its text is its field's rule.
    struct Box {
        const char* name;
        bool selectAll;
    };
    static constexpr Box kBoxes[] = {
        {"txtTenantSuiteNumber", false},
        {"txtTenantFirstName", true},
        {"txtTenantLastName", true},
        {"txtTenantOtherFirstName", true},
        {"txtTenantOtherLastName", true},
        {"txtTenantPhoneNumber", false},
        {"txtTenantSecurityCode", false},
        {"txtTenantComments", false},
        {"txtTenantPrimaryParkStallNo", false},
        {"txtTenantPrimaryParkVehPlateNo", false},
        {"txtTenantPrimaryParkStallVehColor", false},
        {"txtTenantPrimaryParkVehMake", false},
        {"txtTenantPrimaryParkVehYear", false},
        {"txtTenantAltParkStallNo", false},
        {"txtTenantAltParkVehPlateNo", false},
        {"txtTenantAltParkVehColor", false},
        {"txtTenantAltParkVehMake", false},
        {"txtTenantAltParkVehYear", false},
    };
    static const std::vector<BoxTreatment> table = [] {
        std::vector<BoxTreatment> entries;
        for (const Box& box : kBoxes) {
            const QString name = QString::fromLatin1(box.name);
            QString field;
            for (const auto& [boxName, boxField] : forms::tenantBoxFields())
                if (boxName == name)
                    field = boxField;
            entries.push_back({box.name, tenantrules::rule(field)->treatment, box.selectAll});
        }
        return entries;
    }();
    return table;
}

} // namespace treatments
} // namespace sk
