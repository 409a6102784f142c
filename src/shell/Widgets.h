#pragma once

#include <QString>

// Gives a control its name; tests and screen readers find it by that name.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
