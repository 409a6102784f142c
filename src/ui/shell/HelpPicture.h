#pragma once

#include <QLabel>

class AppContext;
class QHBoxLayout;

// A help picture: a small image with a hand cursor that reports a click.
class HelpPicture : public QLabel
{
    Q_OBJECT
public:
    HelpPicture(const QString &objectName, const QString &accessibleName, QWidget *parent, int size = 28);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The header of a tool window: the program symbol, a bold 12 pt title and,
// at the right, the help picture that opens HELPTOPIC.
struct WindowHeader
{
    QHBoxLayout *layout;
    QLabel *title;
    HelpPicture *help;
};
WindowHeader MakeWindowHeader(AppContext &context, QWidget *window, const QString &title,
                              const QString &helpTopic);
