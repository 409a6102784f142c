#pragma once

#include <QWidget>

class AppContext;
class QTextBrowser;

// The program's help: HTML pages under help/ beside the program, shown in one
// window that stays open beside the others. It opens in the middle of the
// window it was asked for from, and Esc closes it.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    static HelpWindow *showTopic(AppContext &context, const QString &topic);
    // The page and anchor on show, e.g. "Sourcecode/def/3lokal.htm#a63".
    QString currentTopic() const;

private:
    explicit HelpWindow(const QString &helpFolder);
    void open(const QString &topic);

    QString m_helpFolder;
    QTextBrowser *m_browser;
};
