#pragma once

#include <QWidget>

class AppContext;
class QLabel;

// The wait window of the web shop transfer: shown while the order travels to
// the shop, closed when the shop has answered. It has no title bar and no
// buttons; F1 opens its help topic.
class DialogXmlWindow : public QWidget
{
    Q_OBJECT
public:
    // ADDRESS is the shop's order import page shown after "Zieladresse: ".
    // Writes the event log entry "XML Dialog gestartet". Throws DbError when
    // that entry cannot be written.
    DialogXmlWindow(AppContext &context, const QString &address, QWidget *parent = nullptr);

private:
    QLabel *m_logo;
    QLabel *m_transferText;
    QLabel *m_waitText;
    QLabel *m_target;
};
