#pragma once

#include <QObject>

class AppContext;
class MainWindow;

// Frame "Aktueller Artikel": the data of the clicked position's article.
class ArticlePanel : public QObject
{
    Q_OBJECT
public:
    ArticlePanel(MainWindow &window, AppContext &context);

    // Item click of the positions list: shows the article ANR.
    void ItemClick(const QString &articleNumber);

private:
    MainWindow &m_window;
    AppContext &m_context;
};
