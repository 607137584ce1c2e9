import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvella

// The heading of a work's tracks: the chevron that collapses the works of every album page, the
// work and its composer, their total time and the track menu for them. A click plays the work.
ItemDelegate {
    id: heading
    objectName: "albumViewWorkHeader"

    property string work
    property string composer
    property string duration
    property var trackIds: []
    property bool collapsed: false
    signal chevronClicked()
    signal playRequested()

    focusPolicy: Qt.NoFocus
    leftPadding: 8
    rightPadding: 8
    topPadding: 8
    bottomPadding: 0
    Accessible.name: work
    onClicked: heading.playRequested()

    contentItem: RowLayout {
        spacing: 8
        CompactIconButton {
            objectName: "workChevron"
            code: heading.collapsed ? 0xE315 : 0xE313
            iconColor: Theme.onSurface
            ToolTip.text: heading.collapsed ? "Expand works" : "Collapse works"
            onClicked: heading.chevronClicked()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: heading.work
                font: Theme.font("titleSmall", 600)
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: heading.composer.length > 0
                text: heading.composer
                font: Theme.font("bodySmall")
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }
        Text {
            textFormat: Text.PlainText
            text: heading.duration
            font: Theme.font("bodySmall")
            color: Theme.onSurface
            opacity: 0.6
        }
        TrackActionsMenuAnchor {
            trackIds: heading.trackIds
        }
    }
}
