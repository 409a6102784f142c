#pragma once

#include <QObject>

class AppContext;
class QWidget;
class QLabel;

// Frame "Aktueller Artikel": the clicked position's article number and the
// article's data as the web shop knows it.
class ArticlePanel : public QObject
{
    Q_OBJECT
public:
    // The labels of the frame, top to bottom.
    struct Controls
    {
        QLabel *articleNumberLabel;
        QLabel *designationLabel;
        QLabel *dimensionsLabel;
        QLabel *materialLabel;
        QLabel *singleQuantityLabel;
        QLabel *smallPackLabel;
        QLabel *largePackLabel;
    };

    // WINDOW owns the frame and its messages.
    ArticlePanel(QWidget &window, const Controls &controls, AppContext &context);

    // Item click of the positions list (also run for the first row after a
    // listing): shows ARTICLENUMBER and looks the article up at the shop
    // when internet lookups are on. Waits for the answer.
    void ItemClick(const QString &articleNumber);

private:
    void showFields(const QStringList &fields);
    void setBackground(QLabel *label, bool marked);

    QWidget &m_window;
    Controls m_controls;
    AppContext &m_context;
};
