/*
 * Puts the article number of a clicked position into the main window's labANR label; the window is
 * the panel's QObject parent.
 */
#include "browser/ArticlePanel.h"

#include "shell/AppContext.h"
#include "shell/MainWindow.h"

#include <QLabel>

ArticlePanel::ArticlePanel(MainWindow &window, AppContext &context)
    : QObject(&window), m_window(window), m_context(context)
{
}

void ArticlePanel::ItemClick(const QString &articleNumber)
{
    m_window.labANR->setText(articleNumber);
}
