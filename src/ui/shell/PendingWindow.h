#pragma once

#include <QWidget>

class AppContext;

// A window of the program whose work is not built in this version yet. It
// carries its real name and caption, says plainly that it is not available,
// and shows the main window again when it closes.
class PendingWindow : public QWidget
{
    Q_OBJECT
public:
    PendingWindow(AppContext &context, const QString &name, const QString &title,
                  const QString &helpTopic = QString());

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppContext &m_context;
};
