import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material as M

// Icon buttons are known to screen readers by their tooltip when they show no text.
M.ToolButton {
    Accessible.name: text.length > 0 ? text : T.ToolTip.text
}
