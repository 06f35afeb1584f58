/*
 * Qt Test cases for the About box and the help window, each building its own TestEnv with a
 * separate program folder. init sets the C locale so the expected build-date texts hold, and
 * cleanup deletes any help window so the next test starts without one. Modal dialogs are driven
 * through env.onModal, whose callback receives the dialog and returns the result code it ends
 * with. The help tests copy the built collection and help file into the program folder with
 * installHelp, where the program looks for help.
 */
#include "TestEnv.h"
#include "TestFiles.h"

#include "app/HelpWindow.h"
#include "app/frmAbout.h"
#include "app/frmMain.h"
#include "platform/AppPaths.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

using sk::test::folderEntries;

namespace {

// The help placed beside the built executable, copied into the test's program folder,
// where the program looks for it. The search index each test builds stays out of the build
// folder.
QString installHelp(const sk::test::TestEnv& env)
{
    const QDir folder(env.programFolder());
    // qFatal ends the whole test run, since none of the help tests can work without both files.
    for (const char* name : {"Stallkeeper.qhc", "Stallkeeper.qch"}) {
        const QString from = QStringLiteral(SK_BINARY_DIR "/") + QLatin1String(name);
        if (!QFile::copy(from, folder.filePath(QLatin1String(name))))
            qFatal("cannot copy %s", qPrintable(from));
    }
    // The collection file, which registers the help file copied beside it.
    return folder.filePath(QStringLiteral("Stallkeeper.qhc"));
}

void touch(const QString& path, const QDateTime& when)
{
    // Opening read-write creates the file when it is missing, so a timestamp can be set on an
    // executable that does not exist yet.
    QFile file(path);
    // A failed QVERIFY here returns only from this helper; the failure is still recorded against
    // the running test.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class TestAboutHelp : public QObject {
    Q_OBJECT

private slots:
    // The expected build-date texts are the C locale's; only the test that sets another default
    // depends on a different one.
    void init() { QLocale::setDefault(QLocale::c()); }
    // Deleting a null pointer does nothing, so tests that never opened help are unaffected.
    void cleanup() { delete sk::HelpWindow::current(); }

    void aboutBox()
    {
        sk::test::TestEnv env;
        frmAbout about;
        // The title set in the form's design; load replaces it with the program's own.
        QCOMPARE(about.windowTitle(), QStringLiteral("About MyApp"));
        about.load();
        QCOMPARE(about.windowTitle(), QStringLiteral("About Stallkeeper"));
        QCOMPARE(about.findChild<QLabel*>("lblTitle")->text(), QStringLiteral("Stallkeeper"));
        QCOMPARE(about.findChild<QLabel*>("lblVersion")->text(), QStringLiteral("Version 1.0.97"));
        QCOMPARE(about.findChild<QLabel*>("lblDescription")->text(),
                 QStringLiteral("Sales + Support"));
        QVERIFY(about.findChild<QLabel*>("lblDisclaimer")->text().isEmpty());
        QVERIFY(!about.findChild<QLabel*>("picIcon")->pixmap().isNull());
        auto* line = about.findChild<QFrame*>("Line1");
        QVERIFY(line);
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(line->frameShadow(), QFrame::Sunken);
        // Three contact lines, clearly not anybody's real ones.
        QStringList contact;
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            auto* label = about.findChild<QLabel*>(name);
            QVERIFY2(label && !label->text().isEmpty(), name);
            contact.append(label->text());
        }
        QVERIFY(contact.join('\n').contains("555-01"));
        QVERIFY(contact.join('\n').contains(".invalid"));
        auto* ok = about.findChild<QPushButton*>("cmdOK");
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
        // The About box offers neither a maximise nor a minimise button.
        QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
    }

    void buildDateIsReadFromTheExecutableEachTime()
    {
        sk::test::TestEnv env;
        const QString exe = QDir(env.programFolder()).filePath("Stallkeeper");
        // The About box takes the build date from the modification time of the file this path
        // names.
        sk::setApplicationFilePathForTesting(exe);
        touch(exe, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));

        QString shown;
        // The same callback answers every modal dialog the test opens, keeping the last date label
        // it saw.
        env.onModal([&](QDialog* d) {
            shown = d->findChild<QLabel*>("lblDate")->text();
            return int(QDialog::Accepted);
        });
        frmMain w;
        auto* about = w.findChild<QAction*>("mnuHelpAbout");
        about->trigger();
        // Exactly one modal dialog has been shown so far, and it was the About box.
        QCOMPARE(env.modalTitles(), QStringList{"About Stallkeeper"});
        QCOMPARE(shown, QStringLiteral("Build Date: 5 Mar 2024 14:07:09"));

        // A newer executable put in its place: the next showing tells its date.
        QVERIFY(QFile::remove(exe));
        touch(exe, QDateTime(QDate(2025, 11, 30), QTime(8, 0, 1)));
        about->trigger();
        QCOMPARE(shown, QStringLiteral("Build Date: 30 Nov 2025 08:00:01"));

        // Exactly midnight shows no time; a locale with a time zone in its long format
        // shows none either.
        touch(exe, QDateTime(QDate(2025, 12, 1), QTime(0, 0, 0)));
        about->trigger();
        QCOMPARE(shown, QStringLiteral("Build Date: 1 Dec 2025"));
        // Switched after the C-locale checks, so the next showing uses the US short date and
        // twelve-hour time.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        touch(exe, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        about->trigger();
        QCOMPARE(shown, QStringLiteral("Build Date: 3/5/24 2:07:09 PM"));

        // With no file at the path, the label falls back to "unknown".
        QVERIFY(QFile::remove(exe));
        about->trigger();
        QCOMPARE(shown, QStringLiteral("Build Date: unknown"));
    }

    void escAndEnterCloseTheAboutBox()
    {
        sk::test::TestEnv env;
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            // Each key gets a fresh main window and callback; -1 is returned when the dialog never
            // became active.
            bool closed = false;
            env.onModal([&](QDialog* d) {
                if (!sk::test::showActive(d))
                    return -1;
                QTest::keyClick(QApplication::focusWidget(), key);
                // Read straight after the key click, so the key itself must have hidden the
                // dialog.
                closed = !d->isVisible();
                return d->result();
            });
            frmMain w;
            w.findChild<QAction*>("mnuHelpAbout")->trigger();
            QVERIFY2(closed, qPrintable(QKeySequence(key).toString()));
        }
    }

    void helpFileHoldsAPageForEachTask()
    {
        sk::test::TestEnv env;
        QHelpEngineCore engine(installHelp(env));
        // setupData fails when the copied collection cannot be opened.
        QVERIFY(engine.setupData());
        const QStringList docs = engine.registeredDocumentations();
        // Exactly one documentation is registered; its namespace forms the qthelp URLs used below.
        QCOMPARE(docs.size(), 1);
        QStringList pages;
        // An empty filter list selects files regardless of filter attributes; only those with the
        // html extension are taken.
        for (const QUrl& url : engine.files(docs.first(), QString(), "html"))
            pages.append(url.fileName());
        for (const char* page :
             {"index.html", "getting-started.html", "main-window.html", "tenant-add.html",
              "tenant-records.html", "tenant-search.html", "visitor-add.html",
              "visitor-search.html", "find-vehicle.html", "visitor-statistics.html", "reports.html",
              "backup.html", "restore.html", "options.html", "moving-data.html",
              "data-source.html"})
            QVERIFY2(pages.contains(QLatin1String(page)), page);
        // Restoring puts a backup in place of the data file; the tool waits for the program
        // to be closed.
        const QUrl restore("qthelp://" + docs.first() + "/doc/pages/restore.html");
        const QString text = QString::fromUtf8(engine.fileData(restore));
        QVERIFY(text.contains("SK.mdb"));
        QVERIFY(text.contains("Close Stallkeeper"));
    }

    void f1AndTheToolbarOpenOneHelpWindowAtTheDefaultTopic()
    {
        sk::test::TestEnv env;
        // The installed collection sits exactly where the program looks, so F1 will find it.
        QCOMPARE(installHelp(env), sk::helpFilePath());
        auto owned = std::make_unique<frmMain>();
        frmMain* w = owned.get();
        w->load();
        QVERIFY(sk::test::showActive(w));

        QTest::keyClick(w, Qt::Key_F1);
        QPointer<sk::HelpWindow> help = sk::HelpWindow::current();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(help->isWindow());
        // A window with no parent widget, which lets it outlive the main window, as checked at the
        // end.
        QVERIFY(!help->parentWidget());
        QCOMPARE(help->windowTitle(), QStringLiteral("Stallkeeper Help"));
        QVERIFY(help->defaultTopic().path().endsWith("/index.html"));
        QCOMPARE(help->browser()->source(), help->defaultTopic());
        QVERIFY(help->browser()->toPlainText().contains("Stallkeeper Help"));
        QStringList tabs;
        for (int i = 0; i < help->navigation()->count(); ++i)
            tabs.append(help->navigation()->tabText(i));
        QCOMPARE(tabs, (QStringList{"Contents", "Index", "Search"}));

        // Elsewhere in the help, then the toolbar's Help button: the same window, back at
        // the default topic.
        // The start page's first link, followed from the keyboard.
        QVERIFY(QTest::qWaitForWindowActive(help));
        help->browser()->setFocus();
        // Tab moves focus to the page's first link and Return follows it; QTRY waits, since the
        // page change need not be immediate.
        QTest::keyClick(help->browser(), Qt::Key_Tab);
        QTest::keyClick(help->browser(), Qt::Key_Return);
        QTRY_VERIFY(help->browser()->source().path().endsWith("/pages/backup.html"));
        QVERIFY(help->browser()->toPlainText().contains("Backing up the database"));
        auto* bar = w->findChild<QToolBar*>("tbrMain");
        auto* button =
            qobject_cast<QToolButton*>(bar->widgetForAction(w->toolbarAction("CallHelp")));
        QVERIFY(button);
        button->click();
        // The toolbar reuses the open window rather than opening a second one.
        QCOMPARE(sk::HelpWindow::current(), help.data());
        QCOMPARE(help->browser()->source(), help->defaultTopic());

        // Help > Contents and Index does the same.
        help->browser()->setSource(QUrl("restore.html"));
        w->findChild<QAction*>("mnuHelpStallkeeper")->trigger();
        QCOMPARE(sk::HelpWindow::current(), help.data());
        QCOMPARE(help->browser()->source(), help->defaultTopic());

        // It belongs to no window: closing the main window leaves it open.
        w->close();
        // Destroying the main window; the QPointer would become null if the help window went with
        // it.
        owned.reset();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        // No message box was shown at any point in the test.
        QVERIFY(sk::MessageBox::shownMessages().isEmpty());
    }

    void contentsIndexAndSearchLeadToPages()
    {
        sk::test::TestEnv env;
        sk::HelpWindow* help = sk::HelpWindow::open(installHelp(env));
        QVERIFY(help);
        QHelpEngine* engine = help->engine();
        // The full-text index is built in the background once the window is open.
        QSignalSpy indexed(engine->searchEngine(), &QHelpSearchEngine::indexingFinished);

        QHelpContentModel* contents = engine->contentModel();
        // QTRY polls until the contents have been built in the background.
        QTRY_VERIFY(!contents->isCreatingContents() && contents->rowCount() > 0);
        const QModelIndex root = contents->index(0, 0);
        QCOMPARE(contents->contentItemAt(root)->title(), QStringLiteral("Stallkeeper Help"));
        // The root topic has ten topics directly under it.
        QCOMPARE(contents->rowCount(root), 10);

        QHelpIndexModel* index = engine->indexModel();
        QTRY_VERIFY(!index->isCreatingIndex() && index->rowCount() > 0);
        // The index is filtered to its entries for the word and the current one is opened; the
        // check below expects the browser to switch at once.
        engine->indexWidget()->filterIndices("restoring");
        engine->indexWidget()->activateCurrentItem();
        QVERIFY(help->browser()->source().path().endsWith("/pages/restore.html"));

        QHelpSearchEngine* search = engine->searchEngine();
        QSignalSpy finished(search, &QHelpSearchEngine::searchingFinished);
        // Searching waits for the full-text index, allowing it up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(indexed.size(), 1, 30000);
        search->queryWidget()->setSearchInput("intercom");
        emit search->queryWidget()->search();
        QTRY_COMPARE(finished.size(), 1);
        // searchingFinished carries the hit count as its first argument; at least one hit is
        // required.
        QVERIFY(finished.first().first().toInt() > 0);
        bool foundAddTenant = false;
        // Only the first 50 hits are looked through for the tenant-add page.
        for (const QHelpSearchResult& result : search->searchResults(0, 50))
            foundAddTenant |= result.url().path().endsWith("/tenant-add.html");
        QVERIFY(foundAddTenant);
    }

    void aMissingOrBrokenHelpFileShowsNothingAndSaysNothing()
    {
        sk::test::TestEnv env;
        frmMain w;
        const QString missing = QDir(env.programFolder()).filePath("Stallkeeper.qhc");
        // Nothing was installed, so the collection the program looks for is missing.
        QCOMPARE(sk::helpFilePath(), missing);
        w.findChild<QAction*>("mnuHelpStallkeeper")->trigger();
        QVERIFY(!sk::HelpWindow::current());
        // The failed open created no file or folder in the program folder.
        QVERIFY(folderEntries(env.programFolder()).isEmpty()); // nothing created either

        QFile garbage(missing);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is not a help collection");
        garbage.close();
        w.findChild<QAction*>("mnuHelpStallkeeper")->trigger();
        QVERIFY(!sk::HelpWindow::current());
        QVERIFY(garbage.open(QIODevice::ReadOnly));
        // The file is left exactly as it was: the program does not overwrite or repair it.
        QCOMPARE(garbage.readAll(), QByteArray("this is not a help collection"));

        // The collection without the help file it names, then a folder in its place.
        QVERIFY(QFile::remove(missing));
        // A real collection, but without the help file it registers.
        QVERIFY(QFile::copy(QStringLiteral(SK_BINARY_DIR "/Stallkeeper.qhc"), missing));
        w.findChild<QAction*>("mnuHelpStallkeeper")->trigger();
        QVERIFY(!sk::HelpWindow::current());
        QVERIFY(QFile::remove(missing));
        // A folder with the collection's name where the file should be.
        QVERIFY(QDir().mkdir(missing));
        w.findChild<QAction*>("mnuHelpStallkeeper")->trigger();
        QVERIFY(!sk::HelpWindow::current());

        QVERIFY(sk::MessageBox::shownMessages().isEmpty());
        // Every other top-level widget is hidden, so no half-opened help window was left visible.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(top == &w || !top->isVisible(), qPrintable(top->objectName()));
    }
};

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestAboutHelp)
#include "tst_about_help.moc"
