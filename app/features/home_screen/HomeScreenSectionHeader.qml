import QtQuick
import Sorvella

// The header of a home section: its title as a one-line link with a chevron.
Item {
    id: header

    property string title
    signal tapped()

    readonly property font titleFont: Theme.font("labelLarge")
    implicitHeight: titleFont.pixelSize * 2  // line height 2
    implicitWidth: link.implicitWidth + 16

    CompactLink {
        id: link
        objectName: "homeSectionHeader"
        x: 16
        width: Math.min(implicitWidth, header.width - 32)
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFont: header.titleFont
        showArrow: true
        Accessible.role: Accessible.Link
        Accessible.name: header.title
        onTapped: header.tapped()
    }
}
