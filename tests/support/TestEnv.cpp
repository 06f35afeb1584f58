/*
 * Gives each test a private copy of the program's surroundings. Folders and settings are
 * redirected into the env's own directories, message boxes and file dialogs run in test mode, and
 * every modal dialog goes through a hook. The hook records the dialog's title and answers with the
 * script set by onModal, or rejects it. The SQL helpers work on the SQLite data file, or when
 * testOnServer() is true, on a server database named after the test process. For the server, names
 * are quoted and scripts are split into statements.
 */
#include "TestEnv.h"

#include "TestPg.h"
#include "TestSql.h"

#include "platform/AppPaths.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTimer>

namespace sk::test {

TestEnv::TestEnv()
{
    // As the program names itself, whatever the test's executable is called.
    QCoreApplication::setApplicationName(QStringLiteral("Stallkeeper"));
    setApplicationFolderForTesting(m_program.path());
    setApplicationBaseNameForTesting(QStringLiteral("Stallkeeper"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    MessageBox::setTestMode(true);
    FileDialog::setTestMode(true);
    // Until a database is installed the program has none on the server either.
    if (testOnServer())
        qunsetenv("STALLKEEPER_SERVER");
    // The hook records every modal dialog's title before it is answered; with no script set, the
    // result is always Rejected.
    setModalHookForTesting([this](QDialog* dialog) {
        m_modalTitles.append(dialog->windowTitle());
        if (m_script)
            return m_script(dialog);
        return int(QDialog::Rejected);
    });
}

TestEnv::~TestEnv()
{
    setModalHookForTesting(nullptr);
    MessageBox::setTestMode(true);
    FileDialog::setTestMode(true);
    setApplicationFolderForTesting(QString());
    setApplicationFilePathForTesting(QString());
}

QString TestEnv::databasePath() const
{
    return m_program.filePath(QStringLiteral("SK.mdb"));
}

namespace {
// One server database per test program, made afresh for every test that installs one.
QString serverDatabaseName()
{
    // Naming the database after the process id, such as sk_test_4321, keeps test programs running
    // at the same time apart.
    return QStringLiteral("sk_test_%1").arg(QCoreApplication::applicationPid());
}
} // namespace

QString TestEnv::connectionString() const
{
    if (testOnServer())
        return testDatabaseUri(serverDatabaseName());
    // On a data file, the connection string points the SQLite provider at databasePath().
    return QStringLiteral("Provider=SQLite3;Data Source=") + databasePath();
}

namespace {

// The statements of a script, split at the semicolons outside quoted literals.
QStringList statements(const QString& sql)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : sql) {
        // Each apostrophe flips the state, so the doubled '' inside a literal flips twice and
        // leaves it quoted.
        if (c == u'\'')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current);
    // Blank pieces are dropped, so a script ending in ";" gives no empty statement: "A;B;" becomes
    // ["A", "B"].
    parts.removeIf([](const QString& s) { return s.trimmed().isEmpty(); });
    return parts;
}

// The server's tables and fields were made quoted, in mixed case: a bare word of upper and
// lower case letters outside quotes is such a name (keywords are written in capitals, functions
// in small letters), quoted for the server. SQLite's hidden rowid is the server's RowKey.
QString spelledForServer(const QString& sql)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        // Text inside single or double quotes is copied unchanged until the same quote character
        // closes it.
        if (!quote.isNull() || c == u'\'' || c == u'"') {
            if (quote.isNull())
                quote = c;
            else if (c == quote)
                quote = QChar();
            out.append(c);
            ++i;
            continue;
        }
        if (!c.isLetter() && c != u'_') {
            out.append(c);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == u'_'))
            ++end;
        QString word = sql.mid(i, end - i);
        if (word == QLatin1String("rowid"))
            word = QStringLiteral("RowKey");
        // Only mixed-case words are quoted: "SELECT rowid, StallName FROM Stalls" becomes SELECT
        // "RowKey", "StallName" FROM "Stalls".
        const bool mixed = word != word.toUpper() && word != word.toLower();
        out.append(mixed ? u'"' + word + u'"' : word);
        i = end;
    }
    return out;
}

} // namespace

QString TestEnv::execSql(const QString& sql) const
{
    if (!testOnServer())
        return sk::test::execSql(databasePath(), sql);
    try {
        Connection connection;
        connection.setConnectionString(connectionString());
        connection.open();
        // The connection runs one statement at a time, so the rewritten script is split first; the
        // first failure stops the rest and its description is returned.
        for (const QString& statement : statements(spelledForServer(sql)))
            connection.execute(statement);
        connection.close();
    } catch (const DbError& e) {
        return e.description;
    }
    return {};
}

QStringList TestEnv::querySql(const QString& sql) const
{
    if (!testOnServer())
        return sk::test::querySql(databasePath(), sql);
    QStringList rows;
    try {
        Connection connection;
        connection.setConnectionString(connectionString());
        connection.setReadOnly(true);
        connection.open();
        for (const QStringList& row : connection.select(spelledForServer(sql)))
            rows.append(row.join(u'|'));
        connection.close();
    } catch (const DbError& e) {
        // An error comes back as a single "error: ..." row, so a comparison with the expected rows
        // fails and shows the cause.
        return {QStringLiteral("error: ") + e.description};
    }
    return rows;
}

void TestEnv::installEmptyDatabase() const
{
    if (testOnServer()) {
        // On the server, "installing" means pointing the program at a new database that already
        // holds the schema.
        qputenv("STALLKEEPER_SERVER", createSchemaDatabase(serverDatabaseName()).toUtf8());
        return;
    }
    QFile::remove(databasePath());
    if (!QFile::copy(QStringLiteral(SK_EMPTY_DATABASE), databasePath()))
        qFatal("cannot copy the delivered data file %s", SK_EMPTY_DATABASE);
    // Permissions are set explicitly, so the copy is writable by its owner whatever the delivered
    // file allows.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther);
}

void TestEnv::onModal(ModalScript script)
{
    m_script = std::move(script);
}

bool showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    // Returns whether the window became active within QTest's default wait.
    return QTest::qWaitForWindowActive(window);
}

void showAnsweredMessageBox(QWidget* parent, const QString& text)
{
    QTimer answer;
    // With test mode off, MessageBox::show blocks in a real modal loop; this timer keeps firing
    // inside that loop and accepts the box once it is the active modal widget.
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box && box->inherits("QMessageBox")) {
            answer.stop();
            box->accept();
        }
    });
    answer.start(10);
    MessageBox::setTestMode(false);
    MessageBox::show(text, MessageBox::Icon::None, MessageBox::Buttons::Ok, MessageBox::Button::Ok,
                     parent);
    // Test mode is turned back on, so later messages are recorded again instead of shown.
    MessageBox::setTestMode(true);
}

} // namespace sk::test
