/*
 * Checks frmMain as the user sees it. This covers the contents and order of the menus and toolbar,
 * the Customize dialog, and how the toolbar layout is written to and read back from the settings
 * file. It also covers the status bar's panel widths, which window owns and centres each dialog a
 * command opens, and how Exit and the close box end the window. Each test starts from a fresh
 * TestEnv. Modal dialogs are handed to scripts given to env.onModal, and a script's return value
 * stands as the dialog's result. Layout tests write or read the Toolbars/tbrMain setting and build
 * a second frmMain to see what a restart restores.
 */
#include "CustomizeOffers.h"
#include "TestEnv.h"

#include "app/HelpWindow.h"
#include "app/frmMain.h"
#include "data/Database.h"
#include "data/Fields.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
#include "platform/Settings.h"
#include "visitors/VisitorCommands.h"
#include "visitors/frmFindVehicle.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// One tenant on file, with the plate the search looks for.
void storeTenant()
{
    namespace db = sk::db;
    namespace f = sk::fields;
    // Opens the connection and the tenant table as a recordset, appends one row, and closes the
    // database again before the test builds its window.
    db::openConnection();
    db::openTenantRecordset(f::TenantTable, sk::Recordset::CommandType::Table);
    db::rsTenant->addNew();
    // Every tenant field gets an empty text before three are filled, so no column of the new row
    // is left unset.
    for (const QString& field : f::tenantFields())
        db::rsTenant->setValue(field, QString());
    db::rsTenant->setValue(f::TenantSuiteNo, QStringLiteral("101"));
    db::rsTenant->setValue(f::TenantLastName, QStringLiteral("Adams"));
    // ABC1 is the plate that both the Tenant Search and the Find Vehicle scripts look for.
    db::rsTenant->setValue(f::TenantPrimaryParkVehPlateNo, QStringLiteral("ABC1"));
    db::rsTenant->update();
    db::CloseDatabase();
}

QPoint centreOf(const QWidget* window)
{
    // Uses the frame geometry, which includes the window frame, so dialogs and the main window are
    // compared on the same footing.
    return window->frameGeometry().center();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    static QStringList toolbarKeys(frmMain& w)
    {
        // Action keys of the toolbar in order, with "-" for each separator, since separators have
        // no key of their own.
        QStringList keys;
        for (QAction* a : w.findChild<QToolBar*>("tbrMain")->actions())
            keys.append(a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return keys;
    }

private slots:
    void windowAndMenus()
    {
        sk::test::TestEnv env;
        frmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Stallkeeper"));
        QVERIFY(!w.windowIcon().isNull());
        // The main window offers maximising, which the status bar test relies on.
        QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);

        struct Item {
            const char* name;
            const char* text;
            const char* shortcut;
        };
        // Each row holds the object name, the menu text with & marking the mnemonic, and the
        // shortcut; an empty shortcut must give an empty key sequence.
        const Item items[] = {
            {"mnuFileBackupDatabase", "&Backup Data...", ""},
            {"mnuFileRestoreData", "&Restore Data...", ""},
            {"mnuFileOptions", "&Options...", ""},
            {"mnuFileImportTenants", "&Import Tenants...", ""},
            {"mnuFileExportTenants", "Export &Tenants...", ""},
            {"mnuFileExportVisitorLog", "Export &Visitor Log...", ""},
            {"FileToolBarCustomize", "Customize", ""},
            {"mnuFileExit", "E&xit", "Ctrl+E"},
            {"mnuVisitorSearch", "Sear&ch...", "Ctrl+V"},
            {"mnuVisitorAdd", "A&dd...", ""},
            {"mnuVisitorFindVehicle", "Find &Vehicle...", "Ctrl+F"},
            {"mnuVisitorStatistics", "S&tatistics...", ""},
            {"mnuTenantsSearch", "Sea&rch...", "Ctrl+T"},
            {"mnuTenantsAdd", "Ad&d...", "Ctrl+A"},
            {"mnuTenantsRecords", "Records &View All", ""},
            {"mnuTenantsReports", "&Reports", ""},
            {"GetStarted", "Getting Started...", ""},
            {"mnuHelpStallkeeper", "Contents and Index", "F1"},
            {"mnuHelpAbout", "A&bout", ""},
        };
        for (const Item& item : items) {
            auto* action = w.findChild<QAction*>(item.name);
            QVERIFY2(action, item.name);
            QCOMPARE(action->text(), QString::fromLatin1(item.text));
            QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
        }
        // These separator actions carry object names of their own, so menu order can be checked by
        // name.
        for (const char* sep : {"mnuFileTransferSep", "mnuFileSep", "mnuVisitorSep",
                                "mnuVisitorSep1", "mnuTenantsSep", "mnuAboutSep", "mnuAboutSep1"}) {
            auto* action = w.findChild<QAction*>(sep);
            QVERIFY2(action && action->isSeparator(), sep);
        }
        // Menu order on the bar and inside each menu.
        QStringList bar;
        for (QAction* a : w.menuBar()->actions())
            bar.append(a->text());
        QCOMPARE(bar, (QStringList{"&File", "&Visitor", "&Tenants", "&Help"}));
        // Lists a menu's entries by object name; a submenu appears under its menu's name, which is
        // how FileToolbar shows up inside File.
        auto names = [&](const char* menu) {
            QStringList list;
            for (QAction* a : w.findChild<QMenu*>(menu)->actions())
                list.append(a->menu() ? a->menu()->objectName() : a->objectName());
            return list;
        };
        QCOMPARE(
            names("mnuFile"),
            (QStringList{"mnuFileBackupDatabase", "mnuFileRestoreData", "mnuFileOptions",
                         "mnuFileTransferSep", "mnuFileImportTenants", "mnuFileExportTenants",
                         "mnuFileExportVisitorLog", "mnuFileSep", "FileToolbar", "mnuFileExit"}));
        QCOMPARE(names("mnuVisitor"),
                 (QStringList{"mnuVisitorSearch", "mnuVisitorSep", "mnuVisitorAdd",
                              "mnuVisitorSep1", "mnuVisitorFindVehicle", "mnuVisitorSep2",
                              "mnuVisitorOverLimitReport", "mnuVisitorStatistics"}));
        QCOMPARE(names("mnuTenants"),
                 (QStringList{"mnuTenantsSearch", "mnuTenantsAdd", "mnuTenantsSep",
                              "mnuTenantsRecords", "mnuTenantsReports"}));
        QCOMPARE(names("mnuHelp"), (QStringList{"GetStarted", "mnuAboutSep", "mnuHelpStallkeeper",
                                                "mnuAboutSep1", "mnuHelpAbout"}));
        QCOMPARE(w.findChild<QMenu*>("FileToolbar")->title(), QStringLiteral("ToolBar"));
    }

    void toolbarAsDesigned()
    {
        sk::test::TestEnv env;
        frmMain w;
        // The two separators in a row before Help are part of the designed layout and are kept.
        QCOMPARE(toolbarKeys(w), (QStringList{"SearchVisitor", "AddVisitor", "-", "SearchTenant",
                                              "AddTenant", "TenantRecords", "-", "-", "CallHelp"}));
        auto* bar = w.findChild<QToolBar*>("tbrMain");
        QCOMPARE(bar->iconSize(), QSize(32, 32));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        const QList<QStringList> expected = {
            {"SearchVisitor", "Find Visitor", "Search Visitor Parking"},
            {"AddVisitor", "Add Visitor", "Add New Visitor Parking Record"},
            {"SearchTenant", "Find Tenant", "Locate Tenant Record"},
            {"AddTenant", "Add Tenant", "Add New Tenant Record"},
            {"TenantRecords", "Tenants", "View All Tenant Records"},
            {"CallHelp", "Help", "Displays Help Topics"},
        };
        // Each designed button is given as key, caption shown under the icon, and tooltip.
        for (const QStringList& e : expected) {
            QAction* a = w.toolbarAction(e[0]);
            QVERIFY2(a, qPrintable(e[0]));
            QCOMPARE(a->text(), e[1]);
            QCOMPARE(a->toolTip(), e[2]);
            QVERIFY(!a->icon().isNull());
        }
        // Find Tenant shares Find Visitor's picture, Tenants shares Add Tenant's.
        auto image = [&](const char* key) {
            return w.toolbarAction(key)->icon().pixmap(32).toImage();
        };
        QCOMPARE(image("SearchTenant"), image("SearchVisitor"));
        QCOMPARE(image("TenantRecords"), image("AddTenant"));
        QVERIFY(image("AddVisitor") != image("SearchVisitor"));
    }

    // Commands added since are not on the designed toolbar; the Customize dialog offers them,
    // and placed on the bar each opens its window.
    void findVehicleOfferedByCustomize_data()
    {
        // key is the toolbar action key, caption the button text, and opens the title of the
        // window the button opens.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("opens");
        QTest::newRow("Find Vehicle") << "FindVehicle"
                                      << "Find Vehicle"
                                      << "Find Vehicle";
        QTest::newRow("Statistics") << "VisitorStatistics"
                                    << "Statistics"
                                    << "Visitor Statistics";
    }

    void findVehicleOfferedByCustomize()
    {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, opens);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmMain w;
        // The key must be absent from the designed layout, so it reaches the bar only through
        // customizing.
        QVERIFY(!frmMain::designedToolbarLayout().contains(key));
        const QStringList offered = sk::test::offeredByCustomize(env, w);
        QVERIFY2(offered.contains(caption), qPrintable(offered.join(',')));

        // A layout of the key, a separator and Help, applied directly.
        w.applyToolbarLayout({key, "-", "CallHelp"});
        QCOMPARE(toolbarKeys(w), (QStringList{key, "-", "CallHelp"}));
        QAction* button = w.toolbarAction(key);
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->icon().isNull());
        // The button must have its own picture, not Find Visitor's.
        QVERIFY(button->icon().pixmap(32).toImage() !=
                w.toolbarAction("SearchVisitor")->icon().pixmap(32).toImage());
        QStringList titles;
        // Records each modal's title and rejects the dialog, so the click returns.
        env.onModal([&](QDialog* dialog) {
            titles.append(dialog->windowTitle());
            return int(QDialog::Rejected);
        });
        auto* onBar =
            qobject_cast<QToolButton*>(w.findChild<QToolBar*>("tbrMain")->widgetForAction(button));
        QVERIFY(onBar);
        onBar->click();
        // Exactly one window opened, with the expected title.
        QCOMPARE(titles, QStringList{opens});
    }

    void statusBarPanelsAndMargins()
    {
        sk::test::TestEnv env;
        frmMain w;
        w.load();
        QVERIFY(sk::test::showActive(&w));
        // Two panels; panel 2 has the key 1Key and shows today's date in the locale's short
        // format.
        QCOMPARE(w.panelCount(), 2);
        QCOMPARE(w.panelKey(2), QStringLiteral("1Key"));
        QCOMPARE(w.panel(1)->text(), QStringLiteral(" Stallkeeper"));
        QCOMPARE(w.panel(2)->text(),
                 QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        QVERIFY(w.statusBar()->isVisible());

        // The tests expect the 150-twip margin right after SetUpStatusBar and when maximised, and
        // the 250-twip margin after a resize or a return to normal.
        const int m150 = w.twipsToPixels(150);
        const int m250 = w.twipsToPixels(250);
        w.SetUpStatusBar();
        // Panel 1 takes what is left after panel 2 and the margin. For example, with a 700-pixel
        // window, panel 2 at 100 pixels and a 17-pixel margin, panel 1 is 583 pixels.
        QCOMPARE(w.panelWidth(1), w.width() - w.panelWidth(2) - m150);

        w.resize(700, 500);
        // Polls, because the new size may reach the window only through later events.
        QTRY_COMPARE(w.panelWidth(1), 700 - w.panelWidth(2) - m250);

        w.showMaximized();
        QTRY_VERIFY(w.windowState() & Qt::WindowMaximized);
        QTRY_COMPARE(w.panelWidth(1), w.width() - w.panelWidth(2) - m150);
        w.showNormal();
        QTRY_VERIFY(!(w.windowState() & Qt::WindowMaximized));
        QTRY_COMPARE(w.panelWidth(1), w.width() - w.panelWidth(2) - m250);

        // Too narrow: nothing reported, panel 1 keeps its last acceptable width.
        const int before = w.panelWidth(1);
        // Drops the minimum width so the window can become narrower than panel 2 plus the margin.
        w.setMinimumWidth(0);
        w.resize(w.panelWidth(2) + m250 - 20, 500);
        QTRY_VERIFY(w.width() < w.panelWidth(2) + m250);
        // The formula would give panel 1 a negative width, so it keeps its earlier value, and no
        // message box reports it.
        QCOMPARE(w.panelWidth(1), before);
        QVERIFY(sk::MessageBox::shownMessages().isEmpty());
    }

    void rearrangedToolbarSurvivesARestart()
    {
        sk::test::TestEnv env;
        {
            frmMain w;
            w.load();
            // Removes row 0, Find Visitor; the list then starts AddVisitor, -, SearchTenant, so
            // row 2 is Find Tenant, and moving it up places it right after Add Visitor.
            env.onModal([](QDialog* dialog) {
                auto* current = dialog->findChild<QListWidget*>("lstCurrent");
                current->setCurrentRow(0); // Find Visitor
                dialog->findChild<QPushButton*>("cmdRemove")->click();
                current->setCurrentRow(2); // Find Tenant
                dialog->findChild<QPushButton*>("cmdMoveUp")->click();
                return int(QDialog::Accepted);
            });
            w.findChild<QAction*>("FileToolBarCustomize")->trigger();
            // Loading showed the Getting Started notice first.
            QCOMPARE(env.modalTitles(),
                     (QStringList{"Stallkeeper - Getting Started", "Customize Toolbar"}));
            const QStringList expected{"AddVisitor", "SearchTenant",  "-",
                                       "AddTenant",  "TenantRecords", "-",
                                       "-",          "CallHelp"};
            QCOMPARE(toolbarKeys(w), expected);
            // The setting stores the keys joined by commas as a single text.
            QCOMPARE(sk::getSetting("Toolbars", "tbrMain", {}), expected.join(','));
            env.onModal(nullptr); // the next start's Getting Started notice just closes
        }
        // The settings file is keyed by the executable's base name.
        QVERIFY(sk::settingsFilePath().endsWith("/Stallkeeper.ini"));

        frmMain again;
        again.load();
        QVERIFY(sk::test::showActive(&again)); // activation restores the stored layout
        // Polls, because the restore may come with activation events after showActive returns.
        QTRY_COMPARE(toolbarKeys(again),
                     (QStringList{"AddVisitor", "SearchTenant", "-", "AddTenant", "TenantRecords",
                                  "-", "-", "CallHelp"}));
    }

    void everyButtonRemovedSurvivesARestart()
    {
        sk::test::TestEnv env;
        {
            frmMain w;
            env.onModal([](QDialog* dialog) {
                auto* current = dialog->findChild<QListWidget*>("lstCurrent");
                // Removes the first row until the list is empty, separators included.
                while (current->count() > 0) {
                    current->setCurrentRow(0);
                    dialog->findChild<QPushButton*>("cmdRemove")->click();
                }
                return int(QDialog::Accepted);
            });
            // Called directly, without load(), so no Getting Started notice comes before the
            // Customize dialog.
            w.customizeToolbar();
            QCOMPARE(toolbarKeys(w), QStringList());
            env.onModal(nullptr);
        }
        frmMain again;
        again.load();
        QVERIFY(sk::test::showActive(&again));
        QTRY_VERIFY(toolbarKeys(again).isEmpty()); // once activation restored the layout
        // The stored empty layout reads back as empty, not as the designed one.
        QCOMPARE(again.toolbarLayout(), QStringList());
    }

    // What is in the settings file decides the toolbar at start; only the program's own
    // empty layout empties it.
    void storedLayoutAtStart_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("expected");
        const QStringList designed = frmMain::designedToolbarLayout();
        QTest::newRow("nothing stored") << QByteArray() << designed;
        // An empty value is the program's own record of an empty toolbar.
        QTest::newRow("every button removed") << QByteArray("tbrMain=") << QStringList();
        QTest::newRow("every button removed, quoted")
            << QByteArray("tbrMain=\"\"") << QStringList();
        // Text naming no known key falls back to the designed layout, not to an empty bar.
        QTest::newRow("nothing recognisable") << QByteArray("tbrMain=Nonsense") << designed;
        QTest::newRow("only commas") << QByteArray("tbrMain=\",,,\"") << designed;
        // Unquoted, QSettings reads the comma as separating a list of two strings, which is not
        // the single text the program writes.
        QTest::newRow("a list, not a text")
            << QByteArray("tbrMain=CallHelp, AddTenant") << designed;
        // @Invalid() is how QSettings writes an invalid value.
        QTest::newRow("no value") << QByteArray("tbrMain=@Invalid()") << designed;
        QTest::newRow("one button") << QByteArray("tbrMain=CallHelp") << QStringList{"CallHelp"};
        // A layout of separators alone is kept as it is.
        QTest::newRow("separators only") << QByteArray("tbrMain=\"-,-\"") << QStringList{"-", "-"};
    }

    void storedLayoutAtStart()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, expected);
        sk::test::TestEnv env;
        QFile file(sk::settingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is written raw before frmMain is built, so its exact bytes decide the layout.
        file.write("[Toolbars]\n" + stored + "\n");
        file.close();
        frmMain w;
        w.restoreToolbarLayout();
        QCOMPARE(toolbarKeys(w), expected);
        // None of these fallbacks shows a message box.
        QVERIFY(sk::MessageBox::shownMessages().isEmpty());
    }

    void unreadableStoredLayoutKeepsWhatItCan()
    {
        sk::test::TestEnv env;
        // Traced through: Nonsense is unknown and dropped, the empty item is dropped, CallHelp and
        // - are kept, the second CallHelp is dropped as a repeat, and AddTenant is kept.
        sk::saveSetting("Toolbars", "tbrMain", "Nonsense,,CallHelp,-,CallHelp,AddTenant");
        frmMain w;
        w.restoreToolbarLayout();
        QCOMPARE(toolbarKeys(w), (QStringList{"CallHelp", "-", "AddTenant"}));
    }

    // The report preview and the help window are main windows too. With both open, the
    // help window active, every dialog a command opens still belongs to the main window and
    // is centred on it; Add Tenant, a window of its own, belongs to none and is centred on
    // the main window's screen.
    void dialogsBelongToTheMainWindow_data()
    {
        // action is the menu action's object name; titles and owners list each modal in the order
        // shown, where an owner is main, none, preview, help, or the owner's object name.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("owners");
        QTest::newRow("Add Tenant")
            << "mnuTenantsAdd" << QStringList{"Add Tenant Parking Record"} << QStringList{"none"};
        QTest::newRow("Tenant Search, then the browser")
            << "mnuTenantsSearch" << QStringList{"Tenant Search", "Tenant Parking Record"}
            << QStringList{"main", "main"};
        QTest::newRow("the browser")
            << "mnuTenantsRecords" << QStringList{"Tenant Parking Record"} << QStringList{"main"};
        QTest::newRow("Add Visitor")
            << "mnuVisitorAdd" << QStringList{"Add Visitor Parking Record"} << QStringList{"main"};
        QTest::newRow("Visitor Search")
            << "mnuVisitorSearch" << QStringList{"Visitor Parking Search"} << QStringList{"main"};
        QTest::newRow("Import Tenants")
            << "mnuFileImportTenants" << QStringList{"Import Tenants"} << QStringList{"main"};
        QTest::newRow("Find Vehicle, then the browser")
            << "mnuVisitorFindVehicle" << QStringList{"Find Vehicle", "Tenant Parking Record"}
            << QStringList{"main", "main"};
    }

    void dialogsBelongToTheMainWindow()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, owners);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // The stored tenant is what the searches find, which opens the browser as a second dialog.
        storeTenant();
        // The built help files are copied beside the program, so helpFilePath() finds help to
        // open.
        for (const char* name : {"Stallkeeper.qhc", "Stallkeeper.qch"})
            QVERIFY(QFile::copy(QStringLiteral(SK_BINARY_DIR "/") + QLatin1String(name),
                                QDir(env.programFolder()).filePath(QLatin1String(name))));

        frmMain w;
        QVERIFY(sk::test::showActive(&w));
        // Opens the report preview, another main window, which is then located among the top-level
        // widgets.
        sk::commands::showTenantReport(&w);
        QPointer<sk::report::PreviewWindow> preview;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<sk::report::PreviewWindow*>(top))
                preview = found;
        QVERIFY(preview && preview->isVisible());
        // The help window becomes active last, so a dialog parented to the active window would be
        // recorded as help, not main.
        QPointer<sk::HelpWindow> help = sk::HelpWindow::open(sk::helpFilePath());
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowActive(help));

        QStringList shownTitles;
        QStringList shownOwners;
        env.onModal([&](QDialog* dialog) {
            shownTitles.append(dialog->windowTitle());
            const QWidget* owner = dialog->parentWidget();
            shownOwners.append(owner == &w        ? QStringLiteral("main")
                               : !owner           ? QStringLiteral("none")
                               : owner == preview ? QStringLiteral("preview")
                               : owner == help    ? QStringLiteral("help")
                                                  : owner->objectName());
            // The dialog is shown and events are processed, so it has its real position before
            // centres are compared.
            dialog->show();
            QApplication::processEvents();
            // Mismatches are appended to the owner entry instead of failing here, so the QCOMPARE
            // after the trigger reports them; a wrong window type only logs a warning.
            if (owner) {
                // A dialog of the main window, out of the task bar and centred on it.
                if (dialog->windowType() != Qt::Dialog)
                    qWarning("%s is no dialog", qPrintable(dialog->windowTitle()));
                // Allows a Manhattan distance of 2 pixels between the centres.
                if ((centreOf(dialog) - centreOf(&w)).manhattanLength() > 2)
                    shownOwners.last() += QStringLiteral(", not centred on it");
            } else {
                // An ownerless window must be a plain window on the main window's screen, centred
                // on that screen's available area.
                if (dialog->windowType() != Qt::Window || dialog->screen() != w.screen() ||
                    (centreOf(dialog) - w.screen()->availableGeometry().center())
                            .manhattanLength() > 2)
                    shownOwners.last() += QStringLiteral(", not centred on the screen");
            }
            // Searching for ABC1 by plate is expected to open the browser as the next modal.
            if (dialog->windowTitle() == QLatin1String("Tenant Search")) {
                dialog->findChild<QLineEdit*>(QStringLiteral("txtTenantLicensePlateNo"))
                    ->setText(QStringLiteral("ABC1"));
                dialog->findChild<QPushButton*>(QStringLiteral("cmdSearchLicensePlateNo"))->click();
            }
            // Waits for loading first. The plate A8C-I, entered with Return, is still expected to
            // reach the tenant stored as ABC1 and open the browser.
            if (auto* find = qobject_cast<frmFindVehicle*>(dialog)) {
                find->waitUntilLoaded();
                find->findChild<QLineEdit*>(QStringLiteral("txtPlate"))
                    ->setText(QStringLiteral("A8C-I"));
                QTest::keyClick(find->findChild<QLineEdit*>(QStringLiteral("txtPlate")),
                                Qt::Key_Return);
            }
            // The dialog is hidden and its own result is returned, as if the user had closed it.
            dialog->hide();
            return dialog->result();
        });
        w.findChild<QAction*>(action)->trigger();
        QCOMPARE(shownTitles, titles);
        QCOMPARE(shownOwners, owners);
        QVERIFY(sk::MessageBox::shownMessages().isEmpty());

        // Deletes the help window, closes the preview and waits until it is destroyed, so no extra
        // main window outlives the test.
        delete help;
        preview->close();
        QTRY_VERIFY(!preview);
        // Closes the connection that the commands opened.
        sk::db::CloseDatabase();
    }

    void exitAndCloseBoxEndTheProgram()
    {
        sk::test::TestEnv env;
        {
            frmMain w;
            w.load();
            QVERIFY(sk::test::showActive(&w));
            QSignalSpy unloaded(&w, &frmMain::unloaded);
            // Ctrl+E is Exit's shortcut: the window emits unloaded once and is hidden.
            QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
            QCOMPARE(unloaded.size(), 1);
            QVERIFY(!w.isVisible());
        }
        {
            frmMain w;
            w.load();
            QVERIFY(sk::test::showActive(&w));
            QSignalSpy unloaded(&w, &frmMain::unloaded);
            // The close box: close() is accepted and unloaded is emitted exactly once.
            QVERIFY(w.close());
            QCOMPARE(unloaded.size(), 1);
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
