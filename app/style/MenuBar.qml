import QtQuick
import QtQuick.Controls.Material as M

// The menu bar, its titles made by this style's MenuBarItem.
M.MenuBar {
    delegate: MenuBarItem {}
}
