#pragma once
// The windows' font and colours: the desktop's sans-serif at 8 points, navy texts on pale yellow.

#include <QColor>
#include <QFont>

namespace skywren {

QFont DesignFont(bool bold = false);

inline const QColor kNavy(0, 0, 128);
inline const QColor kPaleYellow(255, 250, 215);

}  // namespace skywren
