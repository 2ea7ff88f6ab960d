/*
 * Builds the windows' font from the desktop's general font, fixed at 8 points.
 */
#include "platform/fonts.h"

#include <QFontDatabase>

namespace skywren {

QFont DesignFont(bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

}  // namespace skywren
