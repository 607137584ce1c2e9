import QtQuick
import QtQuick.Controls.Material as M

// A menu bar's title is its name for screen readers.
M.MenuBarItem {
    Accessible.name: text
}
