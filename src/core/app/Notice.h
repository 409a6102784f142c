#pragma once

#include "core/app/Dialogs.h"

#include <QList>
#include <QString>

// A message the core hands to the windows instead of opening a box itself:
// its icon, the box's caption and the text. The windows show it through the
// dialogs service.
struct Notice
{
    using Icon = Dialogs::Icon;

    Icon icon = Icon::Information;
    QString title;
    QString text;
};

// Notices in the order they are shown.
using Notices = QList<Notice>;
