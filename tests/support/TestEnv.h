#pragma once

#include "TestPg.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// In a test of the data file's own behaviour (its bytes, its handles, SQLite's plans): the
// test is skipped in a run on the server, saying why.
#define SK_DATA_FILE_ONLY(why)                                                                     \
    do {                                                                                           \
        if (sk::test::testOnServer())                                                              \
            QSKIP("the data file's own behaviour: " why);                                          \
    } while (false)

namespace sk::test {

// One test's private world: its own program folder (where the data file lives), its own
// settings folder, message boxes and file choosers recorded instead of shown, and modal
// dialogs handed to a script instead of a nested event loop. Create one per test function.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString programFolder() const { return m_program.path(); }
    QString settingsFolder() const { return m_settings.path(); }
    QString databasePath() const;
    // Copies the delivered empty data file into the program folder. In a run on the test
    // server (testOnServer()) it makes a new server database of the program's empty schema
    // instead, and chooses it for the program through STALLKEEPER_SERVER, so that the
    // screens work on the server unchanged.
    void installEmptyDatabase() const;
    // The connection string of the database installEmptyDatabase() made: the data file's or
    // the server database's.
    QString connectionString() const;
    // Statements run on that database, so that a test seeds or reads either engine alike:
    // straight to the data file (TestSql.h), or through the program's connection to the
    // server, split at ';' outside quotes, a bare name in mixed case (VisitorParking) taken
    // as the schema's quoted name (keywords are written in capitals), rowid as RowKey. Returns the
    // error, empty on success.
    QString execSql(const QString& sql) const;
    // Every row of a query, its columns joined by '|'; an error as the single row "error: ...".
    QStringList querySql(const QString& sql) const;

    // What runs when the program shows a dialog modally. The default records the dialog
    // and closes it at once (rejected).
    using ModalScript = std::function<int(QDialog*)>;
    void onModal(ModalScript script);
    // Titles of the dialogs shown modally so far, in order.
    QStringList modalTitles() const { return m_modalTitles; }

private:
    QTemporaryDir m_program;
    QTemporaryDir m_settings;
    ModalScript m_script;
    QStringList m_modalTitles;
};

// The child with this object name, failing the test when there is none.
template <typename T> T* child(QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qWarning("no child %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// Shows the window and waits until it is active, so that focus-out events happen.
bool showActive(QWidget* window);

// Shows a real message box over parent, in its own modal loop, and presses OK as soon as it
// is up. Message boxes are recorded again afterwards, with nothing recorded yet.
void showAnsweredMessageBox(QWidget* parent, const QString& text);

} // namespace sk::test
