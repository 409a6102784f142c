#pragma once

#include <QObject>

class AppContext;
class MainWindow;
class QLabel;

// Frame "Aktueller Artikel": the clicked position's article number and the
// article's data as the web shop knows it.
class ArticlePanel : public QObject
{
    Q_OBJECT
public:
    ArticlePanel(MainWindow &window, AppContext &context);

    // Item click of the positions list (also run for the first row after a
    // listing): shows ARTICLENUMBER and looks the article up at the shop
    // when internet lookups are on. Waits for the answer.
    void ItemClick(const QString &articleNumber);

private:
    void showFields(const QStringList &fields);
    void setBackground(QLabel *label, bool marked);

    MainWindow &m_window;
    AppContext &m_context;
};
