#pragma once

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <initializer_list>
#include <memory>
#include <utility>

// Tenants written and read straight through the data layer, on a connection of the test's
// own, so that the program's shared objects are left as the screens leave them.
namespace sk::test {

using Tenant = QMap<QString, QString>; // field -> text; missing fields are empty

inline Tenant tenant(const QString& suite, const QString& lastName,
                     std::initializer_list<std::pair<QString, QString>> more = {})
{
    Tenant t{{fields::TenantSuiteNo, suite}, {fields::TenantLastName, lastName}};
    for (const auto& [field, value] : more)
        t.insert(field, value);
    return t;
}

inline std::shared_ptr<Connection> privateConnection()
{
    auto connection = std::make_shared<Connection>();
    connection->setConnectionString(db::connectionString());
    connection->setRequiredSchema(db::requiredSchema());
    connection->open();
    return connection;
}

inline void storeTenants(const QList<Tenant>& tenants)
{
    auto connection = privateConnection();
    Recordset rs;
    rs.open(fields::TenantTable, connection, Recordset::CommandType::Table);
    for (const Tenant& t : tenants) {
        rs.addNew();
        for (const QString& field : fields::tenantFields())
            rs.setValue(field, t.value(field));
        rs.update();
    }
    rs.close();
    connection->close();
}

// Every stored tenant with all eighteen fields, in last-name order. A field holding no
// value reads as "<null>", so that tests can tell it from the empty text.
inline QList<Tenant> storedTenants()
{
    auto connection = privateConnection();
    Recordset rs;
    rs.open(fields::AllTenantsByLastName, connection, Recordset::CommandType::Text);
    QList<Tenant> result;
    for (; rs.recordCount() > 0 && !rs.eof(); rs.moveNext()) {
        Tenant t;
        for (const QString& field : fields::tenantFields()) {
            const QVariant value = rs.value(field);
            t.insert(field, value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        result.append(t);
    }
    rs.close();
    connection->close();
    return result;
}

// A tenant as every screen writes it: all eighteen fields, blanks as empty texts.
inline Tenant complete(Tenant t)
{
    for (const QString& field : fields::tenantFields())
        if (!t.contains(field))
            t.insert(field, QString());
    return t;
}

inline QStringList messageTexts()
{
    QStringList texts;
    for (const MessageBox::Shown& shown : MessageBox::shownMessages())
        texts.append(shown.text);
    return texts;
}

inline QLineEdit* lineEdit(QWidget* form, const char* name)
{
    return form->findChild<QLineEdit*>(QString::fromLatin1(name));
}

inline QPushButton* button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Types into a box as the operator does: focus it, then the keys. Whatever the box held
// is selected first, so the typing replaces it.
inline void typeInto(QWidget* box, const QString& text)
{
    box->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace sk::test
