#include "TestEnv.h"

#include "TestPg.h"

#include "platform/AppPaths.h"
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
    return QStringLiteral("sk_test_%1").arg(QCoreApplication::applicationPid());
}
} // namespace

QString TestEnv::connectionString() const
{
    if (testOnServer())
        return testDatabaseUri(serverDatabaseName());
    return QStringLiteral("Provider=SQLite3;Data Source=") + databasePath();
}

void TestEnv::installEmptyDatabase() const
{
    if (testOnServer()) {
        qputenv("STALLKEEPER_SERVER", createSchemaDatabase(serverDatabaseName()).toUtf8());
        return;
    }
    QFile::remove(databasePath());
    if (!QFile::copy(QStringLiteral(SK_EMPTY_DATABASE), databasePath()))
        qFatal("cannot copy the delivered data file %s", SK_EMPTY_DATABASE);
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
    return QTest::qWaitForWindowActive(window);
}

void showAnsweredMessageBox(QWidget* parent, const QString& text)
{
    QTimer answer;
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
    MessageBox::setTestMode(true);
}

} // namespace sk::test
