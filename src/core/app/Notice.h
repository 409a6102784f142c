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
    // A folder the message is about (where the files went): the box offers
    // "Ordner öffnen" beside "OK", which opens it in the file manager.
    QString folder = {};
};

// Notices in the order they are shown.
using Notices = QList<Notice>;
