#pragma once
// The windows' font: the desktop's sans-serif at 8 points.

#include <QFont>

namespace skywren {

QFont DesignFont(bool bold = false);

}  // namespace skywren
