#pragma once

#include <QString>

// Reads window titles of other programs from the X server.
namespace WindowTitles {

// The title of the first top-level window that belongs to the process, or
// empty text when there is none or no display.
QString titleOfProcess(qint64 processId);

}
