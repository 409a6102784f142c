#pragma once

#include <QLabel>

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
