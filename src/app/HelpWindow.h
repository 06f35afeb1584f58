#pragma once

#include <QMainWindow>
#include <QUrl>

class QHelpEngine;
class QTabWidget;
class QTextBrowser;

namespace sk {

// The compiled help, Stallkeeper.qhc beside the executable as the data file is, so that the
// build folder and an installed copy moved anywhere both find their own.
QString helpFilePath();

// The help viewer: contents, index and full-text search beside the page. It belongs to no
// other window, so it stays open on its own; there is at most one, reused on the next call.
class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    ~HelpWindow() override;

    // Shows the help of `collectionFile` at its default topic, raising the window that is
    // already open. Returns nullptr, showing nothing, when the file is missing or holds no
    // help.
    static HelpWindow* open(const QString& collectionFile);
    // The window that is open, if any.
    static HelpWindow* current();

    QHelpEngine* engine() const { return m_engine; }
    QTextBrowser* browser() const { return m_browser; }
    QTabWidget* navigation() const { return m_tabs; }
    QUrl defaultTopic() const { return m_defaultTopic; }
    QString collectionFile() const;
    void showDefaultTopic();

private:
    HelpWindow(QHelpEngine* engine, const QUrl& defaultTopic);
    void showLink(const QUrl& url);

    QHelpEngine* m_engine = nullptr;
    QTextBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QUrl m_defaultTopic;
};

} // namespace sk
