import QtQuick
import QtQuick.Controls.Material as M
import Sorvella

// Menu entries of the application theme: the small body style, regular weight, at 13 pixels.
M.MenuItem {
    font: Theme.font("bodySmall", 400, 13)
    Accessible.name: text
}
