/*
 * Opens and reuses a single help viewer over a compiled help collection. open() keeps the one
 * window in a function-local QPointer, deletes it when another collection file is asked for, and
 * builds a read-only QHelpEngine only after the file exists, its data sets up and a default topic
 * with content is found. The window takes ownership of the engine, puts the engine's contents,
 * index and search widgets in tabs beside a HelpBrowser, and sends every link they activate
 * through showLink to that browser. HelpBrowser answers qthelp URLs from the engine, so pages and
 * their images load from the collection.
 */
#include "app/HelpWindow.h"

#include "app/AppIcons.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace sk {

namespace {

// A QPointer reads null once the window is deleted, also by WA_DeleteOnClose when the operator
// closes it, so the next open() builds a new window instead of reaching a deleted one.
QPointer<HelpWindow>& instance()
{
    static QPointer<HelpWindow> window;
    return window;
}

// Pages, pictures and style sheets come out of the compressed help file.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), m_engine(engine)
    {
        // Clicked links are followed inside this browser through setSource; none is handed to the
        // desktop's own browser.
        setOpenLinks(true);
        setOpenExternalLinks(false);
    }

    // Only qthelp URLs are read from the engine's collection; any other scheme falls back to
    // QTextBrowser's own loading.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme() == QLatin1String("qthelp"))
            return m_engine->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    // Not owned here; the HelpWindow parents the engine.
    QHelpEngine* m_engine;
};

// The start page is the index page of the first documentation set the collection holds.
QUrl findDefaultTopic(QHelpEngine& engine)
{
    for (const QString& ns : engine.registeredDocumentations()) {
        const QList<QUrl> pages = engine.files(ns, QString(), QStringLiteral("html"));
        for (const QUrl& page : pages) {
            if (page.path().endsWith(QLatin1String("/index.html")))
                return page;
        }
        if (!pages.isEmpty())
            return pages.constFirst();
    }
    // Invalid when no set holds an HTML page; open() then shows nothing.
    return QUrl();
}

} // namespace

QString helpFilePath()
{
    return QDir(applicationFolder()).filePath(QStringLiteral("Stallkeeper.qhc"));
}

HelpWindow* HelpWindow::current()
{
    return instance().data();
}

HelpWindow* HelpWindow::open(const QString& collectionFile)
{
    HelpWindow* window = instance().data();
    // The engine was built with the absolute path, so the request is made absolute too before
    // comparing; a window on another collection is deleted and rebuilt for the new file.
    if (window && window->collectionFile() != QFileInfo(collectionFile).absoluteFilePath()) {
        delete window;
        window = nullptr;
    }
    if (!window) {
        // Checked first: an engine opened on a missing file would create an empty one.
        if (collectionFile.isEmpty() || !QFileInfo(collectionFile).isFile())
            return nullptr;
        // Absolute, so that collectionFile() compares equal on the next call with the same file
        // given relatively.
        auto* engine = new QHelpEngine(QFileInfo(collectionFile).absoluteFilePath());
        engine->setReadOnly(true);
        engine->setUsesFilterEngine(true);
        QUrl topic;
        // When setupData fails, topic stays invalid and the check below rejects the file.
        if (engine->setupData())
            topic = findDefaultTopic(*engine);
        // A topic whose page reads back empty counts as no help; the engine is deleted here
        // because no window owns it yet.
        if (!topic.isValid() || engine->fileData(topic).isEmpty()) {
            delete engine;
            return nullptr;
        }
        window = new HelpWindow(engine, topic);
        instance() = window;
        // The help closes with the program, even when the operator left it open.
        static bool cleanupConnected = false;
        // The static flag makes the quit handler connect once per process, however many windows
        // are built; deleting a null pointer there does nothing when no window is open.
        if (!cleanupConnected && qApp) {
            cleanupConnected = true;
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                             [] { delete instance().data(); });
        }
    }
    // Runs for a new and a reused window alike: each call returns to the default topic, lifts a
    // minimized window, raises and activates it.
    window->showDefaultTopic();
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow::HelpWindow(QHelpEngine* engine, const QUrl& defaultTopic)
    : QMainWindow(nullptr), m_engine(engine), m_defaultTopic(defaultTopic)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Stallkeeper Help"));
    setWindowIcon(applicationIcon());
    // Closing deletes the window, and with it the engine it parents; instance() then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window now owns the engine, so the engine and the widgets it made go with the window.
    m_engine->setParent(this);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("tabNavigation"));

    // The contents, index and search widgets are the engine's own; adding them to the tabs and
    // layouts reparents them into this window.
    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("treContents"));
    m_tabs->addTab(contents, QStringLiteral("Contents"));

    auto* indexPage = new QWidget(m_tabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* indexFilter = new QLineEdit(indexPage);
    indexFilter->setObjectName(QStringLiteral("txtIndexFilter"));
    indexFilter->setPlaceholderText(QStringLiteral("Type a keyword to find"));
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("lstIndex"));
    indexLayout->addWidget(indexFilter);
    indexLayout->addWidget(index);
    m_tabs->addTab(indexPage, QStringLiteral("Index"));

    QHelpSearchEngine* search = m_engine->searchEngine();
    auto* searchPage = new QWidget(m_tabs);
    auto* searchLayout = new QVBoxLayout(searchPage);
    QHelpSearchQueryWidget* query = search->queryWidget();
    query->setObjectName(QStringLiteral("searchQuery"));
    QHelpSearchResultWidget* results = search->resultWidget();
    results->setObjectName(QStringLiteral("searchResults"));
    searchLayout->addWidget(query);
    searchLayout->addWidget(results, 1);
    m_tabs->addTab(searchPage, QStringLiteral("Search"));

    m_browser = new HelpBrowser(m_engine, splitter);
    m_browser->setObjectName(QStringLiteral("txtPage"));
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    // The page side takes all extra width; 260 and 640 are only the starting widths of navigation
    // and page.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    setCentralWidget(splitter);
    resize(920, 620);

    // The contents model is filled after setup; expanding to depth 0 once it is created opens the
    // top-level entries.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, contents,
            [contents] { contents->expandToDepth(0); });
    connect(contents, &QHelpContentWidget::linkActivated, this, &HelpWindow::showLink);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { showLink(link.url); });
    // A keyword pointing to several documents opens the first of them without asking.
    connect(index, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink>& links, const QString&) {
                if (!links.isEmpty())
                    showLink(links.constFirst().url);
            });
    // Typing filters the index as the text changes; Enter opens the entry currently selected.
    connect(indexFilter, &QLineEdit::textChanged, index,
            [index](const QString& text) { index->filterIndices(text); });
    connect(indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    // The query is read from the query widget at the moment search is asked; its result links come
    // back through requestShowLink.
    connect(query, &QHelpSearchQueryWidget::search, this,
            [search, query] { search->search(query->searchInput()); });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, &HelpWindow::showLink);

    // The full-text index is built in the background beside the collection file.
    search->scheduleIndexDocumentation();
}

HelpWindow::~HelpWindow() = default;

QString HelpWindow::collectionFile() const
{
    return m_engine->collectionFile();
}

void HelpWindow::showDefaultTopic()
{
    showLink(m_defaultTopic);
}

// Invalid URLs are ignored and the page shown stays.
void HelpWindow::showLink(const QUrl& url)
{
    if (url.isValid())
        m_browser->setSource(url);
}

} // namespace sk
